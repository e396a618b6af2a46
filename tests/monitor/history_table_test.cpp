// The monitor history's table and its export: every text comes back exactly as stored, the
// bound drops the oldest rows, and the file follows the ";" and line-end rules or is not
// written at all.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

#include <sys/stat.h>

#include "monitor/history_csv.h"
#include "monitor/history_table.h"

namespace vkc {
namespace {

using Rows = std::vector<std::vector<QString>>;

QString textOf(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

Rows rowsOf(const HistoryTable& table) {
  Rows rows;
  table.forEachRow([&rows](const CellTexts& cells) {
    std::vector<QString> row;
    for (std::size_t column = 0; column < cells.size(); ++column) row.push_back(textOf(cells[column]));
    rows.push_back(row);
  });
  return rows;
}

void appendRow(HistoryTable& table, const std::vector<std::pair<QString, QString>>& cells) {
  table.newRow();
  for (const auto& [column, text] : cells) table.setCell(table.addColumn(column), text);
  table.appendRow();
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST(HistoryTable, EveryTextComesBackAsStoredAndLateColumnsAreEmptyInEarlierRows) {
  HistoryTable table;
  // Texts of every shape a cell can hold: numbers in "." and "," locales, exponents, signs,
  // locale minus signs and digits outside the packed alphabet, an odd and an even length.
  const std::vector<QString> texts = {QStringLiteral("25.123"), QStringLiteral("-0,5"),  QStringLiteral("1E-05"),
                                      QStringLiteral("+7"),     QStringLiteral(""),      QStringLiteral("\u22122,5E\u221207"),
                                      QStringLiteral("٣٫١٤"),   QStringLiteral("12345678901234")};
  for (const QString& text : texts) appendRow(table, {{"Time", "t"}, {"A", text}, {"B", "1"}});
  appendRow(table, {{"Time", "t"}, {"A", "2"}, {"C", "9"}});  // B not set: empty, not the last value
  appendRow(table, {{"Time", "t"}, {"A", "2"}, {"B", "1"}, {"C", "9"}});

  const Rows rows = rowsOf(table);
  ASSERT_EQ(rows.size(), texts.size() + 2);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(rows[i], (std::vector<QString>{"t", texts[i], "1", ""})) << i;
  }
  EXPECT_EQ(rows[texts.size()], (std::vector<QString>{"t", "2", "", "9"}));
  EXPECT_EQ(rows[texts.size() + 1], (std::vector<QString>{"t", "2", "1", "9"}));
  EXPECT_EQ(table.columns(), (QStringList{"Time", "A", "B", "C"}));
}

TEST(HistoryTable, TheBoundDropsTheOldestRowsAndTheRestKeepTheirCells) {
  HistoryTable table(3);
  // Cells that change in some rows only: the first row kept must still show the unchanged ones.
  appendRow(table, {{"Time", "1"}, {"A", "10"}, {"B", "20"}});
  appendRow(table, {{"Time", "2"}, {"A", "10"}, {"B", "21"}});
  appendRow(table, {{"Time", "3"}, {"A", "11"}, {"B", "21"}});
  appendRow(table, {{"Time", "4"}, {"A", "11"}, {"B", ""}});
  appendRow(table, {{"Time", "5"}, {"A", "11"}, {"B", "22"}});
  EXPECT_EQ(table.rowCount(), 3U);
  EXPECT_EQ(rowsOf(table), (Rows{{"3", "11", "21"}, {"4", "11", ""}, {"5", "11", "22"}}));

  table.setMaxRows(1);
  EXPECT_EQ(rowsOf(table), (Rows{{"5", "11", "22"}}));
  table.setMaxRows(0);  // at least one row is kept
  EXPECT_EQ(table.maxRows(), 1U);

  table.clear();
  EXPECT_EQ(table.rowCount(), 0U);
  EXPECT_EQ(table.columns(), (QStringList{"Time", "A", "B"}));
  appendRow(table, {{"Time", "6"}, {"A", "11"}});  // after a clear nothing is taken from before
  EXPECT_EQ(rowsOf(table), (Rows{{"6", "11", ""}}));
}

// A text is stored as what it keeps of the column's text in the row before and the rest: each
// sequence below has texts that keep all, some, none or more than a packed cell can count of
// the one before, that grow and shrink, in both the packed and the raw form. Every text must
// come back after appending, after the oldest rows were dropped (the new first row keeps
// nothing of a row before) and through a reader of that one column.
TEST(HistoryTable, TextsThatKeepPartOfTheTextBeforeComeBackExactlyAlsoPastTheBoundAndThroughAReader) {
  struct Case {
    const char* what;
    std::vector<QString> texts;
  };
  const std::vector<Case> cases = {
      {"last digits move", {"25.1234", "25.1229", "25.1301", "25.1301", "24.9", "25.1229"}},
      {"longer than a packed count", {"1234567890.123456", "1234567890.123457", "1234567890.12345", "1234567890.1234567"}},
      {"a prefix of the one before and back", {"25.123", "25.12", "25", "", "25", "25.123"}},
      {"the seconds of the time (raw)",
       {"2027-01-04 13:52:09", "2027-01-04 13:52:10", "2027-01-04 13:53:00", "2027-01-05 00:00:00", "x"}},
      {"raw and packed in turn", {"Typ Err", "Typ 1", "12.5", "12.5E+05", "12,5 °C", "12,5"}},
      {"longer than a slot and back",
       {QString(40, '7'), QString(39, '7') + "8", QString(33, '7'), QString(31, '7'), QString(64, '7') + ".5",
        QString(12, '7'), QString(36, 'x'), QString(35, 'x') + "y", QString(30, 'x')}},
  };
  for (const Case& c : cases) {
    HistoryTable table(c.texts.size());
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      appendRow(table, {{"Time", QString::number(i)}, {"A", c.texts[i]}, {"B", i % 2 ? "1" : "2"}});
    }
    Rows expected;
    for (std::size_t i = 0; i < c.texts.size(); ++i) expected.push_back({QString::number(i), c.texts[i], i % 2 ? "1" : "2"});
    EXPECT_EQ(rowsOf(table), expected) << c.what;

    // Two more rows drop the two oldest; the rows after the new first one still decode.
    for (std::size_t i = 0; i < 2; ++i) {
      const std::size_t n = c.texts.size() + i;
      appendRow(table, {{"Time", QString::number(n)}, {"A", c.texts[i]}, {"B", "1"}});
      expected.push_back({QString::number(n), c.texts[i], "1"});
    }
    expected.erase(expected.begin(), expected.begin() + 2);
    EXPECT_EQ(rowsOf(table), expected) << c.what;

    HistoryTable::Reader reader(table);
    reader.onlyColumns({1});
    for (std::size_t i = 0; !reader.atEnd(); ++i) {
      const CellTexts& cells = reader.nextRow();
      EXPECT_EQ(textOf(cells[1]), expected[i][1]) << c.what << ", row " << i;
      EXPECT_TRUE(cells[0].empty() && cells[2].empty()) << c.what;
    }
  }
}

// Rows lie one after another in blocks that go when their last row has gone: many rows (and
// one far longer than a block) across many blocks, under a bound, must read back as stored,
// and the table must hold no more bytes after ten times its bound of rows than after two.
TEST(HistoryTable, RowsAcrossManyBlocksReadBackAndTheBytesHeldStopGrowingAtTheBound) {
  constexpr std::size_t kBound = 1000;
  HistoryTable table(kBound);
  const auto rowText = [](std::size_t i, int column) { return QString::number(i * 7919 % 100003 + column * 0.25); };
  const QString longText = QString(200 * 1024, QLatin1Char('x'));
  std::size_t bytesAtTwice = 0;
  for (std::size_t i = 0; i < 10 * kBound; ++i) {
    table.newRow();
    table.setCell(table.addColumn(QStringLiteral("Time")), QString::number(i));
    for (int column = 0; column < 8; ++column) {
      table.setCell(table.addColumn(QStringLiteral("C%1").arg(column)), rowText(i, column));
    }
    table.setCell(table.addColumn(QStringLiteral("Long")), i == 2 * kBound - 10 ? longText : QString());
    table.appendRow();
    if (i == 2 * kBound - 1) {
      const Rows rows = rowsOf(table);
      ASSERT_EQ(rows.size(), kBound);
      for (std::size_t r = 0; r < kBound; ++r) {
        const std::size_t n = kBound + r;
        EXPECT_EQ(rows[r][0], QString::number(n));
        EXPECT_EQ(rows[r][5], rowText(n, 4)) << "row " << n;
        EXPECT_EQ(rows[r][9], n == 2 * kBound - 10 ? longText : QString()) << "row " << n;
      }
      bytesAtTwice = table.packedBytes();
    }
  }
  const Rows rows = rowsOf(table);
  ASSERT_EQ(rows.size(), kBound);
  for (std::size_t r = 0; r < kBound; ++r) EXPECT_EQ(rows[r][8], rowText(9 * kBound + r, 7)) << "row " << r;
  // The long text's block is gone too; what is left is the rows of the bound.
  EXPECT_LT(table.packedBytes(), bytesAtTwice);
  EXPECT_LT(table.packedBytes(), kBound * 100);
}

struct ExportCase {
  bool exportAll;
  const char* content;
};

TEST(HistoryTable, AReaderGivesTheRowsOfItsStartWhileTheTableGoesOnAndKeepsThemPastTheBound) {
  HistoryTable table(3);
  for (int i = 0; i < 3; ++i) appendRow(table, {{"Time", QString::number(i)}, {"A", i == 1 ? "x" : "1"}});
  const Rows before = rowsOf(table);
  {
    HistoryTable::Reader reader(table);
    ASSERT_EQ(reader.rowCount(), 3U);
    Rows read;
    for (int i = 3; !reader.atEnd(); ++i) {
      const CellTexts& cells = reader.nextRow();
      read.push_back({textOf(cells[0]), textOf(cells[1])});
      // Logged between the pieces: past the bound, and no row the reader still needs is dropped.
      appendRow(table, {{"Time", QString::number(i)}, {"A", "2"}, {"B", "late"}});
      EXPECT_FALSE(table.clear());
    }
    EXPECT_EQ(read, before);
    EXPECT_EQ(table.rowCount(), 6U);
  }
  // The last reader gone, the oldest rows go, and what stays reads as it was stored.
  const Rows after = rowsOf(table);
  ASSERT_EQ(after.size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(after[i], (std::vector<QString>{QString::number(i + 3), "2", "late"}));
  EXPECT_TRUE(table.clear());
  EXPECT_EQ(table.rowCount(), 0U);
}

TEST(HistoryCsv, NamedColumnsEndEveryLineWithASemicolonAllColumnsEndWithout) {
  HistoryTable table;
  appendRow(table, {{"Time", "2026-03-05 14:07:09"}, {"CH 1 Object Temperature", "25,5"}, {"_label_X", "7"}});
  appendRow(table, {{"Time", "2026-03-05 14:07:10"}, {"CH 1 Object Temperature", ""}, {"_label_X", "8"}});
  const ExportCase cases[] = {
      {false,
       "Time;CH 1 Object Temperature;\r\n2026-03-05 14:07:09;25,5;\r\n2026-03-05 14:07:10;;\r\n"},
      {true,
       "Time;CH 1 Object Temperature;_label_X\r\n2026-03-05 14:07:09;25,5;7\r\n2026-03-05 14:07:10;;8\r\n"},
  };
  QTemporaryDir dir;
  for (const ExportCase& c : cases) {
    const QString path = dir.filePath(QStringLiteral("Monitor History.csv"));
    ASSERT_TRUE(CSV_DataTableToCSVFile(table, path, c.exportAll));
    EXPECT_EQ(readAll(path), QByteArray(c.content)) << c.exportAll;  // replaced, no byte-order mark
  }
}

TEST(HistoryCsv, AFileThatCannotBeWrittenIsReportedAndLeftAsItWas) {
  HistoryTable table;
  appendRow(table, {{"Time", "t"}});
  QTemporaryDir dir;
  EXPECT_FALSE(CSV_DataTableToCSVFile(table, dir.filePath(QStringLiteral("missing/folder/x.csv")), false));
  EXPECT_FALSE(CSV_DataTableToCSVFile(table, dir.path(), false));  // a folder
  // A FIFO or a device is not replaced by the export.
  const QString fifo = dir.filePath(QStringLiteral("fifo.csv"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_FALSE(CSV_DataTableToCSVFile(table, fifo, false));
  EXPECT_FALSE(QFileInfo(fifo).isFile());
  const QString device = dir.filePath(QStringLiteral("device.csv"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));
  EXPECT_FALSE(CSV_DataTableToCSVFile(table, device, false));
  EXPECT_TRUE(QFileInfo(device).isSymLink());

  // A read-only folder: the old file stays whole.
  const QString folder = dir.filePath(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + QStringLiteral("/old.csv");
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old content");
  old.close();
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  if (QFileInfo(folder).isWritable()) GTEST_SKIP() << "running with rights that ignore folder permissions";
  EXPECT_FALSE(CSV_DataTableToCSVFile(table, path, false));
  EXPECT_EQ(readAll(path), QByteArray("old content"));
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
}  // namespace vkc
