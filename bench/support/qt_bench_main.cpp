// The main of the benchmarks that use Qt: the application must exist before their first Qt
// object and end after the last one, so they run under this main instead of the library's. Built
// twice, with QApplication for the ones that draw widgets (offscreen unless a platform is set)
// and with QCoreApplication for the others.
#include <benchmark/benchmark.h>

#ifdef VKC_BENCH_WIDGETS
#include <QApplication>
using BenchApplication = QApplication;
#else
#include <QCoreApplication>
using BenchApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
#ifdef VKC_BENCH_WIDGETS
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  BenchApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
