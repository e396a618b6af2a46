#include "firmware/hex_file_preset.h"

#include <QDir>
#include <QFileInfo>

namespace vkc {
namespace {

// The first file of `directory` named "*<marker>.hex" (".hex" in any case, so files copied
// from other systems count; the marker exactly as written).
QString firstFileEndingIn(const QString& directory, const QString& marker) {
  const QFileInfoList files = QDir(directory).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
  for (const QFileInfo& file : files) {
    const QString name = file.fileName();
    if (!name.endsWith(QStringLiteral(".hex"), Qt::CaseInsensitive)) continue;
    if (!name.chopped(4).endsWith(marker, Qt::CaseSensitive)) continue;
    return file.absoluteFilePath();
  }
  return {};
}

}  // namespace

HexFilePreset findPresetHexFile(const QString& startupDirectory, const QString& developmentDirectory) {
  HexFilePreset preset;
  if (!startupDirectory.isEmpty()) {
    QDir parent(startupDirectory);
    const QString additionals = parent.cdUp() ? parent.absoluteFilePath(QStringLiteral("Additionals")) : QString();
    if (!additionals.isEmpty() && QFileInfo(additionals).isDir()) {
      preset.initialDirectory = additionals;
      preset.path = firstFileEndingIn(preset.initialDirectory, {});
      if (!preset.path.isEmpty()) return preset;
    }
    // FindHexFileInNonDefaultLocation: the program's own folder, then the development folder.
    preset.initialDirectory = QDir(startupDirectory).absolutePath();
    preset.path = firstFileEndingIn(preset.initialDirectory, {});
    if (!preset.path.isEmpty()) return preset;
  }
  if (!developmentDirectory.isEmpty() && QFileInfo(developmentDirectory).isDir()) {
    preset.initialDirectory = QDir(developmentDirectory).absolutePath();
    preset.path = firstFileEndingIn(preset.initialDirectory, QStringLiteral("Y"));
  }
  return preset;
}

}  // namespace vkc
