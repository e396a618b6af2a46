/*
 * Stores a configuration under a name made of serial number and UTC time, then trims the older
 * files of that serial. The content comes from the caller's writer, and pruning follows only a
 * successful write, so a failed backup costs no older one. File names are the sole record of
 * serial and age, so the name built in create and the pattern read by prune must change together.
 */
#include "files/config_backups.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <utility>
#include <vector>

namespace vkc {
namespace {

// SN<serial>_<UTC time>[-<n>].ini; the time sorts as text.
const QRegularExpression kBackupName(QStringLiteral(
    R"(^SN([^_]+)_(\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.\d{3}Z)(?:-(\d+))?\.ini$)"));

// A sign or letter fails too, so "-5" is filed under "unknown" like an empty number.
bool isSerialNumber(const QString& text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

}  // namespace

QString ConfigBackups::defaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/backups");
}

ConfigBackups::Result ConfigBackups::create(const QString& serialNumber, const QDateTime& utc,
                                            const Writer& write) const {
  Result result;
  if (!QDir().mkpath(folder_)) {
    result.error = QStringLiteral("The folder %1 could not be created.").arg(folder_);
    return result;
  }
  const QString serial = isSerialNumber(serialNumber) ? serialNumber : QStringLiteral("unknown");
  const QString base = QStringLiteral("SN%1_%2").arg(
      serial, utc.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss.zzz")) + 'Z');
  const QDir dir(folder_);
  result.path = dir.filePath(base + QStringLiteral(".ini"));
  // A second backup within the same millisecond gets "-2", a third "-3", instead of overwriting
  // the first.
  for (int n = 2; QFileInfo::exists(result.path); ++n) {
    result.path = dir.filePath(QStringLiteral("%1-%2.ini").arg(base).arg(n));
  }
  result.error = write(result.path);
  if (!result.error) prune(serial);
  return result;
}

void ConfigBackups::prune(const QString& serial) const {
  QDir dir(folder_);
  std::vector<std::pair<QString, QString>> backups;  // sort key, file name
  for (const QString& name : dir.entryList(QDir::Files)) {
    const QRegularExpressionMatch match = kBackupName.match(name);
    // Every controller keeps its own newest backups: a busy day on one does not wipe another's.
    if (!match.hasMatch() || match.captured(1) != serial) continue;
    // Padding makes the counter sort as a number: no counter gives 000000000, then 2, and 10 comes
    // after 2.
    backups.emplace_back(match.captured(2) + match.captured(3).rightJustified(9, '0'), name);
  }
  if (backups.size() <= static_cast<std::size_t>(kKept)) return;
  std::sort(backups.begin(), backups.end());
  // With 23 backups and 20 kept, i runs from 0 to 2 and the three oldest go.
  for (std::size_t i = 0; i + kKept < backups.size(); ++i) dir.remove(backups[i].second);
}

}  // namespace vkc
