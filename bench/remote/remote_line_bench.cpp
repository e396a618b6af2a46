// How long one remote request line can hold the communication cycle: every command of a line
// runs inside one cycle, so the costliest line the limits allow (64 requests, files read by
// one line at most 16 MiB together) bounds the wait of the next controller request. Measured
// through the real window's commands, file I/O included.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/support/spread.h"
#include "feature/file_target.h"
#include "lut/lut_csv_file.h"
#include "remote/remote_reply.h"
#include "tests/files/files_fixture.h"

namespace vkc::test {
namespace {

// An INI file of another tool that has grown to `bytes`: many short keys, as a real one holds.
QByteArray largeIniFile(qint64 bytes) {
  QByteArray content("[OTHER_TOOL]\r\n");
  content.reserve(bytes + 64);
  for (int i = 0; content.size() + 32 < bytes; ++i) content += "setting_" + QByteArray::number(i) + "=25.123\r\n";
  return content;
}

qint64 runLine(FilesFixture& f, const QString& line) {
  RemoteReply reply;
  ProcessMessage(line, f.form.remoteCommands(), reply);
  return reply.finish(QStringLiteral("OK")).size();
}

// The line the limits allow to cost most: one export into an existing file of nearly 16 MiB,
// then 63 exports into new files.
void BM_CostliestFileLine(benchmark::State& state) {
  FilesFixture f;
  f.connect();
  const QString large = f.path("large.ini");
  const QByteArray content = largeIniFile(16 * 1024 * 1024 - 64 * 1024);
  QStringList requests{QStringLiteral("Export Config|%1").arg(large)};
  for (int i = 1; i < kMaxSubRequests; ++i) requests << QStringLiteral("Export Config|%1").arg(f.path("new") + QString::number(i));
  const QString line = requests.join(QLatin1Char('<'));
  std::vector<double> millis;
  for (auto _ : state) {
    writeAll(large, content);
    for (int i = 1; i < kMaxSubRequests; ++i) QFile::remove(f.path("new") + QString::number(i));
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(runLine(f, line));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    millis.push_back(took.count() * 1000.0);
  }
  std::sort(millis.begin(), millis.end());
  state.counters["median_ms"] = millis[millis.size() / 2];
  state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
}
BENCHMARK(BM_CostliestFileLine)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// A lookup-table file of `bytes` whose every line costs what the limits allow: both fields
// converted and 64 characters long (the longest a number field may be), as many lines as fit
// in the file and the table; what is left of the size pads the EOF line's unread field.
QByteArray costliestLutFile(qint64 bytes) {
  const QByteArray line = "SET_FLOAT;" + QByteArray(57, '0') + "1234567;" + QByteArray(61, '0') + "1.5\n";
  QByteArray content = QByteArray(kLutCsvTitle) + '\n';
  content.reserve(bytes);
  for (std::size_t i = 0; i + 1 < LutTable::kRecords && content.size() + 2 * line.size() + 8 < bytes; ++i) content += line;
  content += "EOF;;";
  content += QByteArray(std::max<qint64>(0, bytes - content.size() - 1), 'x');
  content += '\n';
  return content;
}

// 64 loads in one line, of files as costly as the limits allow: the line's 16 MiB of file reads
// as four full 4 MiB tables (the other loads refused unread), or as 64 files of 256 KiB, which
// hold more lines to convert in all.
void BM_CostliestLookupTableLine(benchmark::State& state) {
  FilesFixture f;
  const qint64 fileBytes = state.range(0) * 1024;
  const QByteArray content = costliestLutFile(fileBytes);
  QStringList requests;
  for (int i = 0; i < kMaxSubRequests; ++i) {
    const QString file = f.path("table") + QString::number(i) + QStringLiteral(".csv");
    writeAll(file, content);
    requests << QStringLiteral("Lookup Table|Load|%1").arg(file);
  }
  const QString line = requests.join(QLatin1Char('<'));
  RemoteReply check;
  ProcessMessage(line, f.form.remoteCommands(), check);
  if (!QString::fromLatin1(check.finish(QStringLiteral("OK"))).startsWith(QStringLiteral(">OK<"))) {
    state.SkipWithError("the first load of the line failed");
    return;
  }
  std::vector<double> millis;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(runLine(f, line));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    millis.push_back(took.count() * 1000.0);
  }
  bench::reportSpread(state, "line_ms", millis);
}
BENCHMARK(BM_CostliestLookupTableLine)
    ->Arg(kLutCsvMaxBytes / 1024)
    ->Arg(kMaxFileTargetBytes / kMaxSubRequests / 1024)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

// A refused line of 2,000 requests: split and refused without running any.
void BM_RefusedLongLine(benchmark::State& state) {
  FilesFixture f;
  QStringList requests;
  for (int i = 0; i < 2000; ++i) requests << QStringLiteral("Export Config|%1").arg(f.path("x.ini"));
  const QString line = requests.join(QLatin1Char('<'));
  for (auto _ : state) benchmark::DoNotOptimize(runLine(f, line));
}
BENCHMARK(BM_RefusedLongLine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vkc::test
