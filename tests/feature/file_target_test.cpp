// Paths named from outside: what may be read or written, opening without waiting (for reading
// and for writing), the type checked on the opened descriptor, and reading with a bound.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "feature/file_target.h"

namespace vkc::test {
namespace {

// Each test gets a fresh temporary folder holding ordinary, oversized and FIFO entries, and passes
// paths in it, plus a device path, to three functions. `refusedFileTarget` gives only a verdict,
// `readRegularFile` gives the bytes or an error, and `openRegularFileForReading` gives a
// descriptor or -1. The FIFO must be refused with the same text by all three, so a change of
// wording has to be made in every table.
constexpr qint64 kMiB = 1024 * 1024;

struct FileTargetTest : ::testing::Test {
  FileTargetTest() {
    // 16 bytes: 9 for the section name, 3 for `x=1` and two CR LF pairs; the reading test counts
    // on this size.
    writeFile(path("small.ini"), "[SRV_PAR]\r\nx=1\r\n");
    ::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600);
    // The two files straddle the bound: 16777216 bytes is still accepted, one byte more is
    // refused.
    sparseFile(path("limit.bin"), kMaxFileTargetBytes);
    sparseFile(path("over.bin"), kMaxFileTargetBytes + 1);
    // The name a path with a NUL would be cut down to exists, so the cut would go unnoticed.
    writeFile(path("cut"), "x");
  }
  QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
  static void writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    // A fatal assertion leaves only this helper, but googletest skips the test body when the
    // fixture's constructor recorded a fatal failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  static void sparseFile(const QString& name, qint64 size) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Resizing sets the length without writing data, so the 16 MiB files cost little time.
    ASSERT_TRUE(file.resize(size));
  }

  QTemporaryDir dir;
};

