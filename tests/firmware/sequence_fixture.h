#pragma once
// The bootloader sequence on its own controls, with the real request layer talking to the
// in-process simulated controller over a link whose clock runs while the tool waits.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "controls/control_model.h"
#include "controls/scripted_dialogs.h"
#include "firmware/bootloader_sequence.h"
#include "link/request_layer.h"
#include "sim/controller.h"
#include "tests/firmware/hex_files.h"
#include "tests/firmware/timed_sim_link.h"
#include "tests/support/scripted_link.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vkc::test {

inline const QString kHelpUrl = QStringLiteral("https://example.invalid/firmware-help");

struct SequenceFixture : ::testing::Test {
  SequenceFixture() {
    link.ConETH = true;
    reconnect();
    requests.setEthernetLink(&simLink);
    requests.addCommErrorObserver([this](const CommErrorEvent&) { sequence.linkLost(); });
    timer().setValue(100);
  }

  // The connection stands again, as after the connection manager's reconnect.
  void reconnect() {
    link.FTDI_Connected = true;
    link.gbServiceComOK = true;
    link.gbBootloaderComOK = true;
    link.ServiceSWAddress = sim.address();
    requests.CommSetTimeout(STimeout_Normal);
  }

  // Cycles as the window runs them: the sequence's turn while a connection stands. Returns
  // the number of cycles until the request was served.
  int runUpdate(int maxCycles = 100000) {
    int cycles = 0;
    while (gbButton_Bootloader && cycles < maxCycles) {
      if (link.gbServiceComOK || link.gbBootloaderComOK) sequence.BootloaderRun();
      ++cycles;
    }
    return cycles;
  }

  // Steps until the sequence is in `state` (at most `maxSteps`).
  void stepUntil(BootloaderSequence::State state, int maxSteps = 1000) {
    for (int i = 0; i < maxSteps && sequence.state() != state && gbButton_Bootloader; ++i) sequence.BootloaderExec();
  }

  QString hexFile(const char* name, int bytes, unsigned seed = 7) {
    return makeHexFile(dir.filePath(QLatin1String(name)), bytes, seed);
  }

  void start(const QString& path) {
    control("textBox_BootloaderPath").setText(path);
    ASSERT_TRUE(sequence.start());
  }

  Control& control(const char* name) { return controls[QLatin1String(name)]; }
  Control& timer() { return control("timer_com"); }
  Control& progress() { return control("progressBar_Bootloader"); }
  sim::Bootloader& bootloader() { return sim.device().bootloader(); }

  QTemporaryDir dir;
  ControlModel controls;
  Control& pathBox = controls.add(ControlKind::TextBox, QStringLiteral("textBox_BootloaderPath"));
  Control& statusLabel = controls.add(ControlKind::Label, QStringLiteral("label_BootloaderStatus"));
  Control& progressBar = controls.add(ControlKind::ProgressBar, QStringLiteral("progressBar_Bootloader"));
  Control& timerCom = controls.add(ControlKind::Timer, QStringLiteral("timer_com"));
  LinkState link;
  vkc::testing::CountingSleeper sleeper;
  RequestLayer requests{link, sleeper};
  sim::Controller sim{sim::ControllerOptions{1, true}};
  TimedSimLink simLink{sim, link};
  ScriptedDialogs dialogs;
  bool gbButton_Bootloader = false;
  // What the sequence reads as the time of day when an update ends.
  QTime clock{13, 54};
  BootloaderSequence sequence{BootloaderControls{pathBox, statusLabel, progressBar, timerCom},
                              requests,
                              link,
                              gbButton_Bootloader,
                              dialogs,
                              [] { return kHelpUrl; },
                              {},
                              [this] { return clock; }};
};

}  // namespace vkc::test
