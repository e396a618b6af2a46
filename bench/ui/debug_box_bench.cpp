// A line of debug output, from `DebugMsg` to the window's text box, must cost the same at any
// fill level of the box. It once cost 30 ms at 4,900 lines, as every line copied the whole text
// and showed it again.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>

#include "controls/control_model.h"
#include "controls/debug_output.h"
#include "ui/widget_binding.h"

namespace {

const QString kFillerLine = QStringLiteral("PAR_Get: ID 0x01010020, instance 1: answer 00000000\n");

// The debug box as the window has it: the control, its view, and the output that writes to it.
struct DebugBox {
  DebugBox() {
    enable.setChecked(true);
    vkc::bindWidget(edit, box);
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.resize(900, 200);
    edit.show();
  }

  void fill(int lines) {
    box.setText(kFillerLine.repeated(lines));
    QApplication::processEvents();
  }

  vkc::ControlModel controls;
  vkc::Control& enable = controls.add(vkc::ControlKind::CheckBox, QStringLiteral("checkBox_EnableDebugOutput"));
  vkc::Control& box = controls.add(vkc::ControlKind::TextBox, QStringLiteral("textBox_debug"));
  QPlainTextEdit edit;
  vkc::DebugOutput debug{controls};
};

// 50 lines written into a box that already holds `fill` lines (below the cap, so nothing is
// dropped), then painted.
void BM_DebugLineAtFillLevel(benchmark::State& state) {
  constexpr int kBatch = 50;
  DebugBox box;
  for (auto _ : state) {
    state.PauseTiming();
    box.fill(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    for (int i = 0; i < kBatch; ++i) box.debug.DebugMsg(QStringLiteral("Query Timeout! %1").arg(i));
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_DebugLineAtFillLevel)->Arg(0)->Arg(1000)->Arg(2500)->Arg(4900)->Unit(benchmark::kMicrosecond);

// A full box in a long session: every line lands at the cap, and every 500th drops the oldest
// tenth, so this is the average cost including those rewrites.
void BM_DebugLineInAFullBox(benchmark::State& state) {
  DebugBox box;
  box.fill(vkc::DebugOutput::kMaxLines);
  int line = 0;
  for (auto _ : state) {
    box.debug.DebugMsg(QStringLiteral("Query Timeout! %1").arg(++line));
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DebugLineInAFullBox)->Unit(benchmark::kMicrosecond);

}  // namespace
