#pragma once
// Names listed in one line of text (a status line, a debug line): a file may hold any number of
// unknown keys, and a line that named them all would grow without bound. The first names are
// shown, the rest only counted.

#include <QString>
#include <QStringList>

namespace vkc {

inline constexpr qsizetype kMaxNamesInALine = 20;

// The first `shown` names joined by `separator`, then " … and N more" for the others; the
// names as they are when there are no more than `shown`.
QString nameList(const QStringList& names, const QString& separator = QStringLiteral(", "),
                 qsizetype shown = kMaxNamesInALine);
// The same for a list of which only the first names were kept: `total` names in all.
QString nameList(const QStringList& firstNames, qsizetype total, const QString& separator = QStringLiteral(", "),
                 qsizetype shown = kMaxNamesInALine);

}  // namespace vkc
