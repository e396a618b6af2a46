// The writer thread of long exports: pieces land in the file in the order they were handed
// over, a buffer given back is never one still waiting to be written, a failed piece makes
// the commit fail and leaves the old file, and a writer given up writes nothing over it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <vector>

#include "monitor/background_file_writer.h"
#include "tests/files/write_failures.h"

namespace vkc {
namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeOld(const QString& path) {
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old content");
}

// Hands over `count` pieces of `size` bytes, each filled with its own letter and only partly
// used, as fast as the writer takes them; refills every buffer it gets back.
QByteArray handOver(BackgroundFileWriter& writer, int count, std::size_t size) {
  QByteArray expected;
  std::vector<char> buffer(size + 100);
  for (int piece = 0; piece < count; ++piece) {
    const char letter = static_cast<char>('a' + piece % 26);
    buffer.assign(size + 100, letter);
    expected.append(QByteArray(static_cast<qsizetype>(size), letter));
    buffer = writer.write(std::move(buffer), size);
  }
  return expected;
}

TEST(BackgroundFileWriter, PiecesLandInOrderAndAGivenBackBufferIsNoneStillWaiting) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.csv"));
  writeOld(path);
  QSaveFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  BackgroundFileWriter writer(file);
  const QByteArray expected = handOver(writer, 48, 1 << 20);
  EXPECT_FALSE(writer.failed());
  EXPECT_TRUE(writer.commit().get());
  const QByteArray written = readAll(path);
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
}

TEST(BackgroundFileWriter, AFailedPieceFailsTheCommitAndTheOldFileStays) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.csv"));
  writeOld(path);
  QSaveFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  BackgroundFileWriter writer(file);
  {
    const test::FileSizeLimit full(1 << 20);
    handOver(writer, 16, 256 << 10);
    EXPECT_FALSE(writer.commit().get());
  }
  EXPECT_TRUE(writer.failed());
  EXPECT_EQ(readAll(path), QByteArray("old content"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.csv")});
}

TEST(BackgroundFileWriter, AWriterGivenUpReplacesNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.csv"));
  writeOld(path);
  QSaveFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  {
    BackgroundFileWriter writer(file);
    handOver(writer, 8, 256 << 10);
  }
  file.cancelWriting();
  EXPECT_EQ(readAll(path), QByteArray("old content"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.csv")});
}

}  // namespace
}  // namespace vkc
