// The "Fast Chart" page must never hold the event thread for more than 50 ms, at its largest
// snapshot: the whole recorder cache (11,000 samples, six series) full, and the largest number
// of points the page loads out of it, with every series shown. Each action a user takes on the
// page is sent to the real window offscreen the way the user's input arrives (a click, mouse
// moves of a drag, a scroll bar step, a resize, a check box), and each event's whole handling is
// timed: the event, the event loop's turn that follows (the chart's queued drawing) and the
// plot's repaint. The longest of an action's events is its stall; the figures are the median
// and the 99th percentile of the stalls over the runs, each beside the goal.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabWidget>

#include <qcustomplot.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "bench/support/spread.h"
#include "bench/support/thread_cpu.h"
#include "feature/feature_context.h"
#include "params/binding_table.h"
#include "recorder/fast_chart.h"
#include "recorder/recorder_cache.h"
#include "tests/support/form1_harness.h"
#include "ui/main_window.h"

namespace vkc::test {
namespace {

constexpr double kStallGoalMs = 50.0;
constexpr int kRuns = 20;
constexpr qint64 kStartMs = 1772719629300;  // 2026-03-05, about 14:07 local
constexpr int kSamplesPerSecond = 90;
// The window at the size it opens with, and maximised on a full-HD and on a 4K screen.
constexpr QSize kWindowSize(MainWindow::kClientWidth, MainWindow::kClientHeight);
constexpr QSize kFullHdWindowSize(1920, 1050);
constexpr QSize k4kWindowSize(3840, 2100);

const char* const kSeriesBoxes[] = {"checkBox_FastChart_ObjTemp1", "checkBox_FastChart_ObjTemp2",
                                    "checkBox_FastChart_Current1", "checkBox_FastChart_Current2",
                                    "checkBox_FastChart_CtrlV1",   "checkBox_FastChart_CtrlV2"};

enum class DataSet { Steps, FullRangeNoise };

const char* nameOf(DataSet set) { return set == DataSet::Steps ? "steps" : "full_range_noise"; }

// The recorder's channel values of one sample (channels 1 to 6: CH1 object temperature,
// current, control variable, then CH2's). Steps: every value jumps between a tenth and nine
// tenths of its range every three seconds and has sensor noise between, so every line climbs
// most of its area at each step; full-range noise: every value anywhere in its range (a loose
// wire), so every segment crosses the whole area.
class RecorderSignals {
 public:
  explicit RecorderSignals(DataSet set) : set_(set) {}

  std::array<float, kDsoChannels> sample(int i) {
    static constexpr std::array<double, kDsoChannels> kLow = {10.0, -5.0, -100.0, 10.0, -5.0, -100.0};
    static constexpr std::array<double, kDsoChannels> kHigh = {90.0, 5.0, 100.0, 90.0, 5.0, 100.0};
    std::array<float, kDsoChannels> values{};
    for (std::size_t k = 0; k < values.size(); ++k) {
      double share = uniform_(rng_);
      if (set_ == DataSet::Steps) {
        const bool high = ((i / (3 * kSamplesPerSecond)) + static_cast<int>(k)) % 2 == 0;
        share = (high ? 0.9 : 0.1) + 0.00002 * (share - 0.5);
      }
      values[k] = static_cast<float>(kLow[k] + (kHigh[k] - kLow[k]) * share);
    }
    return values;
  }

 private:
  DataSet set_;
  std::mt19937 rng_{11};
  std::uniform_real_distribution<double> uniform_{0.0, 1.0};
};

// The time one event took to be handled: on the clock (the stall a user sees) and on this
// thread's CPU (what the work itself cost, without waiting for a core).
struct Took {
  double wallMs = 0.0;
  double cpuMs = 0.0;
  int drawings = 0;  // of the chart, during the event's handling
};

using bench::threadCpuMs;

// The real window on the fast chart page with its own recorder cache (stamped on a simulated
// clock) and fast chart, the one the page's chart shows.
class FastChartPage : public QObject {
 public:
  explicit FastChartPage(DataSet set) {
    RecorderSignals recorded(set);
    // A little more than the cache holds, in the recorder's steps of a second: the ring is full.
    for (int first = 0; first < kDsoCacheSize + kSamplesPerSecond; first += kSamplesPerSecond) {
      for (int i = first; i < first + kSamplesPerSecond; ++i) {
        const std::array<float, kDsoChannels> values = recorded.sample(i);
        for (int k = 0; k < kDsoChannels; ++k) {
          cache_->DSO_AddDataPointToCache(k, static_cast<std::uint16_t>(i), values[static_cast<std::size_t>(k)]);
        }
      }
      now_ += 1000;
      cache_->DSO_FillFirstDateTime(1.0 / kSamplesPerSecond);
      cache_->DSO_AssignDateTimeToCache();
    }
    cache_->DSO_FindNewestFullySetPos();

    window_.resize(kWindowSize);
    window_.show();
    showPage("tabPage_FastChart");
    plot_ = qobject_cast<QCustomPlot*>(window_.widget(QStringLiteral("chart2")));
    plot_->installEventFilter(this);
    QObject::connect(plot_, &QCustomPlot::afterReplot, this, [this] { ++drawings_; });
    Control& points = harness_.control("comboBox_FastChartNrOfPoints");
    points.setSelectedIndex(static_cast<int>(points.items().size()) - 1);  // the most it offers
    for (const char* box : kSeriesBoxes) harness_.control(box).setChecked(true);
    settle();
  }

