/*
 * Checks how NumberText writes numbers as text and reads them back under a given QLocale. Each
 * instance is built for one locale; numbers leave through its formatting calls and return through
 * its parsing calls, whose result tests false when a text is refused. Two cases repeat that round
 * trip over the whole list of locales Qt offers, and the translation cases carry a text from one
 * instance's form into another's. One case replaces QLocale's process-wide default and ends by
 * setting the C locale, so an instance built without a locale depends on when it is built.
 */
#include <gtest/gtest.h>

#include <QList>

#include <cstdint>
#include <string>

#include "params/number_text.h"

namespace vkc {
namespace {

// With decimals at 0 or more the text keeps exactly that many places, so 21.5 with 3 gives 21.500;
// the general form drops trailing zeros.
struct FormatCase {
  double value;
  int decimals;  // -1 general
  const char* english;
  const char* german;
};

// The general form keeps 15 significant digits and changes to an exponent for very small or large
// values: -0.0001 stays plain while 0.00001 becomes 1E-05. Fixed places carry into the whole part,
// so 1999.96 with one place gives 2000.0.
TEST(NumberText, FormatsGeneralAndFixedInTheUsersLocale) {
  const NumberText en(QLocale(QLocale::English, QLocale::UnitedStates));
  const NumberText de(QLocale(QLocale::German, QLocale::Germany));
  const FormatCase cases[] = {
      {25.0, -1, "25", "25"},
      {1.4000000000000001, -1, "1.4", "1,4"},  // 14 x 0.1: 15 digits hide the binary rest
      {0.00001, -1, "1E-05", "1E-05"},
      {1.5e20, -1, "1.5E+20", "1,5E+20"},
      {123456789012345678.0, -1, "1.23456789012346E+17", "1,23456789012346E+17"},
      {1234567.0, -1, "1234567", "1234567"},  // no group separator
      {-0.0001, -1, "-0.0001", "-0,0001"},
      {21.5, 3, "21.500", "21,500"},
      {2.675, 2, "2.67", "2,67"},  // 2.675 is stored as 2.67499999...
      {0.125, 2, "0.13", "0,13"},  // nearest; the exact half is the value's own
      {1999.96, 1, "2000.0", "2000,0"},
      {-3.0, 0, "-3", "-3"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(en.show(c.value, c.decimals), QString::fromLatin1(c.english)) << c.value;
    EXPECT_EQ(de.show(c.value, c.decimals), QString::fromLatin1(c.german)) << c.value;
  }
}

TEST(NumberText, TheExponentIsAnEWhateverTheLocaleWrites) {
  struct Case {
    QLocale locale;  // its own exponent sign is not "e"
    double value;
    const char* text;
  };
  const Case cases[] = {
      {QLocale(QLocale::Swedish, QLocale::Sweden), 1.5e20, "1,5E+20"},
      {QLocale(QLocale::Swedish, QLocale::Sweden), -2.5e-7, "\u22122,5E\u221207"},  // its own minus sign
      {QLocale(QLocale::Estonian, QLocale::Estonia), 1e-5, "1E\u221205"},
      {QLocale(QLocale::Ukrainian, QLocale::Ukraine), 1.5e20, "1,5E+20"},  // a Latin E, not a Cyrillic one
  };
  for (const Case& c : cases) {
    const NumberText numbers(c.locale);
    // The expected texts hold U+2212 minus signs, which take several bytes in UTF-8; fromLatin1
    // would turn each byte into a character of its own.
    EXPECT_EQ(numbers.general(c.value), QString::fromUtf8(c.text)) << c.locale.name().toStdString();
    EXPECT_EQ(numbers.toDouble(numbers.general(c.value)), c.value) << c.locale.name().toStdString();
    // Both sides are narrowed to float first, because a value such as 1.5e20 has a different
    // nearest float and double.
    EXPECT_EQ(numbers.toFloat(numbers.generalFloat(static_cast<float>(c.value))), static_cast<float>(c.value))
        << c.locale.name().toStdString();
  }
}

// 1234567.8f needs rounding to fit seven digits and gives 1234568, still plain. 12345678 has eight
// digits before the point, so it moves to the exponent form and loses its last digit:
// 1.234568E+07.
TEST(NumberText, FloatsUseSevenSignificantDigits) {
  const NumberText en(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(en.generalFloat(0.1f), QStringLiteral("0.1"));
  EXPECT_EQ(en.generalFloat(21.33f), QStringLiteral("21.33"));
  EXPECT_EQ(en.generalFloat(1234567.8f), QStringLiteral("1234568"));
  EXPECT_EQ(en.generalFloat(12345678.0f), QStringLiteral("1.234568E+07"));
  EXPECT_EQ(en.showFloat(21.33f, 3), QStringLiteral("21.330"));
}

TEST(NumberText, ParsesInTheUsersLocaleAndRejectsTheRest) {
  const NumberText de(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(de.toDouble(QStringLiteral("1,37")), 1.37);
  // Blanks around the number are dropped before it is read.
  EXPECT_EQ(de.toDouble(QStringLiteral(" -2,5 ")), -2.5);
  EXPECT_EQ(de.toDouble(QStringLiteral("1E-05")), 1e-5);
  // A "." is the German group separator: refused instead of read as 1234.
  EXPECT_FALSE(de.toDouble(QStringLiteral("1.234")));
  const NumberText en(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(en.toDouble(QStringLiteral("1.37")), 1.37);
  EXPECT_FALSE(en.toDouble(QStringLiteral("1,37")));
  // The words nan and inf are refused along with malformed texts, although common floating-point
  // parsers accept them, so a parsed value is a finite number.
  for (const char* bad : {"", "abc", "1.2.3", "nan", "inf", "12abc"}) {
    EXPECT_FALSE(en.toDouble(QString::fromLatin1(bad))) << bad;
  }
  EXPECT_FALSE(en.toFloat(QStringLiteral("1E+39")));  // beyond the float range
  // Just below the largest float, about 3.4028E+38, so the range check must not refuse it.
  EXPECT_EQ(en.toFloat(QStringLiteral("3.4E+38")), 3.4e38f);
  EXPECT_EQ(en.toUInt32(QStringLiteral("5")), 5U);
  EXPECT_FALSE(en.toUInt32(QStringLiteral("?")));
  // A negative text must fail and not wrap round to 4294967295.
  EXPECT_FALSE(en.toUInt32(QStringLiteral("-1")));
}

// Right-to-left locales write a direction mark before the sign; some locales read only an
// upper-case exponent. Every number the window shows must read back, and a typed "1e3" must
// count like "1E3", in every locale there is.
TEST(NumberText, EveryLocaleReadsBackWhatItWritesAndALowerCaseExponent) {
  const QList<QLocale> locales =
      QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
  // Without this an empty or tiny list would let the loop below pass having checked next to
  // nothing.
  ASSERT_GT(locales.size(), 100);
  for (const QLocale& locale : locales) {
    const NumberText numbers(locale);
    const std::string name = locale.name().toStdString();
    // Negative values bring out each locale's own minus sign and marks, and the last three values
    // bring out exponents of both signs. They have few digits, so comparing the re-read value for
    // equality is fair.
    for (double value : {-1.0, -2.5, -1.5e-7, -1.5e20, 1.5e20}) {
      EXPECT_EQ(numbers.toDouble(numbers.general(value)), value) << name << " " << value;
      EXPECT_EQ(numbers.toFloat(numbers.generalFloat(static_cast<float>(value))), static_cast<float>(value))
          << name << " " << value;
    }
    EXPECT_EQ(numbers.toDouble(numbers.fixed(-2.5, 2)), -2.5) << name;
    EXPECT_EQ(numbers.toInt32(numbers.integer(-1)), -1) << name;
    // The two ends of the 32-bit ranges. The LL suffix keeps the literals 64 bits wide, and
    // 4294967295 does not fit a signed 32-bit argument.
    EXPECT_EQ(numbers.toInt32(numbers.integer(-2147483648LL)), INT32_MIN) << name;
    EXPECT_EQ(numbers.toUInt32(numbers.integer(4294967295LL)), UINT32_MAX) << name;
    EXPECT_EQ(numbers.toDouble(QStringLiteral("1E3")), 1000.0) << name;
    EXPECT_EQ(numbers.toDouble(QStringLiteral("1e3")), 1000.0) << name;
    EXPECT_EQ(numbers.toDouble(QStringLiteral(" 1e3 ")), 1000.0) << name;
  }
}

TEST(NumberText, DirectionMarksAreIgnoredButNotOtherLetters) {
  const NumberText en(QLocale(QLocale::English, QLocale::UnitedStates));
  // U+200E, U+200F and U+061C are the left-to-right, right-to-left and Arabic letter marks; they
  // may stand before the sign or after the digits.
  EXPECT_EQ(en.toDouble(QString::fromUtf8("\u200e-2.5")), -2.5);
  EXPECT_EQ(en.toDouble(QString::fromUtf8("\u200f-2.5\u200f")), -2.5);
  EXPECT_EQ(en.toInt32(QString::fromUtf8("\u061c-7")), -7);
  // Once the mark is skipped no digits are left, and that is a refusal, not zero.
  EXPECT_FALSE(en.toDouble(QString::fromUtf8("\u200e")));
  EXPECT_FALSE(en.toDouble(QStringLiteral("1x3")));
  EXPECT_FALSE(en.toDouble(QStringLiteral("e3")));
  EXPECT_FALSE(en.toInt32(QStringLiteral("1e3")));  // whole numbers take no exponent
}

TEST(NumberText, InvariantUsesAPointWhateverTheLocale) {
  // Must come before NumberText() below, which takes the default locale at that time; invariant()
  // has to be unaffected by it.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const NumberText ini = NumberText::invariant();
  EXPECT_EQ(ini.general(1.5), QStringLiteral("1.5"));
  EXPECT_EQ(ini.toDouble(QStringLiteral("1.5")), 1.5);
  EXPECT_EQ(NumberText().general(1.5), QStringLiteral("1,5"));
  // The default is shared by the whole process. This sets the C locale, not whatever was the
  // default before; the EXPECT checks above do not leave the test early, so it is reached even
  // when they fail.
  QLocale::setDefault(QLocale::c());
}

// A remote client that asked for "." gets the window's numbers so, whatever the user's locale,
// and what it sends so reads as the window reads typed numbers: in every locale there is.
TEST(NumberText, EveryLocalesNumbersTranslateToThePointFormAndBack) {
  const NumberText point = NumberText::invariant();
  const QList<QLocale> locales =
      QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
  for (const QLocale& locale : locales) {
    const NumberText numbers(locale);
    const std::string name = locale.name().toStdString();
    for (double value : {-2.5, 24.99928, -1.5e-7, 1.5e20, 1234567.0}) {
      const QString shown = numbers.general(value);
      // The arguments are the text, the instance whose form it is in, and the instance whose form
      // is wanted.
      const QString sent = NumberText::translate(shown, numbers, point);
      EXPECT_EQ(point.toDouble(sent), value) << name << " " << shown.toStdString();
      // Reading back alone could hide leftovers, since the parser skips direction marks. Checking
      // each character proves that native digits, U+2212 and marks are gone from the sent text.
      for (const QChar c : sent) EXPECT_TRUE(QStringLiteral("0123456789.-+E").contains(c)) << name << " " << sent.toStdString();
      const QString typed = NumberText::translate(sent, point, numbers);
      EXPECT_EQ(numbers.toDouble(typed), value) << name << " " << typed.toStdString();
    }
    // Fixed places pass through translation unchanged, here three of them after the sign.
    EXPECT_EQ(NumberText::translate(numbers.fixed(-0.125, 3), numbers, point), QStringLiteral("-0.125")) << name;
  }
}

// A text is translated only if the source instance can read it as a number; otherwise it comes
// back character for character. So 5.13 stays, because the point is no decimal separator in
// German.
TEST(NumberText, TranslationLeavesTextsThatAreNoNumberAsTheyAre) {
  const NumberText de(QLocale(QLocale::German, QLocale::Germany));
  const NumberText point = NumberText::invariant();
  const struct {
    const char* text;
    const char* translated;
  } cases[] = {
      {"24,99928", "24.99928"}, {"1,5E-05", "1.5E-05"}, {"-7", "-7"},
      {"Static ON", "Static ON"},  // a selection's text
      {"5.13", "5.13"},            // no German number: a version text stays
      {"", ""},
      {"1.234,5", "1.234,5"},      // group separators are not read
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText::translate(QString::fromUtf8(c.text), de, point), QString::fromUtf8(c.translated)) << c.text;
  }
  EXPECT_EQ(NumberText::translate(QStringLiteral("1.5"), point, de), QStringLiteral("1,5"));
  EXPECT_EQ(NumberText::translate(QStringLiteral("1,5"), point, de), QStringLiteral("1,5")) << "no point number";
}

}  // namespace
}  // namespace vkc
