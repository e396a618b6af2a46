// The monitor chart must take a sample and repaint within 10 ms with all eight series at their
// bound of 50,400 points, and the monitoring memory must stop growing once the chart's and the
// history's bounds are reached.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>

#include <qcustomplot.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <unistd.h>

#include "monitor/history_table.h"
#include "monitor/monitor_chart.h"
#include "params/number_text.h"
#include "ui/chart_view.h"

namespace vkc {
namespace {

constexpr std::int64_t kStartMs = 1772719629300;  // 2026-03-05, about 14:07 local
constexpr int kHistoryColumns = 116;

double residentMegabytes() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Values like a controller's: slow swings, measurement noise, now and then an empty point.
class Signals {
 public:
  std::vector<float> sample(std::int64_t i) {
    std::vector<float> values(MonitorChart::kSeriesCount);
    for (std::size_t s = 0; s < values.size(); ++s) {
      const double swing = std::sin(static_cast<double>(i) / (300.0 + 40.0 * static_cast<double>(s)));
      values[s] = static_cast<float>(25.0 + 10.0 * swing + noise_(rng_));
    }
    if (i % 997 == 0) values[0] = std::nanf("");
    return values;
  }

 private:
  std::mt19937 rng_{7};
  std::normal_distribution<double> noise_{0.0, 0.05};
};

// One sample (with the bound and auto-scroll as the chart applies them) and one repaint, at
// 49,900 to 50,400 points. Argument: the window in points (10 minutes; all seven hours).
void BM_ChartSampleAndRepaint(benchmark::State& state) {
  ChartModel model(monitorChartDescription());
  Signals values;
  const std::int64_t iterations = state.max_iterations;
  const std::int64_t prefill = static_cast<std::int64_t>(MonitorChart::kMaxPoints) - iterations;
  for (std::int64_t i = 0; i < prefill; ++i) model.appendSample(kStartMs + i * 500, values.sample(i));
  const double window = static_cast<double>(state.range(0));
  model.setViewSize(window);
  QCustomPlot plot;
  plot.resize(900, 520);
  showChartModel(plot, model);
  plot.show();
  QApplication::processEvents();

  std::int64_t i = prefill;
  for (auto _ : state) {
    model.appendSample(kStartMs + i * 500, values.sample(i));
    ++i;
    MonitorChart::keepWithinBound(model);
    model.setViewStart(static_cast<double>(model.pointCount()) - window);
    plot.replot(QCustomPlot::rpImmediateRefresh);
  }
  state.counters["points"] = static_cast<double>(model.pointCount());
}
BENCHMARK(BM_ChartSampleAndRepaint)->Arg(1200)->Arg(50400)->Iterations(500)->Unit(benchmark::kMillisecond);

// Seven hours of samples fill the chart to its bound; seven more hours (six cuts) must not add
// to the memory.
void BM_ChartMemoryOverFourteenHours(benchmark::State& state) {
  for (auto _ : state) {
    const double before = residentMegabytes();
    ChartModel model(monitorChartDescription());
    model.setViewSize(1200);
    Signals values;
    std::int64_t i = 0;
    const auto run = [&](std::int64_t samples) {
      for (std::int64_t end = i + samples; i < end; ++i) {
        model.appendSample(kStartMs + i * 500, values.sample(i));
        MonitorChart::keepWithinBound(model);
        model.setViewStart(static_cast<double>(model.pointCount()) - 1200.0);
      }
    };
    run(50400);
    const double sevenHours = residentMegabytes();
    run(50400);
    const double fourteenHours = residentMegabytes();
    state.counters["rss_before_MB"] = before;
    state.counters["rss_7h_MB"] = sevenHours;
    state.counters["rss_14h_MB"] = fourteenHours;
    state.counters["points"] = static_cast<double>(model.pointCount());
  }
}
BENCHMARK(BM_ChartMemoryOverFourteenHours)->Iterations(1)->Unit(benchmark::kMillisecond);

// The cell texts of one history row at second `t`: `changing` columns move every second
// (measurements with noise, as the parameter sweep writes them), the others every few minutes
// or never (limits, versions, settings).
class HistoryRows {
 public:
  explicit HistoryRows(int changing) : changing_(changing) {}

  void fill(HistoryTable& table, std::int64_t t) {
    table.newRow();
    table.setCell(table.addColumn(QStringLiteral("Time")),
                  QDateTime::fromMSecsSinceEpoch(kStartMs + t * 1000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    for (int c = 0; c < kHistoryColumns; ++c) {
      const int column = table.addColumn(QStringLiteral("_column%1").arg(c));
      double value = 10.0 + c;
      if (c < changing_) value += std::sin(static_cast<double>(t) / 600.0) + noise_(rng_);
      else if (c < changing_ + 20) value += static_cast<double>(t / 300);
      table.setCell(column, numbers_.generalFloat(static_cast<float>(value)));
    }
    table.appendRow();
  }

 private:
  int changing_;
  NumberText numbers_{QLocale::c()};
  std::mt19937 rng_{3};
  std::normal_distribution<double> noise_{0.0, 0.01};
};

// A day of rows at one a second. Argument: the number of columns that change every second
// (40 as the simulated controller's measurements do; 116, every column, as the worst case).
// Kept whole under the default bound, then again under a bound of half a day: the memory
// stops growing at the bound.
void BM_HistoryMemoryOverADay(benchmark::State& state) {
  constexpr std::int64_t kDay = 24 * 60 * 60;
  for (auto _ : state) {
    const double before = residentMegabytes();
    {
      HistoryTable table;
      HistoryRows rows(static_cast<int>(state.range(0)));
      for (std::int64_t t = 0; t < kDay; ++t) rows.fill(table, t);
      state.counters["rss_day_MB"] = residentMegabytes();
      state.counters["bytes_per_row"] = static_cast<double>(table.packedBytes()) / static_cast<double>(kDay);
    }
    const double afterRelease = residentMegabytes();
    HistoryTable bounded(kDay / 2);
    HistoryRows rows(static_cast<int>(state.range(0)));
    for (std::int64_t t = 0; t < kDay / 2; ++t) rows.fill(bounded, t);
    const double halfDay = residentMegabytes();
    for (std::int64_t t = kDay / 2; t < kDay; ++t) rows.fill(bounded, t);
    state.counters["rss_before_MB"] = before;
    state.counters["rss_released_MB"] = afterRelease;
    state.counters["rss_bound_12h_MB"] = halfDay;
    state.counters["rss_bound_24h_MB"] = residentMegabytes();
  }
}
BENCHMARK(BM_HistoryMemoryOverADay)->Arg(40)->Arg(116)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vkc

// The application must exist before the first widget and end after the last one, so this
// program has its own main (the library's main is then not linked in).
int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
