// Configuration files: (a) export and import of the whole binding table through the real
// window, file I/O included; (b) the profile-file layer alone, writing and reading n keys, to
// show that the cost grows with n and not with n squared; (c) export into an existing file at
// the size limit.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/spread.h"
#include "feature/file_target.h"
#include "files/profile_file.h"
#include "files/whole_file.h"
#include "tests/files/files_fixture.h"

namespace vkc::test {
namespace {

void BM_ExportFullTable(benchmark::State& state) {
  FilesFixture f;
  f.connect();
  const QString file = f.path("bench.ini");
  f.exportTo(file);  // then every export replaces an existing file
  for (auto _ : state) f.exportTo(file);
  state.counters["bytes"] = static_cast<double>(QFile(file).size());
}
BENCHMARK(BM_ExportFullTable)->Unit(benchmark::kMillisecond);

void BM_ImportFullTable(benchmark::State& state) {
  FilesFixture f;
  f.connect();
  const QString file = f.path("bench.ini");
  f.exportTo(file);
  for (auto _ : state) f.importFrom(file);
}
BENCHMARK(BM_ImportFullTable)->Unit(benchmark::kMillisecond);

QByteArray keyName(int i) { return "label_PAR_BENCH_" + QByteArray::number(i); }

void BM_ProfileWriteKeys(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ProfileFile file;
    for (int i = 0; i < keys; ++i) file.writeString("SRV_PAR", keyName(i), "25.123");
    benchmark::DoNotOptimize(file.bytes());
  }
  state.SetComplexityN(keys);
}
BENCHMARK(BM_ProfileWriteKeys)->RangeMultiplier(4)->Range(391, 391 * 64)->Complexity();

void BM_ProfileParseAndReadKeys(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  ProfileFile written;
  for (int i = 0; i < keys; ++i) written.writeString("SRV_PAR", keyName(i), "25.123");
  const QByteArray bytes = written.bytes();
  for (auto _ : state) {
    const ProfileFile file = ProfileFile::parse(bytes);
    for (int i = 0; i < keys; ++i) benchmark::DoNotOptimize(file.value("srv_par", keyName(i)));
  }
  state.SetComplexityN(keys);
}
BENCHMARK(BM_ProfileParseAndReadKeys)->RangeMultiplier(4)->Range(391, 391 * 64)->Complexity();

// (c) Export into an existing file at the size limit, as the remote "Export Config" may meet
// it: load, write the table's 391 keys, save. Worst cases for the line split and for the key
// index, and a realistic large file. The values alternate between runs so that every key's
// line is really rewritten. Median and p99 of the runs are reported in milliseconds.

constexpr int kSrvParKeys = 379;
constexpr int kBigParKeys = 12;

QByteArray toolSections() {
  QByteArray out = "[SRV_PAR]\r\n";
  for (int i = 0; i < kSrvParKeys; ++i) out += keyName(i) + "=25.123\r\n";
  out += "[BIG_PAR]\r\n";
  for (int i = 0; i < kBigParKeys; ++i) out += keyName(kSrvParKeys + i) + "=Object 25.123\r\n";
  return out;
}

// Just below the size an export target may have, leaving room for the tool's own sections.
constexpr qsizetype kFillBytes = kMaxFileTargetBytes - 64 * 1024;

QByteArray tinyLinesInOtherSection() {
  QByteArray out = "[Other]\n";
  out.reserve(kFillBytes);
  while (out.size() < kFillBytes) out += "a=\n";
  return out + toolSections();
}

// Short distinct keys, so that the tool's section holds as many keys as the size allows.
QByteArray keyLinesInOwnSection() {
  QByteArray out = "[SRV_PAR]\n";
  out.reserve(kFillBytes);
  for (int i = 0; out.size() < kFillBytes; ++i) out += QByteArray::number(i, 36) + "=1\n";
  return out + toolSections();
}

// About 870,000 lines as a large real file has them: many sections of other tools with keys,
// comments and blank lines, CR LF line ends, the tool's sections in the middle.
QByteArray realisticLargeFile() {
  QByteArray out;
  out.reserve(kFillBytes);
  for (int section = 0; out.size() < kFillBytes; ++section) {
    if (section == 5000) out += toolSections();
    out += "[Tool_" + QByteArray::number(section) + "]\r\n; settings of one channel\r\n";
    for (int i = 0; i < 16; ++i) out += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i * 7919 % 1000) + ".5\r\n";
    out += "\r\n";
  }
  return out;
}

void exportIntoExistingFile(benchmark::State& state, const QByteArray& content) {
  QTemporaryDir dir;
  const QString path = dir.filePath("large.ini");
  if (writeWholeFile(path, content)) {
    state.SkipWithError("cannot write the test file");
    return;
  }
  std::vector<double> millis;
  int run = 0;
  for (auto _ : state) {
    const QByteArray value = (run++ % 2) ? "25.124" : "25.123";
    const auto start = std::chrono::steady_clock::now();
    ProfileFile file = ProfileFile::load(path);
    for (int i = 0; i < kSrvParKeys; ++i) file.writeString("SRV_PAR", keyName(i), value);
    for (int i = 0; i < kBigParKeys; ++i) file.writeString("BIG_PAR", keyName(kSrvParKeys + i), "Object " + value);
    if (file.save(path)) state.SkipWithError("cannot save");
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["lines"] = static_cast<double>(content.count('\n'));
  state.counters["MiB"] = static_cast<double>(content.size()) / (1024 * 1024);
  bench::reportSpread(state, "ms", millis);
}

// (d) How long the event thread stands still during a click, at the largest input the tool takes
// (configuration files of 16 MiB, tables of 8192 lines). A configuration file is read and
// written on a worker while the window goes on in a nested event loop, so the time of the click
// is not the stall: a probe timer that fires every millisecond while the loop turns finds the
// longest stretch without a turn (from the click to the first tick, between ticks, from the last
// tick to the end of the click). Goal: at most 50 ms at p99. Median and p99 over the runs, in
// milliseconds, with the goal and whether it was met beside them.
constexpr double kStallGoalMs = 50.0;

// The nested waits need the application object; it lives until the program ends.
void ensureApplication() {
  static int argc = 1;
  static char name[] = "bench_files";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);  // NOLINT: kept to the end
}

