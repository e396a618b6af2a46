// The profile-file layer: what it reads, how a write changes a file (and what it leaves as it
// was), and that a file is replaced only by a complete new version.

#include "files/profile_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "files/whole_file.h"
#include "tests/files/write_failures.h"

namespace vkc {
namespace {

TEST(ProfileFile, ReadsValuesAsTheClassicFunctionDoes) {
  const ProfileFile file = ProfileFile::parse(
      "; comment=not a key\r\n"
      "[Srv_Par]\r\n"
      "  Alpha =  1.5  \r\n"
      "quoted=\"  padded \"\r\n"
      "single='x'\r\n"
      "half=\"open\r\n"
      "empty=\r\n"
      "alpha=second\r\n"
      "long=" +
      QByteArray(130, 'x') +
      "\r\n"
      "[srv_par]\r\n"
      "beta=in a repeated section\r\n");
  struct Case {
    const char* section;
    const char* key;
    std::optional<QByteArray> expected;
  };
  const Case cases[] = {
      {"SRV_PAR", "ALPHA", "1.5"},  // names match without case, blanks trimmed, first key wins
      {"SRV_PAR", "quoted", "  padded "},
      {"SRV_PAR", "single", "x"},
      {"SRV_PAR", "half", "\"open"},
      {"SRV_PAR", "empty", ""},
      {"SRV_PAR", "long", QByteArray(119, 'x')},  // the classic 120-byte buffer
      {"SRV_PAR", "beta", std::nullopt},          // reads go to the first section of a name
      {"SRV_PAR", "comment", std::nullopt},
      {"BIG_PAR", "alpha", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file.value(c.section, c.key), c.expected) << c.section << " " << c.key;
  }
  EXPECT_EQ(file.getString("SRV_PAR", "missing", "---"), QByteArray("---"));
  EXPECT_EQ(file.keys("srv_par"),
            (QList<QByteArray>{"Alpha", "quoted", "single", "half", "empty", "alpha", "long"}));
}

TEST(ProfileFile, WritingKeepsEveryOtherLineAsItWas) {
  const QByteArray original =
      "; exported by another tool\r\n"
      "\r\n"
      "[OTHER_TOOL]\r\n"
      "setting = keep me\r\n"
      "\r\n"
      "[SRV_PAR]\r\n"
      "label_A = 1\r\n"
      "; a remark between keys\r\n"
      "label_B=2\r\n"
      "label_C =  3\r\n"
      "\r\n"
      "\r\n"
      "[Zeta]\r\n"
      "z=1";  // no line end at the very end
  ProfileFile file = ProfileFile::parse(original);
  file.writeString("srv_par", "LABEL_B", "20");     // in place, the key as the file spells it
  file.writeString("SRV_PAR", "label_C", "3");      // unchanged: the line stays as written
  file.writeString("SRV_PAR", "label_D", "4");      // after the section's last non-blank line
  file.writeString("BIG_PAR", "label_T", " text ");  // a new section at the end; blanks kept
  EXPECT_EQ(file.bytes(),
            "; exported by another tool\r\n"
            "\r\n"
            "[OTHER_TOOL]\r\n"
            "setting = keep me\r\n"
            "\r\n"
            "[SRV_PAR]\r\n"
            "label_A = 1\r\n"
            "; a remark between keys\r\n"
            "label_B=20\r\n"
            "label_C =  3\r\n"
            "label_D=4\r\n"
            "\r\n"
            "\r\n"
            "[Zeta]\r\n"
            "z=1\r\n"
            "[BIG_PAR]\r\n"
            "label_T=\" text \"\r\n");
  EXPECT_EQ(ProfileFile::parse(file.bytes()).value("BIG_PAR", "label_T"), QByteArray(" text "));
}

TEST(ProfileFile, LineEndsStayAsFound) {
  // A file with LF ends gets LF for what it gains; mixed ends stay per line.
  ProfileFile file = ProfileFile::parse("[S]\na=1\r\nb=2\n");
  file.writeString("S", "a", "10");
  file.writeString("S", "c", "3");
  EXPECT_EQ(file.bytes(), QByteArray("[S]\na=10\r\nb=2\nc=3\n"));

  // A new file: CR LF, sections and keys in the order written.
  ProfileFile created;
  created.writeString("SRV_PAR", "first", "1");
  created.writeString("SRV_PAR", "second", "2");
  created.writeString("BIG_PAR", "text", "t");
  EXPECT_EQ(created.bytes(), QByteArray("[SRV_PAR]\r\nfirst=1\r\nsecond=2\r\n[BIG_PAR]\r\ntext=t\r\n"));
}

TEST(ProfileFile, ValuesCannotBreakTheFile) {
  ProfileFile file;
  file.writeString("S", "k", "line one\r\n[Injected]\nx=1");
  file.writeString("S", "long", QByteArray(200, 'y'));
  file.writeString("S", "quotes", "\"as is\"");
  const ProfileFile reread = ProfileFile::parse(file.bytes());
  EXPECT_EQ(reread.value("S", "k"), QByteArray("line one  [Injected] x=1"));
  EXPECT_EQ(reread.value("Injected", "x"), std::nullopt);
  EXPECT_EQ(reread.value("S", "long"), QByteArray(119, 'y'));
  EXPECT_EQ(reread.value("S", "quotes"), QByteArray("\"as is\""));
}

TEST(ProfileFile, ValuesReadBackAsWritten) {
  const QByteArray values[] = {" lead", "trail\t", "\vvertical tab", "form feed\f", "\"quoted\"", "'x'", "\"", "a b"};
  for (const QByteArray& value : values) {
    ProfileFile file;
    file.writeString("S", "k", value);
    EXPECT_EQ(file.value("S", "k"), value) << value.toPercentEncoding().constData();
    EXPECT_EQ(ProfileFile::parse(file.bytes()).value("S", "k"), value) << value.toPercentEncoding().constData();
  }
}

TEST(ProfileFile, ByteOrderMarkIsKept) {
  ProfileFile file = ProfileFile::parse("\xEF\xBB\xBF[S]\nk=1\n");
  EXPECT_EQ(file.value("S", "k"), QByteArray("1"));
  file.writeString("S", "k", "2");
  EXPECT_EQ(file.bytes(), QByteArray("\xEF\xBB\xBF[S]\nk=2\n"));
}

TEST(ProfileFile, LoadAndSave) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("config.ini"));
  QString error;
  // A missing file reads as empty and is created on saving.
  ProfileFile file = ProfileFile::load(path, &error);
  EXPECT_TRUE(error.isEmpty());
  file.writeString("SRV_PAR", "k", "v");
  ASSERT_EQ(file.save(path), std::nullopt);
  EXPECT_EQ(ProfileFile::load(path).value("srv_par", "K"), QByteArray("v"));
  // Something that is there but cannot be read says so.
  ProfileFile::load(dir.path(), &error);
  EXPECT_FALSE(error.isEmpty());
}

