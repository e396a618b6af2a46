#include "files/settings_files_remote.h"

#include <QDir>
#include <QFileInfo>

#include "controls/control.h"
#include "feature/remote_commands.h"
#include "files/config_compare.h"
#include "files/ini_config.h"
#include "files/ini_rows.h"

namespace vkc {
namespace {

// The configuration file of field 1: a usable file target, and no longer than the path box holds.
QString configurationPath(const QStringList& fields) {
  const QString path = remoteFileTarget(fields, 1);
  if (path.size() > IniConfig::kMaxPathLength) {
    throw RemoteCommandFailure(
        QStringLiteral("the path is longer than %1 characters; nothing was done").arg(IniConfig::kMaxPathLength));
  }
  return path;
}

}  // namespace

void addSettingsFilesCommands(RemoteCommands& commands, IniConfig& ini, ConfigCompare& compare,
                              Control& checkBox_ImportExpertSettings) {
  commands.add(QStringLiteral("Import Config"), RemoteNeed::cycle(), [&ini, &commands](const QStringList& fields) {
    const QString path = configurationPath(fields);
    // One at a time: the window may have one running, whose nested wait serves this line.
    if (ini.busy()) throw RemoteCommandFailure(IniConfig::kBusy);
    commands.countFileRead(path);
    // Returns once the file was read on a worker and the inputs filled in; meanwhile the
    // window goes on, and this client's further lines wait for this reply.
    const ImportSummary summary = ini.importFrom(path);
    if (!summary.notCarriedOut.isEmpty()) throw RemoteCommandFailure(summary.notCarriedOut);
    if (summary.fileMissing) return QStringLiteral("ERROR file does not exist");
    // A FIFO or device found when the file is opened, a binary file or one with no key is no
    // import: the reply names the reason.
    if (!summary.readError.isEmpty()) throw RemoteCommandFailure(summary.readError);
    return QStringLiteral("OK");
  });
  commands.add(QStringLiteral("Compare Config"), RemoteNeed::cycle(), [&compare, &commands](const QStringList& fields) {
    // The same path checks as the import, whose rows it compares.
    const QString path = configurationPath(fields);
    commands.countFileRead(path);
    const ConfigComparison comparison = compare.compare(path);
    if (comparison.fileMissing) return QStringLiteral("ERROR file does not exist");
    if (!comparison.readError.isEmpty()) throw RemoteCommandFailure(comparison.readError);
    QStringList reply = comparison.keys();
    reply.prepend(QString::number(reply.size()));
    return reply.join(QLatin1Char('|'));
  });
  commands.add(QStringLiteral("Export Config"), RemoteNeed::cycle(), [&ini, &commands](const QStringList& fields) {
    const QString path = configurationPath(fields);
    if (ini.busy()) throw RemoteCommandFailure(IniConfig::kBusy);
    // An export into an existing file reads it first, to keep its other lines.
    commands.countFileRead(path);
    if (!QFileInfo(path).absoluteDir().exists()) return QStringLiteral("ERROR Directory does not exist");
    // A file that could not be written is no "OK": the client would go on believing it saved.
    if (const std::optional<QString> error = ini.exportTo(path)) throw RemoteCommandFailure(*error);
    return QStringLiteral("OK");
  });
  commands.add(QStringLiteral("Import Expert TMeas"), RemoteNeed::cycle(), [&checkBox_ImportExpertSettings](const QStringList& fields) {
    const QString& answer = remoteField(fields, 1);
    if (answer != QLatin1String("Yes") && answer != QLatin1String("No")) {
      return QStringLiteral("Error Field 1 Parameter not supported");
    }
    // "Yes" takes the measurement settings from any file: the serial-number check goes off.
    checkBox_ImportExpertSettings.setChecked(answer == QLatin1String("No"));
    return QStringLiteral("OK");
  });
}

}  // namespace vkc
