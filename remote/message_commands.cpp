#include "remote/message_commands.h"

#include "controls/message_log.h"
#include "feature/feature_context.h"

namespace vkc {

void addMessageCommands(FeatureContext& context) {
  const MessageLog* log = &context.messages;
  RemoteCommands* connection = &context.remoteCommands;
  context.remoteCommands.add(QStringLiteral("Get Messages"), RemoteNeed::toolOnly(), [log, connection](const QStringList&) {
    QStringList given;
    std::uint64_t newest = connection->messagesGiven();
    for (const LoggedMessage& message : log->entries()) {
      if (message.sequence <= connection->messagesGiven()) continue;
      if (static_cast<std::size_t>(given.size()) == kMaxMessagesPerReply) break;
      const QString kind = QLatin1String(messageKindName(message.kind));
      given << message.time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char(' ') + kind +
                   QLatin1Char(' ') + remoteReplyField(message.text);
      newest = message.sequence;
    }
    connection->setMessagesGiven(newest);
    return given.join(QLatin1Char('|'));
  });
}

}  // namespace vkc
