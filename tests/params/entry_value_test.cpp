// Typed decimals divided by a row's scale: the settings dump and the validation cut toward
// zero, writing rounds halves to even, and both act on the decimal the user typed, not on the
// binary quotient (0.3 / 0.1 = 2.9999999999999996 must not dump as 2).

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>

#include "params/binding_table.h"
#include "params/entry_value.h"
#include "params/number_text.h"

namespace vkc {
namespace {

const sParLimits kWide{kParTypeInteger, static_cast<std::uint32_t>(-2000000), 2000000};

struct Converted {
  std::int32_t written;
  std::int32_t dumped;
  std::int32_t validated;
};

Converted convert(const QString& entry, double factor, const NumberText& numbers) {
  const auto written = entryValue(entry, kWide, factor, IntegerRounding::NearestEven, numbers);
  const auto dumped = entryValue(entry, kWide, factor, IntegerRounding::TowardZero, numbers);
  const auto validated = integerEntry(entry, factor, IntegerRounding::TowardZero, numbers);
  if (!written || !dumped || !validated) return {-1, -1, -1};
  return {written->intValue, dumped->intValue, validated.value()};
}

// Every step an entry box with a scale can show (the watchdog's 0.1 s, the versions' 0.01)
// over a span of ten units, in both signs, as the box shows them with the scale's decimals.
TEST(EntryValue, EveryDecimalStepOfAScaledRowIsExact) {
  const NumberText numbers(QLocale::c());
  int scaledRows = 0;
  for (const BindingRow& row : BindingTable::builtIn().rows()) {
    if (row.kind != RowKind::Numeric || !row.hasInput() || row.factor == 1.0) continue;
    ++scaledRows;
    const int decimals = static_cast<int>(std::lround(-std::log10(row.factor)));
    const int steps = static_cast<int>(std::lround(10.0 / row.factor));
    int wrong = 0;
    for (int step = -steps; step <= steps; ++step) {
      const QString entry = QString::number(step * row.factor, 'f', decimals);
      const Converted got = convert(entry, row.factor, numbers);
      if (got.written != step || got.dumped != step || got.validated != step) {
        ADD_FAILURE() << row.label.toStdString() << " entry " << entry.toStdString() << " written "
                      << got.written << " dumped " << got.dumped << " validated " << got.validated;
        if (++wrong == 5) break;
      }
    }
  }
  EXPECT_EQ(scaledRows, 3);  // the watchdog time and the two versions of the maker page
}

TEST(EntryValue, FractionsBelowAStepAreStillCutAndHalvesGoToEven) {
  const NumberText numbers(QLocale::c());
  struct Case {
    const char* entry;
    double factor;
    std::int32_t written;
    std::int32_t dumped;
  };
  const Case cases[] = {
      {"5.10", 0.01, 510, 510},   {"0.3", 0.1, 3, 3},       {"9.9", 0.1, 99, 99},   {"1.37", 0.1, 14, 13},
      {"0.25", 0.1, 2, 2},        {"0.35", 0.1, 4, 3},      {"-0.35", 0.1, -4, -3}, {"2.9999", 1, 3, 2},
      {"2.5000001", 1, 3, 2},     {"4.51", 0.01, 451, 451}, {"1e-9", 1, 0, 0},      {"0", 0.1, 0, 0},
  };
  for (const Case& c : cases) {
    const Converted got = convert(QString::fromLatin1(c.entry), c.factor, numbers);
    EXPECT_EQ(got.written, c.written) << c.entry << " / " << c.factor;
    EXPECT_EQ(got.dumped, c.dumped) << c.entry << " / " << c.factor;
    EXPECT_EQ(got.validated, c.dumped) << c.entry << " / " << c.factor;
  }
}

}  // namespace
}  // namespace vkc
