// How long one remote request line can hold the communication cycle: every command of a line
// runs inside one cycle, so the costliest line the limits allow (64 requests, files read by
// one line at most 16 MiB together) bounds the wait of the next controller request. Measured
// through the real window's commands, file I/O included.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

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
