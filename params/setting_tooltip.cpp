/*
 * Puts together the tooltip of a bound control, one fact per line, from its table row, the limits
 * passed in and the remote names. Lines with nothing to say, such as a missing unit, are left out.
 */
#include "params/setting_tooltip.h"

#include <QStringList>

namespace vkc {

namespace {

// The limits as the window shows the value: scaled and with the row's decimals.
QString limitsText(const BindingRow& row, const sParLimits& limits, const NumberText& numbers) {
  if (row.kind != RowKind::Numeric) return {};
  // Limits that are neither float nor integer mean that the type is still unknown, so there are no
  // numbers to show.
  if (!limits.isFloat() && !limits.isInteger()) return QStringLiteral("Limits: not read from the controller yet");
  const double minimum = limits.isFloat() ? limits.minFloat() : limits.minInt();
  const double maximum = limits.isFloat() ? limits.maxFloat() : limits.maxInt();
  // An integer limit of 1000 with a factor of 0.1 is shown as 100, in the same units as the value
  // in the window.
  return QStringLiteral("Limits: %1 to %2 (from the controller)")
      .arg(numbers.show(minimum * row.factor, row.nbDeci), numbers.show(maximum * row.factor, row.nbDeci));
}

}  // namespace

QString settingTooltip(const BindingRow& row, const SettingNames& names, const sParLimits& limits,
                       const NumberText& numbers) {
  const CaptionParts caption = splitCaption(row.caption);
  // A caption that is only a unit leaves no text, so the key stands in as the first line.
  QStringList lines{caption.text.isEmpty() ? row.label : caption.text};
  if (!caption.unit.isEmpty()) lines << QStringLiteral("Unit: ") + caption.unit;
  if (const QString limitsLine = limitsText(row, limits, numbers); !limitsLine.isEmpty()) lines << limitsLine;
  lines << QStringLiteral("Configuration key: ") + row.label;
  if (row.kind == RowKind::Text)
    lines << QStringLiteral("ZrCom parameter %1, instance %2").arg(row.parId).arg(row.inst);
  else
    lines << QStringLiteral("Parameter %1, instance %2").arg(parameterIdText(row.parId)).arg(row.inst);
  for (const QString& name : names.remoteNamesOf(row)) lines << QStringLiteral("Remote name: ") + name;
  return lines.join(QLatin1Char('\n'));
}

}  // namespace vkc