TEST_F(FileTargetTest, OnlyARegularFileOfBoundedSizeOrANewNameMayBeUsed) {
  struct Case {
    QString path;
    const char* refusal;  // nullptr: usable
  };
  const Case cases[] = {
      {path("small.ini"), nullptr},
      {path("new.ini"), nullptr},
      {path("limit.bin"), nullptr},
      {path("over.bin"), "the file holds 16777217 bytes, more than the 16 MiB allowed"},
      {dir.path(), "the path names a directory, not a regular file"},
      {path("fifo"), "the path names a FIFO, not a regular file"},
      {QStringLiteral("/dev/zero"), "the path names a device, not a regular file"},
      {path("cut") + QChar(0) + QStringLiteral("x.ini"), "the path holds a control character (code 0)"},
      {path("new") + QStringLiteral("\n.ini"), "the path holds a control character (code 10)"},
      {path("new") + QChar(0x7F), "the path holds a control character (code 127)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const std::optional<QString> refused = refusedFileTarget(c.path);
    if (!c.refusal) {
      EXPECT_FALSE(refused) << refused->toStdString();
    } else {
      // Must be fatal: the next line dereferences the optional.
      ASSERT_TRUE(refused);
      EXPECT_EQ(*refused, QLatin1String(c.refusal));
    }
  }
}

TEST_F(FileTargetTest, ReadingNeverWaitsAndStopsAtTheBound) {
  struct Case {
    QString path;
    // A missing file is reported by this flag alone, with no bytes and an empty error.
    bool missing;
    qint64 size;          // of what was read
    const char* error;    // nullptr: read
  };
  const Case cases[] = {
      {path("small.ini"), false, 16, nullptr},
      {path("limit.bin"), false, kMaxFileTargetBytes, nullptr},
      {path("new.ini"), true, 0, nullptr},
      // Opening a FIFO for reading waits for a writer unless it is opened without waiting.
      {path("fifo"), false, 0, "the path names a FIFO, not a regular file"},
      {QStringLiteral("/dev/zero"), false, 0, "the path names a device, not a regular file"},
      {path("over.bin"), false, 0, "the file holds 16777217 bytes, more than the 16 MiB allowed"},
      {path("cut") + QChar(0), false, 0, "the path holds a control character (code 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const FileRead read = readRegularFile(c.path);
    EXPECT_EQ(read.missing, c.missing);
    EXPECT_EQ(read.bytes.size(), c.size);
    // QString compares null and empty as equal, so a successful read may leave either.
    EXPECT_EQ(read.error, c.error ? QLatin1String(c.error) : QString());
  }
  // A smaller bound of the caller's.
  EXPECT_EQ(readRegularFile(path("small.ini"), 8).error, QStringLiteral("the file holds 16 bytes, more than the 8 bytes allowed"));
}

TEST_F(FileTargetTest, TheDescriptorIsCheckedAfterOpening) {
  QString error;
  // On success the caller owns the descriptor and has to close it.
  const int fd = openRegularFileForReading(path("small.ini"), kMiB, &error);
  ASSERT_GE(fd, 0) << error.toStdString();
  ::close(fd);
  EXPECT_EQ(openRegularFileForReading(path("fifo"), kMiB, &error), -1);
  EXPECT_EQ(error, QStringLiteral("the path names a FIFO, not a regular file"));
  // Unlike `readRegularFile`, a missing file has no flag of its own here and yields -1, as a
  // refusal does.
  EXPECT_EQ(openRegularFileForReading(path("missing"), kMiB, &error), -1);
  EXPECT_FALSE(error.isEmpty());
}

// What the descriptor holds once written through it: the bytes, or nothing when it was refused.
QByteArray contentOf(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST_F(FileTargetTest, WritingOpensWithoutWaitingAndOnlyEverARegularFile) {
  // A FIFO with a reader opens at once for writing: only the descriptor's type refuses it.
  const int reader = ::open(QFile::encodeName(path("fifo")).constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ::mkfifo(QFile::encodeName(path("lonely fifo")).constData(), 0600);
  struct Case {
    QString path;
    WriteOpen mode;
    const char* error;      // nullptr: opened
    QByteArray afterWrite;  // the file's content after "new" was written
  };
  const Case cases[] = {
      {path("small.ini"), WriteOpen::Truncate, nullptr, "new"},
      {path("small.ini"), WriteOpen::Append, nullptr, "newnew"},
      {path("created.log"), WriteOpen::Append, nullptr, "new"},
      // Emptied, never read: an old log of any size is replaced.
      {path("over.bin"), WriteOpen::Truncate, nullptr, "new"},
      {path("fifo"), WriteOpen::Truncate, "the path names a FIFO, not a regular file", {}},
      // Nobody reads: the system refuses the open itself, and the reason is still the FIFO.
      {path("lonely fifo"), WriteOpen::Append, "the path names a FIFO, not a regular file", {}},
      {QStringLiteral("/dev/null"), WriteOpen::Truncate, "the path names a device, not a regular file", {}},
      {dir.path(), WriteOpen::Append, "the path names a directory, not a regular file", {}},
      {path("cut") + QChar(0), WriteOpen::Truncate, "the path holds a control character (code 0)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    QString error;
    const int fd = openRegularFileForWriting(c.path, c.mode, &error);
    if (c.error) {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(error, QLatin1String(c.error));
      continue;
    }
    ASSERT_GE(fd, 0) << error.toStdString();
    EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    EXPECT_EQ(contentOf(c.path), c.afterWrite);
  }
  // Nothing was written into the FIFO's reader.
  char byte = 0;
  EXPECT_LE(::read(reader, &byte, 1), 0);
  ::close(reader);
  EXPECT_EQ(openRegularFileForWriting(path("missing/x.log"), WriteOpen::Truncate, nullptr), -1);
}

TEST_F(FileTargetTest, AWholeFileReplacesOnlyARegularFile) {
  struct Case {
    QString path;
    const char* refusal;  // nullptr: may be replaced
  };
  const Case cases[] = {
      {path("small.ini"), nullptr},
      {path("new.ini"), nullptr},
      {path("over.bin"), nullptr},
      {path("fifo"), "the path names a FIFO, not a regular file"},
      {QStringLiteral("/dev/zero"), "the path names a device, not a regular file"},
      {dir.path(), "the path names a directory, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(refusedReplaceTarget(c.path), c.refusal ? std::optional<QString>(QLatin1String(c.refusal)) : std::nullopt);
  }
}

}  // namespace
}  // namespace vkc::test