// The longest time between two turns of the event loop while `click` runs.
template <typename Click>
double longestStallMs(Click&& click) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  double longest = 0.0;
  const auto turn = [&] {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  };
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(1);
  QObject::connect(&probe, &QTimer::timeout, turn);
  probe.start();
  last = Clock::now();
  click();
  turn();
  return longest;
}

// `label`, when given, is asked for after the runs.
template <typename Click>
void reportClickStall(benchmark::State& state, Click&& click, const std::function<std::string()>& label = {}) {
  std::vector<double> millis;
  for (auto _ : state) millis.push_back(longestStallMs(click));
  bench::reportSpread(state, "stall_ms", millis);
  state.counters["stall_goal_ms"] = kStallGoalMs;
  const bool met = bench::percentile(millis, 0.99) <= kStallGoalMs;
  state.SetLabel((label ? label() + "; " : std::string()) + "goal <= 50 ms: " + (met ? "met" : "MISSED"));
}

// Many repeats of one key and of the tool's own keys (only the first counts), CR LF.
QByteArray repeatedKeysCrLf() {
  QByteArray out = "[SRV_PAR]\r\n";
  out.reserve(kFillBytes);
  for (int i = 0; out.size() < kFillBytes; ++i) {
    out += (i % 4 == 0 ? keyName(i % kSrvParKeys) : QByteArray("again")) + "=" + QByteArray::number(i % 10) + "\r\n";
  }
  return out + toolSections();
}

// Unknown keys with values of 8000 bytes, LF.
QByteArray longLines() {
  QByteArray out = "[SRV_PAR]\n";
  out.reserve(kFillBytes);
  for (int i = 0; out.size() < kFillBytes; ++i) out += "long" + QByteArray::number(i) + "=" + QByteArray(8000, 'v') + "\n";
  return out + toolSections();
}

// Argument: 0 the realistic large file, 1 short key lines of the tool's own section (LF), 2 the
// same key repeated (CR LF), 3 long lines.
QByteArray largeConfiguration(std::int64_t which) {
  switch (which) {
    case 0: return realisticLargeFile();
    case 1: return keyLinesInOwnSection();
    case 2: return repeatedKeysCrLf();
    default: return longLines();
  }
}

// The longest stall of `action` on the large file of the case (the benchmark's argument), with
// the window connected to a controller.
void stallOnLargeFile(benchmark::State& state, const std::function<void(FilesFixture&, const QString&)>& action) {
  ensureApplication();
  FilesFixture f;
  f.connect();
  const QString file = f.path("large.ini");
  if (!writeAll(file, largeConfiguration(state.range(0)))) state.SkipWithError("cannot write the test file");
  reportClickStall(state, [&] { action(f, file); });
}

void BM_ImportConfigStall(benchmark::State& state) {
  stallOnLargeFile(state, [](FilesFixture& f, const QString& file) { f.importFrom(file); });
}
BENCHMARK(BM_ImportConfigStall)->DenseRange(0, 3)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_ExportConfigIntoExistingStall(benchmark::State& state) {
  stallOnLargeFile(state, [](FilesFixture& f, const QString& file) { f.exportTo(file); });
}
BENCHMARK(BM_ExportConfigIntoExistingStall)->DenseRange(0, 3)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_CompareConfigStall(benchmark::State& state) {
  // The file's values differ from the controller's: the review table is answered with no tick.
  stallOnLargeFile(state, [](FilesFixture& f, const QString& file) {
    f.dialogs.queueReview(std::nullopt);
    f.clickWithFile("button_CompareConfig", file);
  });
}
BENCHMARK(BM_CompareConfigStall)->DenseRange(0, 3)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_LoadLookupTableStall(benchmark::State& state) {
  ensureApplication();
  FilesFixture f;
  f.connect();
  const QString file = f.path("table.csv");
  QByteArray text = "Instruction;Field 1;Field 2\n";
  for (int i = 1; i < 8192; ++i) text += "LIN_RAMP_TIME;1000;" + QByteArray::number(20.0 + i * 0.001, 'f', 3) + "\n";
  if (!writeAll(file, text + "EOF;;\n")) state.SkipWithError("cannot write the test file");
  reportClickStall(state, [&] { f.clickWithFile("button_LUT_LoadCSVFile", file); },
                   [&f] { return f.control("label_LUT_LoadedFile").text().toStdString(); });
}
BENCHMARK(BM_LoadLookupTableStall)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_ExportIntoTinyLinesOfOtherSection(benchmark::State& state) {
  exportIntoExistingFile(state, tinyLinesInOtherSection());
}
BENCHMARK(BM_ExportIntoTinyLinesOfOtherSection)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_ExportIntoKeyLinesOfOwnSection(benchmark::State& state) {
  exportIntoExistingFile(state, keyLinesInOwnSection());
}
BENCHMARK(BM_ExportIntoKeyLinesOfOwnSection)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_ExportIntoRealisticLargeFile(benchmark::State& state) { exportIntoExistingFile(state, realisticLargeFile()); }
BENCHMARK(BM_ExportIntoRealisticLargeFile)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
}  // namespace vkc::test
