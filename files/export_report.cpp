#include "files/export_report.h"

#include "controls/name_list.h"
#include "files/ini_rows.h"
#include "files/profile_file.h"

namespace vkc {
namespace {

QString cutText(const ExportSummary& summary) {
  return QStringLiteral("%1 cut to %2 characters (%3)")
      .arg(summary.cut.size() == 1 ? QStringLiteral("1 value") : QStringLiteral("%1 values").arg(summary.cut.size()))
      .arg(ProfileFile::kMaxValueLength)
      .arg(nameList(summary.cut));
}

QString unencodableText(const ExportSummary& summary) {
  return QStringLiteral("%1 not written, the file's 8-bit text cannot hold %2 characters (%3)")
      .arg(summary.unencodable.size() == 1 ? QStringLiteral("1 value")
                                           : QStringLiteral("%1 values").arg(summary.unencodable.size()))
      .arg(summary.unencodable.size() == 1 ? QStringLiteral("its") : QStringLiteral("their"))
      .arg(nameList(summary.unencodable));
}

}  // namespace

QString exportStatusText(const ExportSummary& summary) {
  QStringList parts;
  if (!summary.cut.isEmpty()) parts.append(cutText(summary));
  if (!summary.unencodable.isEmpty()) parts.append(unencodableText(summary));
  if (parts.isEmpty()) return QStringLiteral("Config export: every value written");
  return QStringLiteral("Config export: ") + parts.join(QStringLiteral("; "));
}

QStringList exportDebugLines(const ExportSummary& summary, const QString& path) {
  // Both texts go into one arg call, so a path containing "%2" stays as it is.
  return {QStringLiteral("Config export to %1: %2").arg(path, exportStatusText(summary))};
}

}  // namespace vkc
