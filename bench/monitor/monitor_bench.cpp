// The monitor chart must take a sample and repaint within 10 ms (median; 16 ms, one frame at
// 60 Hz, at the 99th percentile) at every window from five minutes to seven hours and on any
// data (a steady temperature, a slow sine, noise over the whole axis), and cost no more than
// QCustomPlot drawing the same points with the chart's own wide-line method and nothing around
// it. The monitoring memory must stop growing once the chart's and the history's bounds are
// reached.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QTabWidget>

#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <time.h>
#include <unistd.h>

#include "bench/support/thread_cpu.h"
#include "monitor/history_table.h"
#include "monitor/monitor_chart.h"
#include "params/number_text.h"
#include "ui/chart_graph.h"
#include "ui/chart_view.h"
#include "tests/support/wide_line_pieces_graph.h"

namespace vkc {
namespace {

constexpr std::int64_t kStartMs = 1772719629300;  // 2026-03-05, about 14:07 local
constexpr int kHistoryColumns = 116;
// The chart's size in the window at its design size.
constexpr int kPlotWidth = 900;
constexpr int kPlotHeight = 520;

double residentMegabytes() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Values like a controller's under temperature control: two hours at the start temperatures,
// then a step of the targets that the objects follow within a few minutes, then hours at a
// steady temperature where only the sensor noise (±0.002 °C, in steps of 0.001 °C) moves the
// temperatures and the currents and control variables wander a little around their levels.
class StepSignals {
 public:
  static constexpr std::int64_t kStepAt = 2 * 60 * 60 * 2;  // two hours of samples

  std::vector<float> sample(std::int64_t i) {
    const double t = static_cast<double>(std::max<std::int64_t>(i - kStepAt, 0)) / 120.0;  // minutes after the step
    const bool stepped = i >= kStepAt;
    const double settle = stepped ? 1.0 - std::exp(-t / 1.5) : 0.0;
    const double target1 = stepped ? 40.0 : 25.0;
    const double target2 = stepped ? 15.0 : 25.0;
    const double object1 = 25.0 + 15.0 * settle;
    const double object2 = 25.0 - 10.0 * settle;
    const double transient = stepped ? std::exp(-t / 1.5) : 0.0;
    std::vector<float> values(MonitorChart::kSeriesCount);
    values[0] = static_cast<float>(object1 + sensor());
    values[1] = static_cast<float>(object2 + sensor());
    values[2] = static_cast<float>(0.4 + 1.4 * settle + 2.0 * transient + wander(0.002));
    values[3] = static_cast<float>(-0.2 - 0.9 * settle - 2.0 * transient + wander(0.002));
    values[4] = static_cast<float>(10.0 + 30.0 * settle + 60.0 * transient + wander(0.05));
    values[5] = static_cast<float>(-5.0 - 20.0 * settle - 60.0 * transient + wander(0.05));
    values[6] = static_cast<float>(target1);
    values[7] = static_cast<float>(target2);
    return values;
  }

 private:
  double sensor() { return 0.001 * static_cast<double>(step_(rng_)); }
  double wander(double size) { return size * noise_(rng_); }

  std::mt19937 rng_{7};
  std::uniform_int_distribution<int> step_{-2, 2};
  std::normal_distribution<double> noise_{0.0, 1.0};
};

// A slow sine on every series (a twenty-minute period), as a temperature cycling test draws.
class SineSignals {
 public:
  std::vector<float> sample(std::int64_t i) {
    const double phase = 2.0 * M_PI * static_cast<double>(i) / (20.0 * 120.0);
    std::vector<float> values(MonitorChart::kSeriesCount);
    for (std::size_t s = 0; s < values.size(); ++s) {
      const double wave = std::sin(phase + 0.4 * static_cast<double>(s));
      values[s] = static_cast<float>(s == 2 || s == 3 ? 2.0 * wave : s == 4 || s == 5 ? 80.0 * wave : 30.0 + 20.0 * wave);
    }
    return values;
  }
};

// The worst case: every sample anywhere on its axis (a broken sensor, a loose wire), so that
// each line segment crosses the whole area.
class FullRangeNoise {
 public:
  std::vector<float> sample(std::int64_t) {
    std::vector<float> values(MonitorChart::kSeriesCount);
    for (std::size_t s = 0; s < values.size(); ++s) {
      const double share = uniform_(rng_);
      values[s] = static_cast<float>(s == 2 || s == 3 ? -5.0 + 10.0 * share : s == 4 || s == 5 ? -100.0 + 200.0 * share
                                                                                               : 100.0 * share);
    }
    return values;
  }

