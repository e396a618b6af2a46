#include "controls/name_list.h"

namespace vkc {

QString nameList(const QStringList& names, const QString& separator, qsizetype shown) {
  if (names.size() <= shown) return names.join(separator);
  return names.mid(0, shown).join(separator) + QStringLiteral(" … and %1 more").arg(names.size() - shown);
}

QString nameList(const QStringList& firstNames, qsizetype total, const QString& separator, qsizetype shown) {
  if (total <= shown) return firstNames.mid(0, total).join(separator);
  return firstNames.mid(0, shown).join(separator) + QStringLiteral(" … and %1 more").arg(total - shown);
}

}  // namespace vkc
