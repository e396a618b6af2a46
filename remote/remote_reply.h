#pragma once
// The reply line of one request: sub-replies joined by "<" behind the start marker, with the
// placeholder that reports the controller connection at the moment the line is sent.

#include <QByteArray>
#include <QString>

#include <functional>

#include "feature/remote_commands.h"

namespace vkc {

class RemoteCommands;

class RemoteReply {
 public:
  RemoteReply() { reset(); }

  // What the cycle still has to do for a request, as the reply waits for it.
  struct CycleWork {
    // True while the work is still to be done (the cycle's block that does it may skip cycles,
    // as during a firmware update).
    std::function<bool()> pending;
    // True once the work was dropped with its connection rather than carried out.
    std::function<bool()> dropped;
  };

  void reset() {
    SeSoTCP_TxMesssage = QStringLiteral(">");
    waitsForCycle_ = false;
    work_ = {};
  }
  // The request handed work to the communication cycle (it raised a request flag): the line
  // leaves after a remote step of the cycle in which that work is no longer pending, so that it
  // tells how the work went, as the placeholder says.
  void answerAfterCycle(CycleWork work = {}) {
    waitsForCycle_ = true;
    work_ = std::move(work);
  }
  bool waitsForCycle() const { return waitsForCycle_; }
  bool workPending() const { return work_.pending && work_.pending(); }
  void SeSoTCP_AddTxMessage(const QString& text);
  // The line as sent: every connection placeholder replaced by `connection` and every
  // carried-out placeholder by "OK" (both "ERROR COM" when the work the line waited for was
  // dropped), the last "<" (or the start marker of a line without sub-replies) removed, CR LF
  // appended.
  QByteArray finish(const QString& connection) const;

 private:
  QString SeSoTCP_TxMesssage;
  bool waitsForCycle_ = false;
  CycleWork work_;
};

// The most sub-requests one line may hold; a longer line is refused whole with one sub-reply.
inline constexpr qsizetype kMaxSubRequests = 64;

// Splits `request` (the text between the markers) into sub-requests and their fields and runs
// each through `commands`, in order, adding their sub-replies to `reply`. Those that remain once
// the line has used its time are answered with the failure prefix and kLineTimeUsed, not run.
void ProcessMessage(const QString& request, const RemoteCommands& commands, RemoteReply& reply);

// Whether every sub-request of `request` answers from the tool alone (see RemoteNeed), so that
// the line may be served while a controller request waits for its answer. A line of more than
// kMaxSubRequests is refused whole, without running any of it, so it answers from the tool too.
bool lineAnswersFromTool(const QString& request, const RemoteCommands& commands);

}  // namespace vkc
