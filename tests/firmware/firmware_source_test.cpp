// The firmware file: read exclusively and character by character, and the preset of its path
// from the folders beside the program.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "firmware/firmware_source.h"
#include "firmware/hex_file_preset.h"
#include "tests/firmware/hex_files.h"

namespace vkc::test {
namespace {

// Exercises the two steps that lead to a firmware file: finding a preset path in the folders and
// reading the chosen file. A source holds an exclusive lock from fopen to fclose, which fileIsFree
// probes through a descriptor of its own. Counting line feeds uses up the file, so a reader must
// call fseek(0) before fetching characters. The preset search is run on a temporary folder tree
// built anew for each case.
TEST(FirmwareSource, ReadsCountsAndRewinds) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("fw.hex"));
  writeFile(path, ":1\r\n:2\r\n:3");
  FirmwareSource source;
  ASSERT_TRUE(source.fopen(path));
  EXPECT_FALSE(fileIsFree(path));
  EXPECT_EQ(source.countLineFeeds(), 2U);
  EXPECT_TRUE(source.IsEndOfFile());
  source.fseek(0);
  std::string text;
  while (!source.IsEndOfFile()) text.push_back(source.fgetc());
  EXPECT_EQ(text, ":1\r\n:2\r\n:3");
  source.fclose();
  EXPECT_FALSE(source.isOpen());
  EXPECT_TRUE(fileIsFree(path));
}

TEST(FirmwareSource, RefusesWhatCannotBeRead) {
  QTemporaryDir dir;
  const QString locked = dir.filePath(QStringLiteral("locked.hex"));
  writeFile(locked, ":00000001FF\n");
  // An flock lock belongs to the open file description, so this second open conflicts with the
  // source's own even inside one process. The descriptor must stay open until the loop ends, or
  // the locked case would open normally.
  const int holder = ::open(QFile::encodeName(locked).constData(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  // A FIFO would hold the cycle until someone writes to it; a huge file would be counted whole.
  const QString fifo = dir.filePath(QStringLiteral("fifo.hex"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString huge = dir.filePath(QStringLiteral("huge.hex"));
  {
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length becomes 16777217 bytes, one more than 16 MiB, without the test writing any data.
    ASSERT_TRUE(file.resize(16 * 1024 * 1024 + 1));
  }
  for (const QString& path : {dir.filePath(QStringLiteral("missing.hex")), dir.path(), locked, QString(), fifo, huge,
                              QStringLiteral("/dev/zero")}) {
    FirmwareSource source;
    EXPECT_FALSE(source.fopen(path)) << path.toStdString();
    EXPECT_FALSE(source.isOpen());
    // A source that failed to open reports the end at once, so a loop that reads until the end
    // stops without fetching a character.
    EXPECT_TRUE(source.IsEndOfFile());
  }
  ::close(holder);
}

TEST(HexFilePreset, SearchesAdditionalsThenTheProgramFolderThenTheDevelopmentFolder) {
  struct Case {
    const char* name;
    std::vector<const char*> files;  // relative to the root; a trailing "/" makes a folder
    const char* development;         // relative to the root; nullptr for no setting
    const char* path;                // expected, relative to the root; "" for none
    const char* initialDirectory;    // expected, relative to the root
  };
  // Files are created in the listed order, b.hex before a.hex, so the first row shows that the
  // name decides and not the age. The development row needs a case-sensitive match: fw.hex and
  // fwy.hex are passed over, and fwY.hex comes before zY.hex.
  const Case cases[] = {
      {"the first file of Additionals by name", {"Additionals/b.hex", "Additionals/a.hex", "bin/c.hex"}, nullptr,
       "Additionals/a.hex", "Additionals"},
      {"an empty Additionals falls back to the program folder", {"Additionals/", "bin/x.HEX", "bin/readme.txt"},
       nullptr, "bin/x.HEX", "bin"},
      {"Additionals as a file is no folder", {"Additionals", "bin/c.hex"}, nullptr, "bin/c.hex", "bin"},
      {"the development folder takes names ending in Y",
       {"dev/fw.hex", "dev/fwy.hex", "dev/fwY.hex", "dev/zY.hex"}, "dev", "dev/fwY.hex", "dev"},
      {"no development file", {"dev/fwy.hex"}, "dev", "", "dev"},
      {"a missing development folder", {}, "nowhere", "", "bin"},
      {"no setting", {"dev/fwY.hex"}, nullptr, "", "bin"},
  };
  for (const Case& c : cases) {
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("bin"));
    for (const char* file : c.files) {
      const QString name = QString::fromLatin1(file);
      if (name.endsWith(QLatin1Char('/'))) {
        QDir(root.path()).mkpath(name);
      } else {
        // Creates the parent folder only, so the entry "Additionals" without a slash becomes a
        // plain file in the root.
        QDir(root.path()).mkpath(QFileInfo(root.filePath(name)).path());
        writeFile(root.filePath(name), ":00000001FF\n");
      }
    }
    const QString development = c.development ? root.filePath(QLatin1String(c.development)) : QString();
    const HexFilePreset preset = findPresetHexFile(root.filePath(QStringLiteral("bin")), development);
    // An expected "" must stay an empty string; joined to the root it would name the root folder
    // itself.
    const QString expectedPath = *c.path ? root.filePath(QLatin1String(c.path)) : QString();
    EXPECT_EQ(preset.path.toStdString(), expectedPath.toStdString()) << c.name;
    EXPECT_EQ(preset.initialDirectory.toStdString(), root.filePath(QLatin1String(c.initialDirectory)).toStdString())
        << c.name;
  }
}

}  // namespace
}  // namespace vkc::test
