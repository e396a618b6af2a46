// The monitor history's export writes every cell exactly as it was stored: the tool's own
// number texts in both decimal separators, texts around the size the export keeps in place,
// texts that are no numbers, over enough rows to take many pieces of the file. And a disk that
// fills half way is reported and leaves the old file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "monitor/history_csv.h"
#include "monitor/history_table.h"
#include "params/number_text.h"
#include "tests/files/write_failures.h"

namespace vkc {
namespace {

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Where two files first differ, by line, or nothing: a whole file of megabytes says little.
std::string firstDifference(const QByteArray& actual, const QByteArray& expected) {
  const QList<QByteArray> got = actual.split('\n');
  const QList<QByteArray> wanted = expected.split('\n');
  for (qsizetype line = 0; line < std::max(got.size(), wanted.size()); ++line) {
    const QByteArray a = line < got.size() ? got[line] : QByteArray("<none>");
    const QByteArray b = line < wanted.size() ? wanted[line] : QByteArray("<none>");
    if (a != b) return "line " + std::to_string(line + 1) + ": " + a.toStdString() + " instead of " + b.toStdString();
  }
  return {};
}

// The texts a cell may hold: the label tags the tool writes for awkward values (signs, zero and
// negative zero, the smallest and largest, rounding edges), and texts around the length the
// export keeps in place, packed (number symbols only) or not.
std::vector<QString> awkwardTexts(const NumberText& numbers) {
  std::vector<QString> texts;
  for (const float value : {0.0F, -0.0F, -1.5F, 0.0000005F, 9.9999995F, -9.9999995F, 0.1F, -273.15F, 25.125F,
                            1234567.0F, 12345678.0F, 2.5e-7F, std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max()}) {
    texts.push_back(numbers.generalFloat(value));
  }
  for (const double value : {0.0, -0.0, 0.0000005, 9.9999995, 0.1 + 0.2, -1e21, 123456789012345.0, 1e-300,
                             std::numeric_limits<double>::max()}) {
    texts.push_back(numbers.general(value));
  }
  for (const double value : {9.9999995, -0.0000005, 0.0000005, -0.0}) texts.push_back(numbers.fixed(value, 6));
  texts.push_back(numbers.integer(std::numeric_limits<std::int64_t>::min()));
  for (const int length : {15, 16, 17, 31, 32, 33, 40, 64}) {
    texts.push_back(QString(length, QLatin1Char('7')));
    texts.push_back(QString(length - 1, QLatin1Char('1')) + QLatin1Char(':'));  // not packable
  }
  texts.push_back(QStringLiteral("2026-03-05 14:07:09"));
  texts.push_back(QStringLiteral("\u22122,5E\u221207 \u00b0C"));
  texts.push_back(QString());
  return texts;
}

struct Layout {
  const char* locale;
  bool exportAll;
};

TEST(HistoryCsvBytes, EveryCellIsWrittenAsStoredInBothDecimalSeparatorsOverManyPieces) {
  const Layout layouts[] = {{"C", false}, {"C", true}, {"de_DE", false}, {"de_DE", true}};
  const QStringList columns = {"Time", "CH 1 Object Temperature", "_label_A", "CH 1 Sink Temperature", "_label_B",
                               "Error Number", "_label_C"};
  // Enough rows for several pieces of the file (a piece is about a mebibyte).
  constexpr int kRows = 30000;
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(std::string(layout.locale) + (layout.exportAll ? ", every value" : ", named columns"));
    const std::vector<QString> texts = awkwardTexts(NumberText(QLocale(QString::fromLatin1(layout.locale))));
    HistoryTable table(kRows);
    std::vector<bool> exported;
    QByteArray expected;
    for (const QString& column : columns) {
      exported.push_back(layout.exportAll || !column.startsWith(QLatin1Char('_')));
      table.addColumn(column);
    }
    const auto line = [&](const std::vector<QString>& cells) {
      for (std::size_t c = 0; c < cells.size(); ++c) {
        if (!exported[c]) continue;
        expected += cells[c].toUtf8();
        if (c + 1 < cells.size()) expected += ';';
      }
      expected += "\r\n";
    };
    line(std::vector<QString>(columns.begin(), columns.end()));
    for (int row = 0; row < kRows; ++row) {
      // Every column runs through the texts at its own pace, so cells change, stay and come back.
      std::vector<QString> cells(static_cast<std::size_t>(columns.size()));
      table.newRow();
      for (std::size_t c = 0; c < cells.size(); ++c) {
        const std::size_t pace = c + 1;
        cells[c] = texts[(static_cast<std::size_t>(row) / pace + c * 5) % texts.size()];
        table.setCell(static_cast<int>(c), cells[c]);
      }
      table.appendRow();
      line(cells);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Monitor History.csv"));
    ASSERT_TRUE(CSV_DataTableToCSVFile(table, path, layout.exportAll));
    const QByteArray written = readAll(path);
    EXPECT_GT(written.size(), 3 << 19);
    EXPECT_EQ(firstDifference(written, expected), "");
    EXPECT_EQ(written.size(), expected.size());
  }
}

TEST(HistoryCsvBytes, ADiskThatFillsHalfWayIsReportedAndTheOldFileStays) {
  HistoryTable table;
  for (int row = 0; row < 40000; ++row) {
    table.newRow();
    table.setCell(table.addColumn(QStringLiteral("Time")), QStringLiteral("2026-03-05 14:07:09"));
    for (int c = 0; c < 8; ++c) table.setCell(table.addColumn(QStringLiteral("V%1").arg(c)), QString::number(row * 8 + c));
    table.appendRow();
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Monitor History.csv"));
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old content");
  old.close();
  {
    // Full after a mebibyte and a half: a few pieces are written, the next one fails.
    const test::FileSizeLimit full(3 << 19);
    EXPECT_FALSE(CSV_DataTableToCSVFile(table, path, true));
  }
  EXPECT_EQ(readAll(path), QByteArray("old content"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Monitor History.csv")});
  // With room again the same export is whole.
  EXPECT_TRUE(CSV_DataTableToCSVFile(table, path, true));
  EXPECT_GT(readAll(path).size(), 3 << 19);
}

}  // namespace
}  // namespace vkc
