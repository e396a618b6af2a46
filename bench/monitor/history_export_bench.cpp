// The monitor history's export at its bound (seven days at one row a second, 604,800 rows of
// 117 columns) must never hold the event thread for more than 50 ms at a time, and take at most
// three times a plain write of the same bytes (into a new file in the same folder, in pieces of
// the same size, synced as the export syncs).
// Per run: the longest single piece of work the window waits for (opening and header, a piece
// of rows, the final flush, sync and rename), and the whole export against the plain write.
// Median and p99 over the runs, with the goals beside the figures and whether they held.
//
//   VKC_BENCH_DIR=/some/disk/folder taskset -c 0,1 bench_history_export
// (the folder defaults to the working directory: a RAM disk would hide the sync)

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

#include "bench/support/spread.h"
#include "monitor/history_csv.h"
#include "monitor/history_table.h"
#include "monitor/monitor_history.h"
#include "params/number_text.h"

namespace vkc {
namespace {

constexpr std::int64_t kStartMs = 1772719629300;  // 2026-03-05, about 14:07 local
constexpr int kValueColumns = 116;
constexpr int kNamedColumns = 23;
constexpr double kStallGoalMs = 50.0;
constexpr double kRatioGoal = 3.0;

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A full table as the simulated controller fills it: 40 columns change every second, 20 every
// five minutes, the others never; the first 23 value columns carry history names.
HistoryTable& fullTable() {
  static HistoryTable* table = [] {
    auto* made = new HistoryTable();
    NumberText numbers(QLocale::c());
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 0.01);
    for (std::int64_t t = 0; t < static_cast<std::int64_t>(made->maxRows()); ++t) {
      made->newRow();
      made->setCell(made->addColumn(QStringLiteral("Time")),
                    QDateTime::fromMSecsSinceEpoch(kStartMs + t * 1000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
      for (int c = 0; c < kValueColumns; ++c) {
        const QString name = c < kNamedColumns ? QStringLiteral("Value %1").arg(c) : QStringLiteral("_label_%1").arg(c);
        double value = 10.0 + c;
        if (c < 40) value += std::sin(static_cast<double>(t) / 600.0) + noise(rng);
        else if (c < 60) value += static_cast<double>(t / 300);
        made->setCell(made->addColumn(name), numbers.generalFloat(static_cast<float>(value)));
      }
      made->appendRow();
    }
    return made;
  }();
  return *table;
}

QString benchFolder() {
  const QByteArray folder = qgetenv("VKC_BENCH_DIR");
  return folder.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(folder);
}

// The floor: the same bytes written into a new file in the same folder, in pieces of the size
// the export writes, then synced as the export's commit syncs (fdatasync) and closed.
double plainWriteMs(const QByteArray& bytes, const QString& path) {
  // Not over an old file: truncating hundreds of megabytes would be counted to the floor.
  QFile::remove(path);
  const auto start = Clock::now();
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return -1.0;
  constexpr qsizetype kPiece = 1 << 20;
  for (qsizetype at = 0; at < bytes.size(); at += kPiece) file.write(bytes.constData() + at, std::min(kPiece, bytes.size() - at));
  file.flush();
  ::fdatasync(file.handle());
  file.close();
  return msSince(start);
}

std::string goalLabel(bool held) { return held ? "met" : "MISSED"; }

// Argument: 1 exports every column, 0 the named ones.
void BM_HistoryExportLongestStall(benchmark::State& state) {
  HistoryTable& table = fullTable();
  QTemporaryDir dir(benchFolder() + QStringLiteral("/history-export-XXXXXX"));
  const QString path = dir.filePath(QStringLiteral("Monitor History.csv"));
  std::vector<double> stalls;
  std::vector<double> pieces;
  std::vector<double> ratios;
  std::vector<double> finishes;
  std::vector<double> exports;
  std::vector<double> floors;
  double megabytes = 0.0;
  for (auto _ : state) {
    // Into a new file, like the floor: replacing the last run's file would add the freeing of
    // its blocks to the export alone.
    state.PauseTiming();
    QFile::remove(path);
    state.ResumeTiming();
    double longest = 0.0;
    const auto start = Clock::now();
    auto step = Clock::now();
    HistoryCsvExport exporter(table, path, state.range(0) != 0);
    longest = msSince(step);
    while (true) {
      step = Clock::now();
      const bool done = exporter.writeRows(MonitorHistory::kExportRowsPerStep);
      const double took = msSince(step);
      pieces.push_back(took);
      longest = std::max(longest, took);
      if (done) break;
    }
    // As the window does it: the last piece, then the wait for the disk off the event thread,
    // looked at every few milliseconds.
    step = Clock::now();
    exporter.startFinish();
    finishes.push_back(msSince(step));
    longest = std::max(longest, finishes.back());
    std::optional<bool> written;
    while (!(written = exporter.finished())) std::this_thread::sleep_for(std::chrono::milliseconds(MonitorHistory::kExportFinishPollMs));
    if (!*written) state.SkipWithError("the export failed");
    const double exportMs = msSince(start);
    stalls.push_back(longest);

    QFile exported(path);
    if (!exported.open(QIODevice::ReadOnly)) state.SkipWithError("the export is not there");
    const QByteArray bytes = exported.readAll();
    megabytes = static_cast<double>(bytes.size()) / 1e6;
    exports.push_back(exportMs);
    floors.push_back(plainWriteMs(bytes, dir.filePath(QStringLiteral("plain.csv"))));
    ratios.push_back(exportMs / floors.back());
  }
  state.counters["rows"] = static_cast<double>(table.rowCount());
  state.counters["MB"] = megabytes;
  bench::reportSpread(state, "stall_ms", stalls);
  state.counters["stall_goal_ms"] = kStallGoalMs;
  bench::reportSpread(state, "piece_ms", pieces);
  bench::reportSpread(state, "finish_ms", finishes);
  bench::reportSpread(state, "export_ms", exports);
  bench::reportSpread(state, "plain_write_ms", floors);
  bench::reportSpread(state, "plain_write_ratio", ratios);
  state.counters["ratio_goal"] = kRatioGoal;
  const bool stallHeld = bench::percentile(stalls, 0.99) <= kStallGoalMs;
  const bool ratioHeld = bench::percentile(ratios, 0.5) <= kRatioGoal && bench::percentile(ratios, 0.99) <= kRatioGoal;
  state.SetLabel(std::string(state.range(0) != 0 ? "every value" : "named columns") +
                 "; goal stall_ms_p99 <= 50: " + goalLabel(stallHeld) +
                 "; goal plain_write_ratio median and p99 <= 3x: " + goalLabel(ratioHeld));
}
BENCHMARK(BM_HistoryExportLongestStall)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vkc