 private:
  std::mt19937 rng_{11};
  std::uniform_real_distribution<double> uniform_{0.0, 1.0};
};

enum class DataSet { Step, Sine, FullRangeNoise };

// The samples of one data set, by number.
class Signals {
 public:
  explicit Signals(DataSet set) : set_(set) {}
  static const char* nameOf(DataSet set) {
    switch (set) {
      case DataSet::Step: return "step_then_sensor_noise";
      case DataSet::Sine: return "slow_sine";
      case DataSet::FullRangeNoise: return "full_range_noise";
    }
    return "";
  }
  std::vector<float> sample(std::int64_t i) {
    switch (set_) {
      case DataSet::Step: return step_.sample(i);
      case DataSet::Sine: return sine_.sample(i);
      case DataSet::FullRangeNoise: return noise_.sample(i);
    }
    return {};
  }

 private:
  DataSet set_;
  StepSignals step_;
  SineSignals sine_;
  FullRangeNoise noise_;
};

struct Spread {
  double median = 0.0;
  double p99 = 0.0;
};

Spread spreadOf(std::vector<double> milliseconds) {
  if (milliseconds.empty()) return {};
  std::sort(milliseconds.begin(), milliseconds.end());
  const auto at = [&](double share) {
    const auto index = static_cast<std::size_t>(std::ceil(share * static_cast<double>(milliseconds.size()))) - 1;
    return milliseconds[std::min(index, milliseconds.size() - 1)];
  };
  return {at(0.5), at(0.99)};
}

// The time one piece of work took: on the clock, and on this thread's CPU. On a machine that
// other work keeps busy the clock also counts the time the thread waited for a core; the CPU
// time is what the work itself cost.
struct Took {
  double wallMs = 0.0;
  double cpuMs = 0.0;
};

using bench::threadCpuMs;

template <typename Work>
Took timeOf(Work&& work) {
  const auto begin = std::chrono::steady_clock::now();
  const double cpuBegin = threadCpuMs();
  work();
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count(),
          threadCpuMs() - cpuBegin};
}

// The fair floor: QCustomPlot alone with the same points in the same two areas, pens and
// value ranges, the wide lines drawn as the chart draws them, told only to move its time
// window, drop the cut points and draw.
class BarePlot {
 public:
  explicit BarePlot(const ChartModel& model) {
    plot_.resize(kPlotWidth, kPlotHeight);
    plot_.plotLayout()->clear();
    for (int area = 0; area < 2; ++area) {
      auto* rect = new QCPAxisRect(&plot_);
      plot_.plotLayout()->addElement(area, 0, rect);
      areas_.push_back(rect);
    }
    const ChartDescription& description = model.description();
    for (const ChartAxisSpec& spec : description.axes) {
      QCPAxis* axis = areas_[static_cast<std::size_t>(spec.area)]->axis(spec.side == AxisSide::Primary ? QCPAxis::atLeft
                                                                                                       : QCPAxis::atRight);
      axis->setVisible(true);
      axis->setLabel(spec.title);
      valueAxes_.push_back(axis);
    }
    for (int series = 0; series < model.seriesCount(); ++series) {
      const ChartSeriesSpec& spec = description.series[static_cast<std::size_t>(series)];
      QCPAxis* valueAxis = valueAxes_[static_cast<std::size_t>(spec.axis)];
      // Every sample handed over, QCustomPlot's own reduction of dense data, its own pen.
      QCPGraph* graph = new test::WideLinePiecesGraph(valueAxis->axisRect()->axis(QCPAxis::atBottom), valueAxis);
      graph->setPen(QPen(spec.color, spec.lineWidth, spec.dashed ? Qt::DashLine : Qt::SolidLine));
      QVector<QCPGraphData> points;
      for (std::size_t i = 0; i < model.pointCount(); ++i) {
        points.append({ChartModel::positionOf(i), static_cast<double>(model.values(series)[i])});
      }
      graph->data()->set(points, true);
      graphs_.push_back(graph);
    }
    plot_.show();
  }

