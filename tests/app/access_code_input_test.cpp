// The new access code given on the command line's input: only codes that can be typed into the
// login box again are taken.

#include <gtest/gtest.h>

#include <QBuffer>

#include <string>

#include "app/access_code.h"

namespace vkc {
namespace {

NewAccessCode read(const QByteArray& bytes) {
  QByteArray data = bytes;
  QBuffer input(&data);
  input.open(QIODevice::ReadOnly);
  return readNewAccessCode(input);
}

// Characters beyond the first plane (four bytes in UTF-8) count once, though Qt keeps each as
// two units.
QString keys(int count) {
  QString text;
  for (int i = 0; i < count; ++i) text += QString::fromUtf8("\U0001F511");
  return text;
}

TEST(NewAccessCode, TakesOneLineOfTypeableText) {
  struct Case {
    QByteArray input;
    QString code;
  };
  const QString sixtyFour = keys(AccessCode::kMaxLength);
  const Case cases[] = {
      {"n3w-code\n", QStringLiteral("n3w-code")},
      {"  two words \r\n", QStringLiteral("two words")},
      {"first\nsecond\n", QStringLiteral("first")},
      {"no line end", QStringLiteral("no line end")},
      {"K\xC3\xA4lte \xE2\x84\x83 \xF0\x9F\x94\x91\n", QString::fromUtf8("K\u00e4lte \u2103 \U0001F511")},
      {sixtyFour.toUtf8() + '\n', sixtyFour},
  };
  for (const Case& c : cases) {
    const NewAccessCode entry = read(c.input);
    EXPECT_EQ(entry.code, c.code) << c.input.toStdString();
    EXPECT_TRUE(entry.error.isEmpty()) << entry.error.toStdString();
  }
}

TEST(NewAccessCode, RefusesWhatCouldNeverBeTypedBack) {
  struct Case {
    QByteArray input;
    const char* reason;
  };
  const Case cases[] = {
      {QByteArray(100000, 'x') + '\n', "longer than 64 characters"},
      {QByteArray(AccessCode::kMaxLength + 1, 'x') + '\n', "longer than 64 characters"},
      {keys(AccessCode::kMaxLength + 1).toUtf8(), "longer than 64 characters"},
      {"caf\xE9\n", "not valid UTF-8"},                // Latin-1, not UTF-8
      {"abc\xE2\x82", "not valid UTF-8"},              // cut inside a character at the end
      {"\xC0\xAF\n", "not valid UTF-8"},               // an overlong form
      {"\xEF\xBF\xBD\n", nullptr},                     // a replacement character sent as such is text
      {"", "No access code given"},
      {"   \n", "No access code given"},
      {"tab\there\n", "control character"},
      {"esc\x1B[0m\n", "control character"},
  };
  for (const Case& c : cases) {
    const NewAccessCode entry = read(c.input);
    if (!c.reason) {
      EXPECT_TRUE(entry.error.isEmpty()) << entry.error.toStdString();
      continue;
    }
    EXPECT_TRUE(entry.code.isEmpty()) << c.input.left(40).toStdString();
    EXPECT_TRUE(entry.error.contains(QLatin1String(c.reason))) << entry.error.toStdString();
    EXPECT_TRUE(entry.error.endsWith(QLatin1String("the stored access code is kept."))) << entry.error.toStdString();
  }
}

TEST(NewAccessCode, ReadsNoMoreThanATooLongCodeNeeds) {
  QByteArray data = QByteArray(100000, 'x') + "\nnext\n";
  QBuffer input(&data);
  input.open(QIODevice::ReadOnly);
  EXPECT_FALSE(readNewAccessCode(input).error.isEmpty());
  EXPECT_LT(input.pos(), 1000);
}

}  // namespace
}  // namespace vkc
