#pragma once
// The reply line of one request: sub-replies joined by "<" behind the start marker, with the
// placeholder that reports the controller connection at the moment the line is sent.

#include <QByteArray>
#include <QString>

#include "feature/remote_commands.h"

namespace vkc {

class RemoteCommands;

class RemoteReply {
 public:
  RemoteReply() { reset(); }

  void reset() {
    SeSoTCP_TxMesssage = QStringLiteral(">");
    waitsForCycle_ = false;
  }
  // The request handed work to the communication cycle (it raised a request flag): the line
  // leaves after the cycle's next remote step, so that it tells how that work went, as the
  // placeholder says.
  void answerAfterCycle() { waitsForCycle_ = true; }
  bool waitsForCycle() const { return waitsForCycle_; }
  void SeSoTCP_AddTxMessage(const QString& text);
  // The line as sent: every placeholder replaced by `connection`, the last "<" (or the start
  // marker of a line without sub-replies) removed, CR LF appended.
  QByteArray finish(const QString& connection) const;

 private:
  QString SeSoTCP_TxMesssage;
  bool waitsForCycle_ = false;
};

// The most sub-requests one line may hold; a longer line is refused whole with one sub-reply.
inline constexpr qsizetype kMaxSubRequests = 64;

// Splits `request` (the text between the markers) into sub-requests and their fields and runs
// each through `commands`, in order, adding their sub-replies to `reply`. Those that remain once
// the line has used its time are answered with the failure prefix and kLineTimeUsed, not run.
void ProcessMessage(const QString& request, const RemoteCommands& commands, RemoteReply& reply);

}  // namespace vkc
