#pragma once
// The one place where a feature attaches: the core services it works with and the registries
// it plugs its steps, handlers, timers and remote commands into. A feature is one object in its
// own folder, built from this context by the explicit feature list of the program.

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

#include "controls/unattended_dialogs.h"
#include "feature/cycle_activity.h"
#include "feature/remote_commands.h"
#include "feature/request_flags.h"
#include "feature/request_gate.h"
#include "feature/slot_registry.h"
#include "feature/startup_options.h"
#include "feature/timer_registry.h"

class QSettings;

namespace vkc {

class ConnectionManager;
class Control;
class ControlModel;
class DebugOutput;
class Dialogs;
class FrameLink;
class MessageLog;
class ParameterEngine;
class RequestLayer;
class Sleeper;
struct LinkState;

struct FeatureServices {
  ControlModel& controls;
  RequestLayer& requests;
  LinkState& link;
  ConnectionManager& connection;
  FrameLink& usbLink;  // for the one frame nobody answers: the set-address broadcast
  RequestFlags& flags;
  ParameterEngine& params;
  Dialogs& dialogs;
  DebugOutput& debug;
  Sleeper& sleeper;
  QSettings& settings;  // what the tool keeps between runs
  const StartupOptions& startup;  // filled when the window loads, after the features attached
  // Device work on the event thread (the cycle, a remote reply between cycles): never two at once.
  CycleActivity& activity;
  // Whether a person can answer a message box (the remote interface reports its client here).
  Attendance& attendance;
  // The box and status texts and the events with their times, for those who see no window and
  // for the event list; features record their events here.
  MessageLog& messages;
};

struct FeatureRegistries {
  CycleSlots& cycle;
  AfterConnectSteps& afterConnect;
  TimerRegistry& timers;
  RemoteCommands& remoteCommands;
  // Raises request flags only while a connection that can serve them stands, and keeps their
  // buttons disabled otherwise.
  RequestGate& requestGate;
};

// A feature asked for controls the window does not have: a defect of the window description
// that must stop the start-up rather than leave the feature half working.
class MissingControls : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FeatureContext : public FeatureServices, public FeatureRegistries {
 public:
  FeatureContext(const FeatureServices& services, const FeatureRegistries& registries);
  ~FeatureContext();

  // The control of that name. A missing one is remembered and answered with a stand-in, so a
  // feature can finish attaching and every missing name is reported at once.
  Control& control(const QString& name);
  Control& control(const char* name) { return control(QString::fromLatin1(name)); }

  // Throws MissingControls naming `feature` and the controls it asked for that do not exist.
  void checkControls(const QString& feature);

  // The button's click raises `flag` through the request gate, and the button is disabled while
  // no connection can serve the flag. Otherwise it keeps the enabled state the window gives it;
  // one that no feature handles is disabled when the window is built.
  void raiseOnClick(const char* button, bool RequestFlags::*flag);
  // A button with a handler of its own that asks the controller for something: it is disabled
  // while no connection of `need` stands.
  void gateButton(const char* button, RequestNeed need);

 private:
  QStringList missing_;
  std::vector<std::unique_ptr<Control>> standIns_;
};

// A feature: attaches itself in its constructor and lives as long as the window.
class Feature {
 public:
  virtual ~Feature() = default;
  // The window closes: work that is still running stops before it changes anything more.
  virtual void windowClosing() {}
};

struct FeatureEntry {
  const char* name;
  std::unique_ptr<Feature> (*make)(FeatureContext&);
};

template <typename T>
std::unique_ptr<Feature> makeFeature(FeatureContext& context) {
  return std::make_unique<T>(context);
}

}  // namespace vkc