// A write that cannot finish leaves the old file as it was and says why.
TEST(WholeFile, FailedWritesLeaveTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("config.ini"));
  const QByteArray old = "[SRV_PAR]\r\nold=1\r\n";
  ASSERT_EQ(writeWholeFile(path, old), std::nullopt);
  const QByteArray replacement(64 * 1024, 'n');

  // The disk is full after 40 bytes: a short content goes through the write buffer, a long
  // one straight to the file.
  for (const qsizetype size : {qsizetype{100}, replacement.size()}) {
    const test::FileSizeLimit limit(40);
    const std::optional<QString> error = writeWholeFile(path, replacement.left(size));
    ASSERT_TRUE(error.has_value()) << size;
    EXPECT_FALSE(error->isEmpty());
  }
  {
    const test::ReadOnlyFolder readOnly(dir.path());
    EXPECT_TRUE(writeWholeFile(path, replacement).has_value());
  }
  EXPECT_TRUE(writeWholeFile(dir.filePath(QStringLiteral("missing/config.ini")), replacement).has_value());

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), old);
  // No half-written temporary file stays behind either.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("config.ini")});

  ASSERT_EQ(writeWholeFile(path, replacement), std::nullopt);
  file.seek(0);
  EXPECT_EQ(QFile(path).size(), replacement.size());
}

}  // namespace
}  // namespace vkc
