#pragma once
// The words an import uses to tell the user what it did: one status line, and the details for
// the debug output.

#include <QString>
#include <QStringList>

namespace vkc {

struct ImportSummary;

QString importStatusText(const ImportSummary& summary);
QStringList importDebugLines(const ImportSummary& summary, const QString& path);

}  // namespace vkc