  int cachedPoints() const { return cache_->NrOfPoints(); }
  std::size_t shownPoints() const { return chart_.model().pointCount(); }
  bool zoomed() const { return chart_.model().viewSize().has_value(); }
  Control& control(const char* name) { return harness_.control(name); }
  MainWindow& window() { return window_; }
  QScrollBar* scrollBar() { return plot_->findChild<QScrollBar*>(QStringLiteral("chartScrollBar")); }

  void showPage(const char* page) {
    auto* tabs = qobject_cast<QTabWidget*>(window_.widget(QStringLiteral("tabControl1")));
    tabs->setCurrentWidget(window_.widget(QLatin1String(page)));
  }

  // "Load Data" served by the cycle's service block.
  void load() {
    harness_.form.flags().bgButton_FastChart_GetData = true;
    chart_.FastGraph_Run();
  }

  // What follows any event before the window stands still again: the event loop's turn (the
  // chart's queued drawing, the window's paint) and, should that turn not have painted the
  // plot, its paint: the paint is always inside the figure, and never twice.
  void settle() {
    paints_ = 0;
    finishTurn();
  }

  // The event's handling and what follows it, timed.
  template <typename Event>
  Took handle(Event&& event) {
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = threadCpuMs();
    paints_ = 0;
    drawings_ = 0;
    event();
    finishTurn();
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count(),
            threadCpuMs() - cpuBegin, drawings_};
  }

  void mouse(QEvent::Type type, Qt::MouseButton button, double x) {
    const QPointF at(x, plot_->axisRect(1)->center().y());
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, plot_->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(plot_, &event);
  }

  // The pixel column of a share of the lower area's width.
  double xAt(double share) const {
    const QRect area = plot_->axisRect(1)->rect();
    return area.left() + share * area.width();
  }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == plot_ && event->type() == QEvent::Paint) ++paints_;
    return QObject::eventFilter(watched, event);
  }

  void finishTurn() {
    QApplication::processEvents();
    if (paints_ == 0) plot_->repaint();
  }

  Form1Harness harness_;
  SideContext side_{harness_};
  qint64 now_ = kStartMs;
  std::unique_ptr<RecorderCache> cache_ = std::make_unique<RecorderCache>([this] { return now_; });
  FastChart chart_{side_.context, *cache_};
  MainWindow window_{harness_.form.controls(), builtInRowCaption};
  QCustomPlot* plot_ = nullptr;
  int paints_ = 0;
  int drawings_ = 0;
};

// One action of the user: `prepare` brings the page to where the action starts (untimed),
// `events` are the action's events, each handled and timed on its own.
struct Action {
  const char* name;
  std::function<void(FastChartPage&)> prepare;
  std::vector<std::function<void(FastChartPage&)>> events;
};

void press(FastChartPage& page, double share, Qt::MouseButton button = Qt::LeftButton) {
  page.mouse(QEvent::MouseButtonPress, button, page.xAt(share));
}
void moveTo(FastChartPage& page, double share) { page.mouse(QEvent::MouseMove, Qt::LeftButton, page.xAt(share)); }
void release(FastChartPage& page, double share, Qt::MouseButton button = Qt::LeftButton) {
  page.mouse(QEvent::MouseButtonRelease, button, page.xAt(share));
}
void unzoom(FastChartPage& page) {
  while (page.zoomed()) {
    press(page, 0.5, Qt::RightButton);
    release(page, 0.5, Qt::RightButton);
    page.settle();
  }
}
// A drag between two shares of the width in four moves: the band follows the mouse, then the
// range becomes the window.
std::vector<std::function<void(FastChartPage&)>> dragEvents(double from, double to) {
  std::vector<std::function<void(FastChartPage&)>> events;
  events.push_back([from](FastChartPage& page) { press(page, from); });
  for (int step = 1; step <= 4; ++step) {
    const double at = from + (to - from) * step / 4.0;
    events.push_back([at](FastChartPage& page) { moveTo(page, at); });
  }
  events.push_back([to](FastChartPage& page) { release(page, to); });
  return events;
}

