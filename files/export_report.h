#pragma once
// The words an export uses to tell the user what it could not write as the window shows it:
// one status line naming the rows, and the same for the debug output.

#include <QString>
#include <QStringList>

namespace vkc {

struct ExportSummary;

QString exportStatusText(const ExportSummary& summary);
QStringList exportDebugLines(const ExportSummary& summary, const QString& path);

}  // namespace vkc