  // The value ranges and smoothing the chart drew with, kept for every later drawing.
  void drawLike(const QCustomPlot& chart) {
    for (std::size_t axis = 0; axis < valueAxes_.size(); ++axis) {
      const ChartAxisSpec& spec = measurementAxes()[axis];
      QCPAxis* drawn = chart.axisRect(spec.area)->axis(spec.side == AxisSide::Primary ? QCPAxis::atLeft
                                                                                       : QCPAxis::atRight);
      valueAxes_[axis]->setRange(drawn->range());
    }
    for (int series = 0; series < static_cast<int>(graphs_.size()); ++series) {
      graphs_[static_cast<std::size_t>(series)]->setAntialiased(chart.graph(series)->antialiased());
    }
  }

  void tick(const ChartModel& model, std::int64_t removedBefore) {
    const std::size_t newest = model.pointCount() - 1;
    for (std::size_t series = 0; series < graphs_.size(); ++series) {
      graphs_[series]->addData(static_cast<double>(removedBefore) + ChartModel::positionOf(newest),
                               static_cast<double>(model.values(static_cast<int>(series))[newest]));
      graphs_[series]->data()->removeBefore(static_cast<double>(removedBefore) + ChartModel::positionOf(0));
    }
    const ValueRange view = model.viewRange();
    for (QCPAxisRect* area : areas_) {
      area->axis(QCPAxis::atBottom)->setRange(static_cast<double>(removedBefore) + view.lower,
                                              static_cast<double>(removedBefore) + view.upper);
    }
    plot_.replot(QCustomPlot::rpImmediateRefresh);
  }