std::vector<Action> actions() {
  const auto zoomedToATenth = [](FastChartPage& page) {
    unzoom(page);
    press(page, 0.45);
    moveTo(page, 0.55);
    release(page, 0.55);
    page.settle();
  };
  return {
      {"load", zoomedToATenth,
       {[](FastChartPage& page) { page.load(); }}},
      {"zoom_drag", [](FastChartPage& page) { unzoom(page); }, dragEvents(0.2, 0.6)},
      {"zoom_out", zoomedToATenth,
       {[](FastChartPage& page) {
         press(page, 0.5, Qt::RightButton);
         release(page, 0.5, Qt::RightButton);
       }}},
      {"scroll", zoomedToATenth,
       {[](FastChartPage& page) { page.scrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); },
        [](FastChartPage& page) { page.scrollBar()->setValue(page.scrollBar()->minimum()); },
        [](FastChartPage& page) { page.scrollBar()->setValue(page.scrollBar()->maximum()); }}},
      {"cursor", [](FastChartPage& page) { unzoom(page); },
       {[](FastChartPage& page) {
          press(page, 0.3);
          release(page, 0.3);
        },
        [](FastChartPage& page) {
          press(page, 0.7);
          release(page, 0.7);
        }}},
      {"resize_full_hd", [](FastChartPage& page) { page.window().resize(kWindowSize); },
       {[](FastChartPage& page) { page.window().resize(kFullHdWindowSize); },
        [](FastChartPage& page) { page.window().resize(kWindowSize); }}},
      {"resize_4k", [](FastChartPage& page) { page.window().resize(kWindowSize); },
       {[](FastChartPage& page) { page.window().resize(k4kWindowSize); },
        [](FastChartPage& page) { page.window().resize(kWindowSize); }}},
      {"series_on_off", [](FastChartPage&) {},
       {[](FastChartPage& page) { page.control(kSeriesBoxes[0]).setChecked(false); },
        [](FastChartPage& page) { page.control(kSeriesBoxes[0]).setChecked(true); },
        [](FastChartPage& page) { page.control(kSeriesBoxes[4]).setChecked(false); },
        [](FastChartPage& page) { page.control(kSeriesBoxes[4]).setChecked(true); }}},
      {"show_page", [](FastChartPage& page) { page.showPage("tabPage_Monitor"); },
       {[](FastChartPage& page) { page.showPage("tabPage_FastChart"); }}},
      {"fixed_axis_range", [](FastChartPage& page) { page.control("checkBox_FastChart_ObjT_AutoScale").setChecked(true); },
       {[](FastChartPage& page) { page.control("checkBox_FastChart_ObjT_AutoScale").setChecked(false); },
        [](FastChartPage& page) { page.control("checkBox_FastChart_ObjT_AutoScale").setChecked(true); }}},
  };
}

std::string goalText(const char* what, double ms) {
  char text[80];
  std::snprintf(text, sizeof text, "%s %.1f ms goal <= %.0f ms: %s", what, ms, kStallGoalMs,
                ms <= kStallGoalMs ? "met" : "MISSED");
  return text;
}

// Arguments: the action (index into actions()); the data set. Counters: stall_ms_* (clock),
// stall_cpu_ms_* (this thread's CPU) of each run's longest event, the chart's drawings in a
// run's events (one an event that changes the picture: never two), and what was shown.
void BM_FastChartStall(benchmark::State& state) {
  const Action action = actions()[static_cast<std::size_t>(state.range(0))];
  const auto set = static_cast<DataSet>(state.range(1));
  FastChartPage page(set);
  page.load();
  page.settle();
  int drawings = 0;
  std::vector<double> stalls;
  std::vector<double> cpu;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      action.prepare(page);
      page.settle();
      Took longest;
      for (const auto& event : action.events) {
        const Took took = page.handle([&] { event(page); });
        longest.wallMs = std::max(longest.wallMs, took.wallMs);
        longest.cpuMs = std::max(longest.cpuMs, took.cpuMs);
        drawings += took.drawings;
      }
      stalls.push_back(longest.wallMs);
      cpu.push_back(longest.cpuMs);
    }
  }
  bench::reportSpread(state, "stall_ms", stalls);
  bench::reportSpread(state, "stall_cpu_ms", cpu);
  state.counters["stall_goal_ms"] = kStallGoalMs;
  state.counters["cached_points"] = page.cachedPoints();
  state.counters["shown_points"] = static_cast<double>(page.shownPoints());
  state.counters["drawings_per_run"] = static_cast<double>(drawings) / static_cast<double>(stalls.size());
  const std::string label = std::string(action.name) + "; " + nameOf(set) + "; " +
                            goalText("median", bench::percentile(stalls, 0.5)) + "; " +
                            goalText("p99", bench::percentile(stalls, 0.99));
  state.SetLabel(label);
}
BENCHMARK(BM_FastChartStall)
    ->ArgNames({"action", "data"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(actions().size()) - 1, 1),
                   {static_cast<int>(DataSet::Steps), static_cast<int>(DataSet::FullRangeNoise)}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vkc::test
