#include "remote/connection_commands.h"

#include "controls/control.h"
#include "feature/feature_context.h"
#include "link/link_state.h"
#include "remote/remote_reply.h"

namespace vkc {

QString connectionWord(const LinkState& link) {
  // A reply that leaves while the values of a new connection are still being read (answered
  // inside one of those reads) does not say OK yet: a client that goes on once it reads OK would
  // get values from before the connection.
  if (link.gbServiceComOK && !link.serviceInitialising) return QStringLiteral("OK");
  if (link.gbWrongVersionConnected) return QStringLiteral("WORNG_VERSION_CONNECTED");
  return QStringLiteral("ERROR COM");
}

void addConnectionCommands(FeatureContext& context) {
  RequestGate* gate = &context.requestGate;
  const LinkState* link = &context.link;
  // Through the button, so that whatever the window does before a write (the backup of an
  // imported configuration's target) happens for a remote write too. Without a connection the
  // button is disabled, the click raises nothing and the reply tells the missing connection.
  Control* writeButton = &context.control("button_WriteConfig");
  const Control* resetButton = &context.control("button_Reset");

  context.remoteCommands.add(QStringLiteral("Write Config"), RemoteNeed::cycle(), [writeButton](const QStringList&) {
    writeButton->click();
    return kOkIfNoComError;
  });
  context.remoteCommands.add(QStringLiteral("Read Config"), RemoteNeed::cycle(), [gate](const QStringList&) {
    gate->raise(&RequestFlags::gbButton_ReadConfig_Clicked);
    return kOkIfNoComError;
  });
  context.remoteCommands.add(QStringLiteral("Reset TEC"), RemoteNeed::cycle(), [gate](const QStringList&) {
    // A reset asked for while no controller is connected would reset whichever one connects next.
    if (!gate->raise(&RequestFlags::gbButton_Reset)) return kOkIfNoComError;
    return kOkIfCarriedOut;
  });
  context.remoteCommands.add(QStringLiteral("Is Connected"), RemoteNeed::toolOnly(), [link](const QStringList&) {
    return link->SeSoTCP_ResetIsPending ? QStringLiteral("Reset is pending") : kOkIfNoComError;
  });
  RemoteCommands* commands = &context.remoteCommands;
  context.remoteCommands.add(QStringLiteral("Number Format"), RemoteNeed::toolOnly(), [commands](const QStringList& fields) {
    const QString& format = remoteField(fields, 1);
    if (format == QLatin1String("Point")) {
      commands->setNumberFormat(RemoteNumberFormat::Point);
    } else if (format == QLatin1String("Locale")) {
      commands->setNumberFormat(RemoteNumberFormat::Locale);
    } else {
      throw RemoteCommandFailure(
          QStringLiteral("field 1 \"%1\" is not a number format (Point or Locale)").arg(format));
    }
    return QStringLiteral("OK");
  });
  // The flash-status check disables the reset button while the controller's flash is busy.
  context.remoteCommands.add(QStringLiteral("IsFlashReady"), RemoteNeed::toolOnly(), [resetButton](const QStringList&) {
    return resetButton->enabled() ? QStringLiteral("Yes") : QStringLiteral("No");
  });
}

}  // namespace vkc
