#include "remote/remote_reply.h"

#include <algorithm>

#include "feature/remote_commands.h"

namespace vkc {

void RemoteReply::SeSoTCP_AddTxMessage(const QString& text) {
  SeSoTCP_TxMesssage += text;
  SeSoTCP_TxMesssage += QLatin1Char('<');
}

QByteArray RemoteReply::finish(const QString& connection) const {
  QString line = SeSoTCP_TxMesssage;
  const bool dropped = work_.dropped && work_.dropped();
  line.replace(kOkIfNoComError, dropped ? QStringLiteral("ERROR COM") : connection);
  line.replace(kOkIfCarriedOut, dropped ? QStringLiteral("ERROR COM") : QStringLiteral("OK"));
  line.chop(1);
  line += QStringLiteral("\r\n");
  // Commands put only request text and numbers into replies; anything else still leaves as
  // one byte per character.
  QByteArray bytes = line.toLatin1();
  for (char& byte : bytes) {
    if (static_cast<unsigned char>(byte) >= 0x80) byte = '?';
  }
  return bytes;
}

bool lineAnswersFromTool(const QString& request, const RemoteCommands& commands) {
  const QStringList subRequests = request.split(QLatin1Char('<'));
  if (subRequests.size() > kMaxSubRequests) return true;
  return std::all_of(subRequests.begin(), subRequests.end(), [&commands](const QString& subRequest) {
    return commands.answersFromTool(subRequest.split(QLatin1Char('|')));
  });
}

void ProcessMessage(const QString& request, const RemoteCommands& commands, RemoteReply& reply) {
  const QStringList subRequests = request.split(QLatin1Char('<'));
  // Every command runs inside one cycle; a line of thousands would hold the controller's
  // requests back for seconds, so it is refused before any of it runs.
  if (subRequests.size() > kMaxSubRequests) {
    reply.SeSoTCP_AddTxMessage(RemoteCommands::kDefaultFailurePrefix +
                               QStringLiteral("more than %1 requests in one line").arg(kMaxSubRequests));
    return;
  }
  commands.beginLine();
  for (const QString& subRequest : subRequests) {
    if (commands.lineTimeUsed()) {
      reply.SeSoTCP_AddTxMessage(RemoteCommands::kDefaultFailurePrefix + RemoteCommands::kLineTimeUsed);
      continue;
    }
    if (const std::optional<QString> subReply = commands.run(subRequest.split(QLatin1Char('|')))) {
      reply.SeSoTCP_AddTxMessage(*subReply);
    }
  }
}

}  // namespace vkc
