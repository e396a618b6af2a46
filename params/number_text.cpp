#include "params/number_text.h"

#include <cfloat>
#include <cmath>

#include <QStringList>

namespace vkc {
namespace {

QLocale withNumberOptions(QLocale locale) {
  locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
  return locale;
}

// Some locales write the exponent as "×10^" (Swedish, for one), "·10^" or in their own script,
// and then cannot read it back. The exponent is always "E": the locale still gives the
// decimal separator, the signs and the digits, and reads the "E" form back.
QString withExponentE(QString text, const QLocale& locale) {
  const QString exponential = locale.exponential();
  if (exponential.compare(QLatin1String("e"), Qt::CaseInsensitive) != 0) {
    text.replace(exponential, QStringLiteral("E"), Qt::CaseInsensitive);
  }
  return text;
}

// What the reader gets of a typed or shown number. Right-to-left locales (Arabic, Hebrew,
// Persian ...) write a direction mark before the sign, which only steers the display and which
// the locale's own reader refuses.
QString readable(const QString& text) {
  QString cleaned = text.trimmed();
  cleaned.remove(QChar(0x200E)).remove(QChar(0x200F)).remove(QChar(0x061C));
  return cleaned;
}

// The texts that make up a number in `locale`: its ten digits, then decimal separator, minus and
// plus signs and exponent. Some of them take two UTF-16 units (digits of a few scripts).
QStringList numberSymbols(const QLocale& locale) {
  QStringList symbols;
  const QString zero = locale.zeroDigit();
  const char32_t zeroCode = QStringView(zero).toUcs4().value(0, U'0');
  for (char32_t digit = 0; digit < 10; ++digit) {
    const char32_t code = zeroCode + digit;
    symbols.append(QString::fromUcs4(&code, 1));
  }
  // Signs as the reader sees them, without the direction marks of right-to-left locales.
  symbols << readable(locale.decimalPoint()) << readable(locale.negativeSign()) << readable(locale.positiveSign())
          << QStringLiteral("E");
  return symbols;
}

}  // namespace

QString NumberText::translate(const QString& text, const NumberText& from, const NumberText& to) {
  if (!from.toDouble(text)) return text;
  const QStringList fromSymbols = numberSymbols(from.locale_);
  const QStringList toSymbols = numberSymbols(to.locale_);
  const QString source = readable(text).replace(QLatin1Char('e'), QLatin1Char('E'));
  QString translated;
  for (qsizetype i = 0; i < source.size();) {
    qsizetype matched = -1;
    for (qsizetype s = 0; s < fromSymbols.size(); ++s) {
      const QString& symbol = fromSymbols[s];
      if (!symbol.isEmpty() && QStringView(source).sliced(i).startsWith(symbol) &&
          (matched < 0 || symbol.size() > fromSymbols[matched].size())) {
        matched = s;
      }
    }
    if (matched < 0) {
      translated += source[i++];  // a sign the locale writes with marks of its own
      continue;
    }
    translated += toSymbols[matched];
    i += fromSymbols[matched].size();
  }
  return to.toDouble(translated) ? translated : text;
}

NumberText::NumberText() : NumberText(QLocale()) {}

NumberText::NumberText(const QLocale& locale) : locale_(withNumberOptions(locale)) {}

NumberText NumberText::invariant() { return NumberText(QLocale::c()); }

QString NumberText::general(double value) const {
  return withExponentE(locale_.toString(value, 'G', kDoubleDigits), locale_);
}

QString NumberText::generalFloat(float value) const {
  return withExponentE(locale_.toString(static_cast<double>(value), 'G', kFloatDigits), locale_);
}

QString NumberText::fixed(double value, int decimals) const { return locale_.toString(value, 'f', decimals); }

QString NumberText::show(double value, int decimals) const {
  return decimals < 0 ? general(value) : fixed(value, decimals);
}

QString NumberText::showFloat(float value, int decimals) const {
  return decimals < 0 ? generalFloat(value) : fixed(static_cast<double>(value), decimals);
}

QString NumberText::integer(std::int64_t value) const { return locale_.toString(static_cast<qlonglong>(value)); }

QString NumberText::formatE(double value) { return QString::asprintf("%E", value); }

std::optional<double> NumberText::toDouble(const QString& text) const {
  bool ok = false;
  // A typed "e" counts like the "E" this module writes: some locales (Estonian, Lithuanian,
  // ...) read only the latter.
  const double value = locale_.toDouble(readable(text).replace(QLatin1Char('e'), QLatin1Char('E')), &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<float> NumberText::toFloat(const QString& text) const {
  const std::optional<double> value = toDouble(text);
  if (!value || std::fabs(*value) > static_cast<double>(FLT_MAX)) return std::nullopt;
  return static_cast<float>(*value);
}

std::optional<std::int32_t> NumberText::toInt32(const QString& text) const {
  bool ok = false;
  const int value = locale_.toInt(readable(text), &ok);
  if (!ok) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> NumberText::toUInt32(const QString& text) const {
  bool ok = false;
  const uint value = locale_.toUInt(readable(text), &ok);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace vkc
