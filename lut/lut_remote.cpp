/*
 * Serves the remote "Lookup Table" command by choosing a handler from the sub command in field 1.
 * Handlers act through LutFeature, so remote requests share the page's table, flags and locks.
 * Refusals are thrown as RemoteCommandFailure before the feature is changed; a file that fails to
 * load is the exception, as it has already unloaded the previous table. "Load" finishes within the
 * call, while "Download" and "Cancel" raise a request for a later cycle.
 */
#include "lut/lut_remote.h"

#include "controls/control.h"
#include "feature/remote_commands.h"
#include "link/link_state.h"
#include "lut/lut_download.h"
#include "lut/lut_feature.h"

namespace vkc {
namespace {

void requireConnection(const LinkState& link) {
  if (!link.gbServiceComOK) throw RemoteCommandFailure(QStringLiteral("no controller is connected"));
}

QString load(LutFeature& feature, const RemoteCommands& commands, const QStringList& fields) {
  if (!feature.loadAllowed()) throw RemoteCommandFailure(QStringLiteral("a download is running"));
  // A FIFO or a device would hold the cycle; refused before the page changes.
  const QString path = remoteFileTarget(fields, 2);
  // Stands before the load, so a file that then fails to load is counted too.
  commands.countFileRead(path);
  const LutCsvLoad outcome = feature.loadTable(path);
  if (!outcome.loaded()) throw RemoteCommandFailure(outcome.message);
  return QStringLiteral("OK");
}

// Refused for every reason the page's "Download" button would be disabled or do nothing.
QString download(LutFeature& feature, const LinkState& link, const QStringList& fields) {
  // The channel number is not used further: the feature holds one table for both channels.
  remoteChannelField(fields, 2);
  // Tested before the record count, because a failed load also sets that to 0 and the more precise
  // message would never appear.
  if (feature.lastLoadFailed()) {
    throw RemoteCommandFailure(QStringLiteral("the last Lookup Table file did not load; load one that does first"));
  }
  if (feature.loadedRecords() == 0) throw RemoteCommandFailure(QStringLiteral("no Lookup Table is loaded"));
  requireConnection(link);
  // Also true for a request not yet begun, so a second "Download" before the next cycle is
  // refused, whereas request() alone would merge the two.
  if (feature.download().busy()) throw RemoteCommandFailure(QStringLiteral("a download is already running"));
  feature.download().request();
  return kOkIfCarriedOut;
}

// Info text, progress, file name and record count, joined by "|". After the first of two pages of
// a 64-record table the progress is 3168 / 64 = 49.
QString status(LutFeature& feature, const Control& info, const Control& progressBar, const QStringList& fields) {
  remoteChannelField(fields, 2);
  return remoteReplyField(info.text()) + QLatin1Char('|') + QString::number(progressBar.value()) + QLatin1Char('|') +
         remoteReplyField(feature.loadedFileName()) + QLatin1Char('|') + QString::number(feature.loadedRecords());
}

}  // namespace

void addLutCommands(RemoteCommands& commands, LutFeature& feature, const LinkState& link, const Control& info,
                    const Control& progressBar) {
  // The handler keeps references to all five arguments, so they must outlive the registered
  // command. "Get Status" changes nothing in the feature, unlike the other three.
  commands.add(QStringLiteral("Lookup Table"), RemoteNeed::cycleExceptReading({QStringLiteral("Get Status")}),
               [&commands, &feature, &link, &info, &progressBar](const QStringList& fields) -> std::optional<QString> {
                 const QString& sub = remoteField(fields, 1);
                 if (sub == QLatin1String("Load")) return load(feature, commands, fields);
                 if (sub == QLatin1String("Download")) return download(feature, link, fields);
                 if (sub == QLatin1String("Get Status")) return status(feature, info, progressBar, fields);
                 if (sub == QLatin1String("Cancel")) {
                   // Read before the connection is tested and before any flag is raised.
                   const int channel = remoteChannelField(fields, 2);
                   requireConnection(link);
                   feature.requestCancel(channel);
                   return kOkIfCarriedOut;
                 }
                 throw RemoteCommandFailure(QStringLiteral("unknown sub command \"%1\"").arg(sub));
               });
}

}  // namespace vkc