 private:
  QCustomPlot plot_;
  std::vector<QCPAxisRect*> areas_;
  std::vector<QCPAxis*> valueAxes_;
  std::vector<QCPGraph*> graphs_;
};

// One sample (with the bound and auto-scroll as the chart applies them) and one repaint into
// the plot's image, all eight series shown, at 50,200 to 50,400 points and, after the cut in
// the middle of the measured ticks, at 43,200 to 43,400: each tick is timed alone, beside one
// tick of the fair floor with the same points. The figures (median_ms, p99_ms, fair_*) are
// the CPU time of a tick over every tick of the run, so that other work on the machine does
// not count; wall_* are the clock's. The label gives the data set and whether the goals held.
// Arguments: the window in points (five minutes to seven hours); the data set.
void BM_ChartSampleAndRepaint(benchmark::State& state) {
  constexpr std::int64_t kTicks = 400;
  constexpr double kGoalMedianMs = 10.0;
  constexpr double kGoalP99Ms = 16.0;
  constexpr double kGoalFairRatio = 1.0;
  const auto dataSet = static_cast<DataSet>(state.range(1));
  ChartModel model(monitorChartDescription());
  Signals values(dataSet);
  const std::int64_t prefill = static_cast<std::int64_t>(MonitorChart::kMaxPoints) - kTicks / 2;
  for (std::int64_t i = 0; i < prefill; ++i) model.appendSample(kStartMs + i * 500, values.sample(i));
  const double window = static_cast<double>(state.range(0));
  model.setViewSize(window);
  model.setViewStart(static_cast<double>(model.pointCount()) - window);
  QCustomPlot plot;
  plot.resize(kPlotWidth, kPlotHeight);
  showChartModel(plot, model);
  plot.show();
  QApplication::processEvents();
  plot.replot(QCustomPlot::rpImmediateRefresh);
  BarePlot bare(model);
  bare.drawLike(plot);

  std::vector<double> chartWall, chartCpu, bareWall, bareCpu;
  int drawings = 0;
  QObject::connect(&plot, &QCustomPlot::afterReplot, [&drawings] { ++drawings; });
  std::int64_t i = prefill;
  for (auto _ : state) {
    for (std::int64_t tick = 0; tick < kTicks; ++tick, ++i) {
      const Took chart = timeOf([&] {
        model.appendSample(kStartMs + i * 500, values.sample(i));
        MonitorChart::keepWithinBound(model);
        model.setViewStart(static_cast<double>(model.pointCount()) - window);
        QApplication::processEvents();  // the view's queued repaint
      });
      const Took bareTick = timeOf([&] { bare.tick(model, model.removedBefore()); });
      chartWall.push_back(chart.wallMs);
      chartCpu.push_back(chart.cpuMs);
      bareWall.push_back(bareTick.wallMs);
      bareCpu.push_back(bareTick.cpuMs);
    }
  }
  const Spread cpu = spreadOf(chartCpu);
  const Spread floorCpu = spreadOf(bareCpu);
  const Spread wall = spreadOf(chartWall);
  const Spread floorWall = spreadOf(bareWall);
  const double ratio = cpu.median / floorCpu.median;
  state.counters["median_ms"] = cpu.median;
  state.counters["p99_ms"] = cpu.p99;
  state.counters["fair_median_ms"] = floorCpu.median;
  state.counters["fair_p99_ms"] = floorCpu.p99;
  state.counters["fair_ratio_median"] = ratio;
  state.counters["wall_median_ms"] = wall.median;
  state.counters["wall_p99_ms"] = wall.p99;
  state.counters["fair_wall_median_ms"] = floorWall.median;
  state.counters["drawings"] = drawings;
  const bool met = cpu.median <= kGoalMedianMs && cpu.p99 <= kGoalP99Ms && ratio <= kGoalFairRatio;
  char label[200];
  std::snprintf(label, sizeof label, "%s; goal median<=%.0fms p99<=%.0fms fair_ratio<=%.1f: %s",
                Signals::nameOf(dataSet), kGoalMedianMs, kGoalP99Ms, kGoalFairRatio, met ? "met" : "MISSED");
  state.SetLabel(label);
}
BENCHMARK(BM_ChartSampleAndRepaint)
    ->ArgNames({"window", "data"})
    ->ArgsProduct({{600, 1200, 4800, 12000, 25200, 50400},
                   {static_cast<int>(DataSet::Step), static_cast<int>(DataSet::Sine),
                    static_cast<int>(DataSet::FullRangeNoise)}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Half an hour of the chart at a steady temperature, compressed: 3,600 samples taken back to
// back, each followed by the event loop's turn (the view's drawing, when it draws). The CPU
// time it took, over the half hour it stands for, is the chart's share of one core. The chart
// starts full (seven hours) so that the hour's cut falls inside. Arguments: the Chart tab
// shown (1) or another tab (0); the window in points.
void BM_ChartSteadyHalfHourCpu(benchmark::State& state) {
  constexpr std::int64_t kSamples = 30 * MonitorChart::kSamplesPerMinute;
  const bool shown = state.range(0) != 0;
  const double window = static_cast<double>(state.range(1));
  for (auto _ : state) {
    ChartModel model(monitorChartDescription());
    Signals values(DataSet::Step);
    const std::int64_t prefill = static_cast<std::int64_t>(MonitorChart::kMaxPoints) - kSamples / 2;
    for (std::int64_t i = 0; i < prefill; ++i) model.appendSample(kStartMs + i * 500, values.sample(i));
    model.setViewSize(window);
    QTabWidget tabs;
    tabs.resize(kPlotWidth + 20, kPlotHeight + 40);
    tabs.addTab(new QWidget, QStringLiteral("Monitor"));
    auto* plot = new QCustomPlot;
    tabs.addTab(plot, QStringLiteral("Chart"));
    showChartModel(*plot, model);
    if (shown) tabs.setCurrentWidget(plot);
    int drawings = 0;
    QObject::connect(plot, &QCustomPlot::afterReplot, [&drawings] { ++drawings; });
    tabs.show();
    QApplication::processEvents();
    const double begin = cpuSeconds();
    for (std::int64_t i = prefill; i < prefill + kSamples; ++i) {
      model.appendSample(kStartMs + i * 500, values.sample(i));
      MonitorChart::keepWithinBound(model);
      model.setViewStart(static_cast<double>(model.pointCount()) - window);
      QApplication::processEvents();
    }
    const double used = cpuSeconds() - begin;
    state.counters["cpu_s"] = used;
    state.counters["core_percent"] = 100.0 * used / (static_cast<double>(kSamples) * MonitorChart::kSamplePeriodMs / 1000.0);
    state.counters["drawings"] = drawings;
  }
}
BENCHMARK(BM_ChartSteadyHalfHourCpu)
    ->Args({1, 1200})
    ->Args({0, 1200})
    ->Args({1, 50400})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Seven hours of samples fill the chart to its bound; seven more hours (six cuts) must not add
// to the memory.
void BM_ChartMemoryOverFourteenHours(benchmark::State& state) {
  for (auto _ : state) {
    const double before = residentMegabytes();
    ChartModel model(monitorChartDescription());
    model.setViewSize(1200);
    Signals values(DataSet::Step);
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
