#pragma once
// Every number the user sees, types, exports or gets in a remote reply is written and read
// here, so the rules live in one place:
// - the user's locale (decimal separator) for the window, CSV files and remote replies,
//   "." always for INI files;
// - general format: at most 15 significant digits for a 64-bit value, 7 for a 32-bit float,
//   trailing zeros dropped, exponent form written as "1E-05" / "1.5E+20";
// - fixed format: exactly n decimals, the last one rounded to the nearest.
// Group separators are neither written nor accepted: in a locale with "," as decimal
// separator "1.234" would otherwise be read as 1234.

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

namespace vkc {

class NumberText {
 public:
  static constexpr int kDoubleDigits = 15;
  static constexpr int kFloatDigits = 7;

  // The user's locale: the system locale unless the program chose another with
  // QLocale::setDefault (tests do, to run under a "," decimal separator).
  NumberText();
  explicit NumberText(const QLocale& locale);
  // "." as decimal separator, whatever the user's locale (INI files).
  static NumberText invariant();

  const QLocale& locale() const { return locale_; }

  QString general(double value) const;
  QString generalFloat(float value) const;
  QString fixed(double value, int decimals) const;
  // `decimals` -1 means general format, as the binding table's decimals column says.
  QString show(double value, int decimals) const;
  QString showFloat(float value, int decimals) const;
  QString integer(std::int64_t value) const;
  // The C format "%E" (1.000000E+00) with "." whatever the locale: it shows raw device words
  // in lines that separate their fields with ", ".
  static QString formatE(double value);

  // A finite number, else nothing. Leading and trailing blanks and the direction marks of
  // right-to-left locales are allowed; the exponent may be "E" or "e".
  std::optional<double> toDouble(const QString& text) const;
  // A finite number within the range of a 32-bit float, else nothing.
  std::optional<float> toFloat(const QString& text) const;
  // Whole numbers only (no decimals, no exponent).
  std::optional<std::int32_t> toInt32(const QString& text) const;
  std::optional<std::uint32_t> toUInt32(const QString& text) const;

  // `text` as `to` writes numbers, when `from` reads it as one: the same digits and exponent,
  // with `to`'s digits, signs and decimal separator (a remote client that asked for "." gets the
  // window's numbers so, and sends its own so). Any other text comes back as it is.
  static QString translate(const QString& text, const NumberText& from, const NumberText& to);

 private:
  QLocale locale_;
};

}  // namespace vkc
