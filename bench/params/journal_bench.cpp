// The journal of writes: what its rows add to one "Write Config" that sends every input of
// the binding table (one file opened per write, one row written and flushed at a time).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "params/binding_table.h"
#include "params/write_journal.h"
#include "params/write_report.h"

namespace vkc {
namespace {

void BM_JournalOfAWholeTableWrite(benchmark::State& state) {
  QTemporaryDir dir;
  WriteJournal journal(dir.path());
  WriteReport report;
  for (const BindingRow& row : BindingTable::builtIn().rows()) {
    if (!row.hasInput()) continue;
    WrittenEntry entry;
    entry.row = &row;
    entry.before = QStringLiteral("25.125");
    entry.after = QStringLiteral("30.5");
    report.add(entry);
  }
  for (auto _ : state) {
    if (journal.append(4711, report)) state.SkipWithError("journal not written");
  }
  state.counters["rows_per_write"] = static_cast<double>(report.entries().size());
}
BENCHMARK(BM_JournalOfAWholeTableWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vkc
