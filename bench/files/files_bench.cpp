// Configuration files: (a) export and import of the whole binding table through the real
// window, file I/O included; (b) the profile-file layer alone, writing and reading n keys, to
// show that the cost grows with n and not with n squared.

#include <benchmark/benchmark.h>

#include "files/profile_file.h"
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

}  // namespace
}  // namespace vkc::test
