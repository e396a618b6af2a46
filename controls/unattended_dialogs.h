#pragma once
// Message boxes and file dialogs while a program drives the tool: with a remote client connected
// or with the start-up switch /Unattended, nobody may be at the window to answer, and a modal box
// would stop the communication cycle and the remote interface until someone clicks. The box is
// then shown nowhere: its text goes to the status line and the debug output and it takes its
// default answer. File dialogs open only at a person's click, outside the cycle, and their event
// loop keeps the cycle and the remote interface running: they are shown while a client is
// connected, and only with /Unattended cancelled, the status line saying which one. Otherwise
// every box and dialog goes to the window's own. Every box's text, shown or not, is kept in the
// message log.

#include "controls/dialogs.h"

namespace vkc {

class ControlModel;
class DebugOutput;
class MessageLog;

// Whether a person can be expected to answer a box.
struct Attendance {
  bool unattendedSwitch = false;       // the start-up switch /Unattended
  bool remoteClientConnected = false;  // a program is connected to the remote interface
  bool unattended() const { return unattendedSwitch || remoteClientConnected; }
};

class UnattendedDialogs : public Dialogs {
 public:
  // `window` shows the real boxes; `controls` holds the status line `label_status`.
  UnattendedDialogs(Dialogs& window, const Attendance& attendance, ControlModel& controls, DebugOutput& debug,
                    MessageLog& messages)
      : window_(window), attendance_(attendance), controls_(controls), debug_(debug), messages_(messages) {}

  MessageResult showMessage(const MessageBoxRequest& request) override;
  std::optional<QString> chooseFile(const FileDialogRequest& request) override;
  // A table waits for a person like a box: without one it is cancelled, the status line saying so.
  std::optional<std::vector<bool>> reviewTable(const ReviewTable& table) override;

  // The answer a box takes when nobody is there: its default, which for a Yes/No box is No
  // unless the box names Yes.
  static MessageResult answerWithoutPerson(const MessageBoxRequest& request);

 private:
  void report(const QString& statusText, const QString& debugText);

  Dialogs& window_;
  const Attendance& attendance_;
  ControlModel& controls_;
  DebugOutput& debug_;
  MessageLog& messages_;
};

}  // namespace vkc
