#pragma once
// The firmware update through the controller's bootloader: a state machine advanced by up to
// ten steps per communication cycle while the update request stands. It opens the file,
// activates the bootloader, clears the update memory (with the long time-out), downloads the
// file ten lines a payload, waits for the verification and sends the boot command.
//
// Every end of the sequence, success or error, leaves it in the open state with the request
// cleared and the file closed, so the next request starts again from the file.

#include <QString>
#include <QTime>

#include <cstdint>
#include <functional>
#include <optional>

#include "firmware/bootloader_messages.h"
#include "firmware/firmware_source.h"
#include "firmware/hex_payload.h"

namespace vkc {

class Control;
class Dialogs;
class RequestLayer;
struct LinkState;

struct BootloaderControls {
  Control& textBox_BootloaderPath;
  Control& label_BootloaderStatus;
  Control& progressBar_Bootloader;
  Control& timer_com;
};

class BootloaderSequence {
 public:
  enum State : std::int32_t {
    OpenFile = 0,
    Activate = 1,
    AwaitActivation = 2,
    AwaitMemoryCleared = 3,
    DownloadLines = 4,
    AwaitVerification = 5,
  };

  // Bootloader commands ("?BC").
  static constexpr std::uint32_t kCommandStatus = 0;
  static constexpr std::uint32_t kCommandActivate = 1;
  static constexpr std::uint32_t kCommandClear = 2;
  static constexpr std::uint32_t kCommandBoot = 4;

  // `gbButton_Bootloader` is the update request flag; `helpUrl` gives the page the Help
  // button of a flag error opens (none: the box has no Help button).
  BootloaderSequence(const BootloaderControls& controls, RequestLayer& requests, LinkState& link,
                     bool& gbButton_Bootloader, Dialogs& dialogs, std::function<QString()> helpUrl,
                     std::function<void(const QString&)> debug = {}, std::function<QTime()> clock = {});

  // One call per communication cycle while a connection stands.
  void BootloaderRun();
  // One step of the state machine.
  void BootloaderExec();

  // The link broke while the sequence was waiting between its steps (another part's request
  // failed, the link was chosen again): the sequence ends in the error state with the file
  // closed, also when it was asked for and has not begun yet.
  void linkLost();
  // A connection stands that an update can run on.
  bool connectionStands() const;

  // Starts an update unless one runs: the last run's outcome is forgotten at once (status
  // `Running`, no error text, no progress), so nobody reading the status right after the
  // start sees an earlier run's result. False, changing nothing, while an update runs.
  bool start();
  // The remote interface's start: the path, no message boxes from now on, and the request;
  // false, changing nothing (the path box included), while an update runs.
  bool startRemote(const QString& path);

  // An update runs: requested, or under way and not yet told to boot.
  bool running() const { return gbButton_Bootloader_ || state_ != OpenFile; }
  enum class CancelResult { Cancelled, NothingRunning, BootCommandSent };
  // Stops a running update before its boot command: nothing more is sent, the file is
  // closed and the controller keeps its running firmware; its update memory holds part of
  // the file, which a reset of the controller leaves behind. Once the boot command has gone
  // out the controller installs on its own and there is nothing to cancel.
  // `inABox`: also tell the user in a message box (when the update shows boxes at all); a
  // program that cancels reads the outcome from the status instead.
  CancelResult cancel(bool inABox);

  // A full connection stands again and the controller reports `version`: after a successful
  // update, the version it now runs.
  void controllerBack(const QString& version);
  // What the status line shows while no update runs: the last outcome and when it came.
  QString outcomeText() const;

  BootloaderSeSoTcpStatuses BootloaderSeSoTcpStatus() const { return status_; }
  const QString& BootloaderSeSoTcpErrorText() const { return errorText_; }
  bool gbBootloaderShowMessageBoxes() const { return showMessageBoxes_; }
  State state() const { return state_; }
  bool fileOpen() const { return source_.isOpen(); }

 private:
  void openFile();
  void activate();
  void awaitActivation();
  void awaitMemoryCleared();
  void downloadLines();
  void awaitVerification();
  void succeed();

  // The flags answered to a command, or -1 when the request failed (the sequence is then in
  // the error state and the link dropped).
  std::int32_t BootloaderControl(std::uint32_t command);
  bool BootloaderCheckAndOutputErrors(std::int32_t flags);
  void BootloaderErrorGeneral(const QString& text);
  void BootloaderErrorSetState();
  // The flag word at the start of the answer just received; nothing when it is none.
  std::optional<std::int32_t> answeredFlags();
  // The text a failed request of the current state reports.
  QString failureText() const;
  int normalWaitingIntervalMs() const;
  void debug(const QString& line) const;

  BootloaderControls controls_;
  RequestLayer& requests_;
  LinkState& link_;
  bool& gbButton_Bootloader_;
  Dialogs& dialogs_;
  std::function<QString()> helpUrl_;
  std::function<void(const QString&)> debug_;
  std::function<QTime()> clock_;

  State state_ = OpenFile;
  // A step is under way, so a broken link it causes is reported by the step itself.
  bool inStep_ = false;
  bool showMessageBoxes_ = true;
  BootloaderSeSoTcpStatuses status_ = BootloaderSeSoTcpStatuses::Idle;
  QString errorText_;
  QTime endedAt_;
  bool cancelled_ = false;
  QString installedVersion_;
  FirmwareSource source_;
  HexPayloadBuilder payloads_;
};

}  // namespace vkc
