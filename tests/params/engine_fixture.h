#pragma once
// A fresh parameter engine on a fresh control model, talking to the in-process simulated
// controller through a link that records every request and can lose chosen ones.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "controls/control_model.h"
#include "controls/debug_output.h"
#include "controls/scripted_dialogs.h"
#include "link/frame_link.h"
#include "link/request_layer.h"
#include "params/parameter_engine.h"
#include "sim/controller.h"
#include "tests/support/scripted_link.h"
#include "tests/support/sim_frame_link.h"

QT_BEGIN_NAMESPACE
// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vkc::test {

using vkc::testing::CountingSleeper;

// The window controls that the engine and the request layer use besides the bound ones.
inline ControlModel& addWindowControls(ControlModel& controls) {
  controls.add(ControlKind::Label, QStringLiteral("label_status"));
  controls.add(ControlKind::Panel, QStringLiteral("panel_connect"));
  controls.add(ControlKind::Timer, QStringLiteral("timer_com"));
  controls.add(ControlKind::CheckBox, QStringLiteral("checkBox_DisableSericeCom"));
  controls.add(ControlKind::CheckBox, QStringLiteral("checkBox_EnableDebugOutput"));
  controls.add(ControlKind::TextBox, QStringLiteral("textBox_debug"));
  controls.add(ControlKind::Label, QStringLiteral("label_ErrorDescription"));
  for (int pin = 1; pin <= 8; ++pin) {
    controls.add(ControlKind::Label, QStringLiteral("label_PAR_PBC_GPIO%1_InputState").arg(pin));
  }
  return controls;
}

struct EngineFixture {
  EngineFixture() {
    link.ConETH = true;
    link.FTDI_Connected = true;
    link.gbServiceComOK = true;
    link.ServiceSWAddress = sim.address();
    requests.setEthernetLink(&frameLink);
    // What the window's connection presenter shows of a broken link.
    requests.addCommErrorObserver([this](const CommErrorEvent& event) {
      if (!event.resetPending) control("label_status").setText(QStringLiteral("Communication error with Device"));
    });
  }

  // Reads limits and values, as establishing a connection does.
  void connect() {
    engine.PAR_Config(ParConfigMode::ReadLimits);
    engine.PAR_Config(ParConfigMode::ReadAll);
  }

  Control& control(const char* name) { return controls[QString::fromLatin1(name)]; }

  sim::Controller sim{sim::ControllerOptions{1, true}};
  SimFrameLink frameLink{sim};
  ControlModel controls;
  LinkState link;
  DebugOutput debug{addWindowControls(controls)};
  ScriptedDialogs dialogs;
  CountingSleeper sleeper;
  RequestLayer requests{link, sleeper, [this](const QString& line) { debug.DebugMsg(line); }};
  bool adsSelfTest1 = false;
  bool adsSelfTest2 = false;
  bool sinkFilterReset = false;
  ParameterEngine engine{controls, requests, debug, dialogs, sleeper,
                         ClosingStepFlags{adsSelfTest1, adsSelfTest2, sinkFilterReset}};
};

}  // namespace vkc::test
