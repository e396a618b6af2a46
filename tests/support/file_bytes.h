#pragma once
// Whole files in and out for test fixtures; a file that cannot be opened reads as empty.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vkc::test {

inline void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

inline QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace vkc::test
