#pragma once
// A long session of the real window with every feature attached against the in-process
// simulated controller, compressed in time: each communication cycle moves the controller's
// clock by a fixed step, the monitor chart and the monitor history sample as fast as the event
// loop lets them, the recorder's real-time log writes to a file, a client of the remote
// interface polls a round of requests, and now and then a request to the controller is lost so
// that the tool reconnects. The connection manager is the real one; its TCP connection
// goes to a listener of our own, the requests through a link into the controller
// (tests/faults/sim_clock_link.h).

#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <optional>

#include "app/form1.h"
#include "controls/scripted_dialogs.h"
#include "sim/controller.h"
#include "tests/faults/remote_client.h"
#include "tests/faults/sim_clock_link.h"
#include "tests/soak/accepting_listener.h"

namespace vkc::soak {

struct SoakOptions {
  std::chrono::milliseconds step{1000};  // controller time per communication cycle
  double dropProbability = 0.0002;       // requests lost at random, each a reconnection
  int historyRows = 120;                 // the monitor history's bound, reached within minutes
};

// Answers the recorder log's save dialog with a path in the session's folder.
class LogDialogs : public ScriptedDialogs {
 public:
  explicit LogDialogs(QString path) : path_(std::move(path)) {}
  std::optional<QString> chooseFile(const FileDialogRequest& request) override;

 private:
  QString path_;
};

class SoakSession {
 public:
  explicit SoakSession(const SoakOptions& options);
  ~SoakSession();
  SoakSession(const SoakSession&) = delete;
  SoakSession& operator=(const SoakSession&) = delete;

  // Starts the window, connects and starts the recorder log; false (with `error`) when the
  // session could not be set up.
  bool start(QString& error);
  // One communication cycle and whatever the event loop has due (the chart and history timers).
  void step();
  // Ends the random losses and waits for the connection; false when it does not come back.
  bool settle();
  bool connected();

  double simulatedHours() const;
  long cycles() const { return cycles_; }
  // Connections lost so far (each followed by a reconnection).
  long reconnects() const { return reconnects_; }
  long long logBytes() const;
  // Replies the remote client has had.
  long remoteReplies() const { return remoteReplies_; }
  // Lets the listener drop the connections the tool has closed, before counting descriptors.
  void tidyListener() { listener_.service(); }

 private:
  SoakOptions options_;
  QTemporaryDir dir_;
  QString logPath_;
  QSettings settings_;
  bool historyBoundSet_;
  LogDialogs dialogs_;
  sim::Controller sim_{sim::ControllerOptions{1, true}};
  test::SimClockSleeper sleeper_{sim_};
  AcceptingListener listener_;
  Form1 form_;
  test::SimClockLink link_{sim_, form_.link()};
  std::uint16_t remotePort_ = test::RemoteClient::freePort();
  test::RemoteClient remote_;
  std::size_t nextRemoteRequest_ = 0;
  long remoteReplies_ = 0;
  long cycles_ = 0;
  long reconnects_ = 0;
  bool wasConnected_ = false;

  // Sends the next request of the round once the last one is answered; reconnects a client the
  // server has dropped.
  void pollRemote();
};

}  // namespace vkc::soak
