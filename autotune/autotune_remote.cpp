/*
 * Registers one remote command, "Auto Tuning", whose handler picks the action from the first
 * field. Each action parses its fields, then checks the connection, and only then touches the
 * shared tuning object. Start and Cancel leave a request there, the two Get commands format what
 * it currently holds, and Copy acts at once. Refusals leave the handler as a RemoteCommandFailure
 * carrying the text.
 */
#include "autotune/autotune_remote.h"

#include "autotune/auto_tuning.h"
#include "feature/remote_commands.h"
#include "feature/request_flags.h"
#include "link/link_state.h"

namespace vkc {
namespace {

void requireConnection(const LinkState& link) {
  if (!link.gbServiceComOK) throw RemoteCommandFailure(QStringLiteral("no controller is connected"));
}

// The page follows one channel at a time: what it shows of another one would be stale.
void requireShown(const AutoTuning& tuning, int n, int shownChannel) {
  if (tuning.channel() != n) {
    throw RemoteCommandFailure(QStringLiteral("the Auto Tuning page follows CH%1; Start or Cancel on channel %2 "
                                              "selects CH%2")
                                   .arg(tuning.channel())
                                   .arg(n));
  }
  // The page's channel can already be n while the held values still belong to the previous one.
  // With channel() 2 and shownChannel 1, a query for 2 passes the check above and is refused here.
  if (shownChannel != n) {
    throw RemoteCommandFailure(QStringLiteral("CH%1 has not been read yet; ask again after the next cycle").arg(n));
  }
}

// The match is on exact text, so "01" or an empty field is refused rather than read as a number.
bool slowPiField(const QStringList& fields, int number) {
  const QString& text = remoteField(fields, number);
  if (text == QLatin1String("0")) return false;
  if (text == QLatin1String("1")) return true;
  throw RemoteCommandFailure(QStringLiteral("field %1 \"%2\" is not 0 (PID values) or 1 (slow PI values)")
                                 .arg(number)
                                 .arg(text));
}

}  // namespace

// The handler keeps references to all three arguments, so they must outlive its registration.
void addAutoTuningCommands(RemoteCommands& commands, AutoTuning& tuning, const LinkState& link) {
  commands.add(QStringLiteral("Auto Tuning"),
               RemoteNeed::cycleExceptReading({QStringLiteral("Get Status"), QStringLiteral("Get Results")}), [&tuning, &link, &commands](const QStringList& fields) -> std::optional<QString> {
    const QString& sub = remoteField(fields, 1);
    if (sub == QLatin1String("Start") || sub == QLatin1String("Cancel")) {
      const int n = remoteChannelField(fields, 2);
      requireConnection(link);
      // As a user does: choose the channel, then press the button; the cycle writes it.
      tuning.selectChannel(n);
      if (sub == QLatin1String("Start")) {
        tuning.requestStart();
      } else {
        tuning.requestCancel();
      }
      return kOkIfCarriedOut;
    }
    if (sub == QLatin1String("Get Status")) {
      const int n = remoteChannelField(fields, 2);
      requireConnection(link);
      requireShown(tuning, n, tuning.statusChannel());
      return remoteReplyField(tuning.statusText()) + QLatin1Char('|') + QString::number(tuning.progress());
    }
    if (sub == QLatin1String("Get Results")) {
      const int n = remoteChannelField(fields, 2);
      requireConnection(link);
      // Results carry their own channel, separate from the status channel, so one query can
      // succeed while the other is still refused.
      requireShown(tuning, n, tuning.resultsChannel());
      QStringList values;
      for (const QString& value : tuning.resultValues()) values.append(remoteReplyField(commands.replyNumber(value)));
      return values.join(QLatin1Char('|'));
    }
    if (sub == QLatin1String("Copy")) {
      const int n = remoteChannelField(fields, 2);
      const bool slowPi = slowPiField(fields, 3);
      requireConnection(link);
      // No requireShown here: copyResults gets the channel and decides itself, and a returned text
      // is the reason for refusing.
      if (const std::optional<QString> refused = tuning.copyResults(n, slowPi)) throw RemoteCommandFailure(*refused);
      return QStringLiteral("OK");
    }
    throw RemoteCommandFailure(QStringLiteral("unknown sub command \"%1\"").arg(sub));
  });
}

}  // namespace vkc
