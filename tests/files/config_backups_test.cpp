// The backup folder: names by serial number and UTC time, the newest backups of every serial
// number kept, other files left alone.

#include "files/config_backups.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

namespace vkc {
namespace {

std::optional<QString> writeMarker(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  file.write("[SRV_PAR]\r\n");
  return std::nullopt;
}

TEST(ConfigBackups, NamesAndKeepsTheNewest) {
  QTemporaryDir dir;
  const ConfigBackups backups(dir.filePath(QStringLiteral("backups")));
  const QDateTime start(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc());

  // The folder is created; a foreign file and a look-alike stay untouched.
  ConfigBackups::Result first = backups.create(QStringLiteral("4711"), start, writeMarker);
  ASSERT_EQ(first.error, std::nullopt);
  EXPECT_EQ(QFileInfo(first.path).fileName(), QStringLiteral("SN4711_2024-03-01T12-00-00.000Z.ini"));
  QFile(backups.folder() + QStringLiteral("/notes.txt")).open(QIODevice::WriteOnly);
  QFile(backups.folder() + QStringLiteral("/SN1_old.ini")).open(QIODevice::WriteOnly);

  // The same millisecond twice does not overwrite; an unknown serial number is said so; the
  // local time of the caller does not matter.
  const ConfigBackups::Result again = backups.create(QStringLiteral("4711"), start, writeMarker);
  EXPECT_EQ(QFileInfo(again.path).fileName(), QStringLiteral("SN4711_2024-03-01T12-00-00.000Z-2.ini"));
  const ConfigBackups::Result unknown =
      backups.create(QStringLiteral("NA"), start.addMSecs(1).toOffsetFromUtc(3600), writeMarker);
  EXPECT_EQ(QFileInfo(unknown.path).fileName(), QStringLiteral("SNunknown_2024-03-01T12-00-00.001Z.ini"));

  // Every serial number keeps its own newest: twenty newer backups of other controllers leave
  // 4711's alone, nineteen more of 4711 push its oldest out.
  for (int i = 1; i <= 20; ++i) {
    ASSERT_EQ(backups.create(QStringLiteral("%1").arg(100 + i), start.addSecs(i), writeMarker).error, std::nullopt);
  }
  for (int i = 1; i <= 20; ++i) {
    ASSERT_EQ(backups.create(QStringLiteral("4712"), start.addSecs(i), writeMarker).error, std::nullopt);
  }
  QStringList kept = QDir(backups.folder()).entryList({QStringLiteral("SN*Z*.ini")}, QDir::Files, QDir::Name);
  EXPECT_EQ(kept.size(), 20 + 20 + 3);
  for (int i = 1; i <= 19; ++i) {
    ASSERT_EQ(backups.create(QStringLiteral("4711"), start.addSecs(i), writeMarker).error, std::nullopt);
  }
  kept = QDir(backups.folder()).entryList({QStringLiteral("SN4711_*Z*.ini")}, QDir::Files, QDir::Name);
  EXPECT_EQ(kept.size(), ConfigBackups::kKept);
  EXPECT_FALSE(kept.contains(QFileInfo(first.path).fileName()));
  EXPECT_TRUE(kept.contains(QFileInfo(again.path).fileName()));
  EXPECT_TRUE(QFile::exists(unknown.path));
  // A twenty-first of 4712 removes 4712's oldest only.
  ASSERT_EQ(backups.create(QStringLiteral("4712"), start.addSecs(30), writeMarker).error, std::nullopt);
  EXPECT_FALSE(QFile::exists(backups.folder() + QStringLiteral("/SN4712_2024-03-01T12-00-01.000Z.ini")));
  EXPECT_TRUE(QFile::exists(backups.folder() + QStringLiteral("/SN4712_2024-03-01T12-00-02.000Z.ini")));
  EXPECT_EQ(QDir(backups.folder()).entryList({QStringLiteral("SN*Z*.ini")}, QDir::Files).size(), 20 + 20 + 20 + 1);
  EXPECT_TRUE(QFile::exists(backups.folder() + QStringLiteral("/notes.txt")));
  EXPECT_TRUE(QFile::exists(backups.folder() + QStringLiteral("/SN1_old.ini")));
}

TEST(ConfigBackups, FailuresAreReported) {
  QTemporaryDir dir;
  // The folder cannot be made: a file stands where it should be.
  QFile(dir.filePath(QStringLiteral("blocked"))).open(QIODevice::WriteOnly);
  const ConfigBackups blocked(dir.filePath(QStringLiteral("blocked/backups")));
  int writes = 0;
  const auto counting = [&writes](const QString& path) {
    ++writes;
    return writeMarker(path);
  };
  EXPECT_TRUE(blocked.create(QStringLiteral("1"), QDateTime::currentDateTimeUtc(), counting).error.has_value());
  EXPECT_EQ(writes, 0);

  // The writer's failure is the backup's.
  const ConfigBackups backups(dir.filePath(QStringLiteral("backups")));
  const ConfigBackups::Result failed = backups.create(QStringLiteral("1"), QDateTime::currentDateTimeUtc(),
                                                      [](const QString&) { return QStringLiteral("disk full"); });
  EXPECT_EQ(failed.error, QStringLiteral("disk full"));
}

}  // namespace
}  // namespace vkc
