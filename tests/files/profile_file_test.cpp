// The profile-file layer: what it reads, how a write changes a file (and what it leaves as it
// was), and that a file is replaced only by a complete new version.

#include "files/profile_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include <sys/stat.h>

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

// The file is held as its bytes with changes beside them: every change must come out at its
// place, the lines around it untouched.
TEST(ProfileFile, ChangesComeOutWhereTheyBelong) {
  struct Write {
    QByteArray section, key, value;
  };
  const struct {
    const char* name;
    QByteArray original;
    std::vector<Write> writes;
    QByteArray expected;
  } cases[] = {
      {"last line without end rewritten, then a section added", "[S]\na=1",
       {{"S", "a", "2"}, {"T", "b", "3"}}, "[S]\na=2\n[T]\nb=3\n"},
      {"keys added before trailing blanks, the added key rewritten", "[S]\na=1\n\n  \n[U]\nu=1\n",
       {{"S", "b", "2"}, {"S", "c", "3"}, {"s", "B", "4"}}, "[S]\na=1\nb=4\nc=3\n\n  \n[U]\nu=1\n"},
      {"a repeated section: writes go to the first", "[S]\na=1\n[S]\na=2\n",
       {{"S", "a", "9"}, {"S", "n", "1"}}, "[S]\na=9\nn=1\n[S]\na=2\n"},
      {"created sections in the order made, keys added to the first later", "x=1",
       {{"A", "a", "1"}, {"B", "b", "2"}, {"A", "c", "3"}}, "x=1\r\n[A]\r\na=1\r\nc=3\r\n[B]\r\nb=2\r\n"},
      {"last section gains a key after an unended blank line", "[S]\r\na=1\r\n  ",
       {{"S", "b", "2"}, {"T", "t", "1"}}, "[S]\r\na=1\r\nb=2\r\n  \r\n[T]\r\nt=1\r\n"},
  };
  for (const auto& c : cases) {
    ProfileFile file = ProfileFile::parse(c.original);
    for (const Write& w : c.writes) file.writeString(w.section, w.key, w.value);
    EXPECT_EQ(file.bytes(), c.expected) << c.name;
  }
}

