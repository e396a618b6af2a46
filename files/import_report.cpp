#include "files/import_report.h"

#include "controls/control.h"
#include "controls/name_list.h"
#include "files/ini_rows.h"

namespace vkc {
namespace {

// Only exactly 1 takes the singular, so zero reads "0 values imported".
QString counted(qsizetype count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QStringList labelsOf(const std::vector<const BoundRow*>& rows) {
  QStringList labels;
  for (const BoundRow* row : rows) labels.append(row->row->label);
  return labels;
}

}  // namespace

QString importStatusText(const ImportSummary& summary) {
  if (!summary.notCarriedOut.isEmpty()) return QStringLiteral("Config import: nothing imported, %1").arg(summary.notCarriedOut);
  if (!summary.readError.isEmpty()) {
    return QStringLiteral("Config import: nothing imported, the file could not be read (%1)").arg(summary.readError);
  }
  const auto differing = static_cast<qsizetype>(summary.differing.size());
  QStringList parts{counted(static_cast<qsizetype>(summary.imported.size()), "value imported", "values imported"),
                    counted(differing, "differs from the controller", "differ from the controller") +
                        (differing ? QStringLiteral(" (marked yellow)") : QString())};
  if (!summary.unusable.isEmpty()) parts.append(counted(summary.unusable.size(), "value not usable", "values not usable"));
  if (!summary.uncarriable.isEmpty()) {
    parts.append(counted(summary.uncarriable.size(), "display text", "display texts") +
                 QStringLiteral(" with characters the controller cannot show (%1)")
                     .arg(nameList(summary.uncarriable)));
  }
  if (summary.unknownCount > 0) parts.append(counted(summary.unknownCount, "unknown key", "unknown keys"));
  if (!summary.missing.isEmpty()) parts.append(counted(summary.missing.size(), "missing key", "missing keys"));
  if (summary.calibrationSkipped) parts.append(QStringLiteral("calibration skipped (other serial number)"));
  if (summary.deviceAddressSkipped) parts.append(QStringLiteral("device address skipped (other serial number)"));
  return QStringLiteral("Config import: ") + parts.join(QStringLiteral(", "));
}

QStringList importDebugLines(const ImportSummary& summary, const QString& path) {
  QStringList lines{QStringLiteral("Config import from %1: %2").arg(path, importStatusText(summary))};
  auto list = [&lines](const char* what, const QStringList& keys) {
    if (!keys.isEmpty()) lines.append(QStringLiteral("%1: %2").arg(QLatin1String(what), nameList(keys)));
  };
  list("Differ from the controller", labelsOf(summary.differing));
  list("Not usable (empty, no number or no such entry)", summary.unusable);
  list("Characters the controller cannot show (entries marked invalid, not sent)", summary.uncarriable);
  if (summary.unknownCount > 0) {
    lines.append(QStringLiteral("Unknown keys: %1").arg(nameList(summary.unknown, summary.unknownCount)));
  }
  list("Missing keys", summary.missing);
  return lines;
}

}  // namespace vkc
