#pragma once
// Writing a file so that it is either complete or not changed at all: the new content goes to
// a temporary file beside it, which replaces the old file only once everything is written.
// A full disk, a missing or read-only folder or a crash half way leave the old file as it was.

#include <QByteArray>
#include <QString>

#include <optional>

namespace vkc {

// Nothing on success, else what went wrong, ready to be shown to the user.
std::optional<QString> writeWholeFile(const QString& path, const QByteArray& content);

}  // namespace vkc