// A key far down a large file is found and changed in place; the million lines of another
// section before it come back unchanged.
TEST(ProfileFile, KeyAfterAMillionLinesIsUpdatedInPlace) {
  QByteArray original = "[Other]\n";
  for (int i = 0; i < 1000000; ++i) original += "a=\n";
  original += "[SRV_PAR]\nlabel_X=1\n[Z]\nz=1\n";
  ProfileFile file = ProfileFile::parse(original);
  EXPECT_EQ(file.value("srv_par", "LABEL_X"), QByteArray("1"));
  file.writeString("SRV_PAR", "label_X", "2");
  QByteArray expected = original;
  expected.replace("label_X=1", "label_X=2");
  EXPECT_EQ(file.bytes(), expected);
  EXPECT_EQ(file.keys("Other").size(), 1000000);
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

// UTF-8 is recognised only where it is valid; anything else is 8-bit text. A plain ASCII file
// (nothing to tell) and a new file are 8-bit, as the classic profile functions write.
TEST(ProfileFile, EncodingIsWhatTheBytesProve) {
  struct Case {
    QByteArray bytes;
    TextEncoding encoding;
    const char* value;  // of S/k, decoded
  };
  const Case cases[] = {
      {"[S]\nk=caf\xC3\xA9\n", TextEncoding::Utf8, "café"},
      {"\xEF\xBB\xBF[S]\nk=cafe\n", TextEncoding::Utf8, "cafe"},
      {"[S]\nk=caf\xE9\n", TextEncoding::Latin1, "café"},
      {"[S]\nk=\xC3\xA9t\xE9\n", TextEncoding::Latin1, "Ã©té"},  // mixed: not UTF-8
      {"[S]\nk=\xC0\xAF\n", TextEncoding::Latin1, "À¯"},           // an overlong form is no UTF-8
      {"[S]\nk=\xED\xA0\x80\n", TextEncoding::Latin1, "í\u00A0\u0080"},  // nor is a surrogate
      {"[S]\nk=cafe\n", TextEncoding::Latin1, "cafe"},
      {"", TextEncoding::Latin1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.toHex().toStdString());
    const ProfileFile file = ProfileFile::parse(c.bytes);
    EXPECT_EQ(file.encoding(), c.encoding);
    const std::optional<QByteArray> value = file.value("S", "k");
    ASSERT_EQ(value.has_value(), c.value != nullptr);
    if (value) {
      EXPECT_EQ(file.decode(*value), QString::fromUtf8(c.value));
    }
  }
  EXPECT_EQ(ProfileFile().encoding(), TextEncoding::Latin1);
}

TEST(ProfileFile, WritesInTheFilesEncodingAndCutsWholeCharacters) {
  ProfileFile utf8 = ProfileFile::parse("[S]\r\nk=caf\xC3\xA9\r\n");
  const QString degrees = QStringLiteral("25°C €");
  utf8.writeString("S", "t", *utf8.encode(degrees));
  EXPECT_EQ(utf8.bytes(), QByteArray("[S]\r\nk=caf\xC3\xA9\r\nt=25\xC2\xB0" "C \xE2\x82\xAC\r\n"));
  // 119 characters, not 119 bytes, and never half of one.
  utf8.writeString("S", "long", *utf8.encode(QString(200, QChar(0xE9))));
  EXPECT_EQ(utf8.decode(*utf8.value("S", "long")), QString(119, QChar(0xE9)));

  ProfileFile latin1 = ProfileFile::parse("[S]\nk=caf\xE9\n");
  EXPECT_EQ(latin1.encode(QStringLiteral("25°C")), QByteArray("25\xB0" "C"));
  EXPECT_EQ(latin1.encode(degrees), std::nullopt);  // no "?" in place of the euro sign
}

TEST(ProfileFile, Utf16IsRefused) {
  const QString text = QStringLiteral("[S]\r\nk=v\r\n");
  const QByteArray littleEndian(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  for (const QByteArray& bytes : {QByteArray("\xFF\xFE") + littleEndian, littleEndian, QByteArray("\xFE\xFF\x00[")}) {
    EXPECT_TRUE(ProfileFile::refusal(bytes).has_value()) << bytes.left(8).toHex().toStdString();
  }
  for (const QByteArray& bytes : {QByteArray("[S]\r\nk=v\r\n"), QByteArray("\xEF\xBB\xBF[S]\nk=\xC3\xA9\n"),
                                  QByteArray("[S]\nk=a\0b\n", 10), QByteArray()}) {
    EXPECT_FALSE(ProfileFile::refusal(bytes).has_value()) << bytes.toHex().toStdString();
  }

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("utf16.ini"));
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QByteArray("\xFF\xFE") + littleEndian);
  out.close();
  QString error;
  const ProfileFile file = ProfileFile::load(path, &error);
  EXPECT_EQ(error, QStringLiteral("the file is UTF-16 text; save it as UTF-8 or 8-bit (Latin-1) text"));
  EXPECT_TRUE(file.keys("S").isEmpty());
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
    // The reason is the system's, as a person can act on it ("File too large" here, "No space
    // left on device" on a full disk), never Qt's "Unknown error".
    EXPECT_EQ(*error, QStringLiteral("File too large")) << size;
  }
  {
    const test::ReadOnlyFolder readOnly(dir.path());
    EXPECT_TRUE(writeWholeFile(path, replacement).has_value());
  }
  EXPECT_TRUE(writeWholeFile(dir.filePath(QStringLiteral("missing/config.ini")), replacement).has_value());
  // A FIFO where the file should be is not replaced, and the reason names it.
  QTemporaryDir other;
  const QString fifo = other.filePath(QStringLiteral("fifo.ini"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_EQ(writeWholeFile(fifo, replacement), QStringLiteral("the path names a FIFO, not a regular file"));
  EXPECT_EQ(QDir(other.path()).entryList(QDir::System | QDir::Files), QStringList{QStringLiteral("fifo.ini")});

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
