// The journal file on its own: rows and their fields, a new file at the bound with the old one
// kept as ".1", and the write report's counts that the status line shows.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "controls/control.h"
#include "params/binding_table.h"
#include "params/write_journal.h"
#include "params/write_report.h"

namespace vkc {
namespace {

// The 5 ms and the UTC zone are there to be seen in the rows: the stamp must read 13:52:10.005Z,
// with three digits of milliseconds and the zone mark.
const QDateTime kTime = QDateTime(QDate(2027, 1, 4), QTime(13, 52, 10, 5), Qt::UTC);

// A file that can't be opened reads as empty. That can't pass for a journal in these tests, since
// each expected content begins with the header row.
QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The result of the search is dereferenced unchecked, so the label has to be one of the built-in
// table.
const BindingRow& row(const char* label) { return *BindingTable::builtIn().findByLabel(QLatin1String(label)); }

// Builds the entry of one write, with the typed text equal to the written one. Tests that need a
// differing typed text, a limit or an error number set these fields afterwards. Without an owner
// the journal names the source "window", the same as for EntrySource::Typed.
WrittenEntry sent(const char* label, QString before, QString after, WriteResult result = WriteResult::Written,
                  std::optional<EntryOwner> owner = std::nullopt) {
  WrittenEntry entry;
  entry.row = &row(label);
  entry.owner = std::move(owner);
  entry.before = std::move(before);
  entry.after = std::move(after);
  // Copied from the entry and not from the parameter, which was moved from in the line before.
  entry.typed = entry.after;
  entry.result = result;
  return entry;
}

// The serial number is the one the tests pass to append(). The file name matters for
// EntrySource::File, where it becomes part of the source field.
EntryOwner from(EntrySource source, QString file = {}) {
  EntryOwner owner;
  owner.serialNumber = 4711;
  owner.source = source;
  owner.fileName = std::move(file);
  return owner;
}

TEST(WriteJournal, RowsNameSourceKeyBeforeAfterAndResultInUtf8WithQuotedFieldsWhereNeeded) {
  QTemporaryDir dir;
  // The folder "journal" does not exist yet inside the temporary one; the first append has to make
  // it.
  WriteJournal journal(dir.filePath(QStringLiteral("journal")), [] { return kTime; });
  WriteReport report;
  report.add(sent("label_PAR_TEMP1_REGUL_NOM", "25", "30.5", WriteResult::Written, from(EntrySource::Typed)));
  report.add(sent("label_PAR_TEMP2_REGUL_NOM", "25", "400", WriteResult::Limited, from(EntrySource::Remote)));
  // The file name holds the separator and a letter outside ASCII, so its row shows both the
  // quoting and the UTF-8 bytes of the ü.
  report.add(sent("label_PAR_TEMP1_REGUL_KP", "50", "12", WriteResult::Written,
                  from(EntrySource::File, QStringLiteral("Zelle 7; Kühlung.ini"))));
  report.add(sent("label_PAR_TEMP1_REGUL_TI", "300", "280", WriteResult::Written, from(EntrySource::Tuning)));
  report.add(sent("label_PAR_TEMP1_REGUL_TD", "0", "1", WriteResult::NotAcknowledged, from(EntrySource::Defaults)));
  WrittenEntry refused = sent("label_PAR_TEMP2_REGUL_KP", "50", "2000", WriteResult::Refused);
  // The number ends up in the result field, as "refused with error 7".
  refused.error = 7;
  report.add(refused);
  // Both values contain semicolons and must be quoted, or the row would fall into more than six
  // fields. Quotes inside a quoted field are doubled, so say "hi" becomes say ""hi"" there.
  report.add(sent("label_PAR_DISP_DEF_TEXT1", "T {1000;1;3;6}", "say \"hi\"; {1000;2;3;6}"));
  ASSERT_EQ(journal.append(4711, report), std::nullopt);

  // In the file name's row the escape \xBC ends by itself because h is no hex digit. A letter from
  // a to f in that place would be read into the escape and would need the literal split.
  const QByteArray expected =
      "time;source;key;before;after;result\n"
      "2027-01-04T13:52:10.005Z;window;label_PAR_TEMP1_REGUL_NOM;25;30.5;written\n"
      "2027-01-04T13:52:10.005Z;remote;label_PAR_TEMP2_REGUL_NOM;25;400;limited\n"
      "2027-01-04T13:52:10.005Z;\"import of Zelle 7; K\xC3\xBChlung.ini\";label_PAR_TEMP1_REGUL_KP;50;12;written\n"
      "2027-01-04T13:52:10.005Z;tuning;label_PAR_TEMP1_REGUL_TI;300;280;written\n"
      "2027-01-04T13:52:10.005Z;defaults;label_PAR_TEMP1_REGUL_TD;0;1;not acknowledged\n"
      "2027-01-04T13:52:10.005Z;window;label_PAR_TEMP2_REGUL_KP;50;2000;refused with error 7\n"
      "2027-01-04T13:52:10.005Z;window;label_PAR_DISP_DEF_TEXT1;\"T {1000;1;3;6}\";\"say \"\"hi\"\"; {1000;2;3;6}\";"
      "written\n";
  EXPECT_EQ(contentOf(journal.pathFor(4711)), expected);
  EXPECT_EQ(journal.pathFor(4711), dir.filePath(QStringLiteral("journal/SN4711.csv")));
}

TEST(WriteJournal, AFullFileIsKeptAsDotOneAndTheRowsGoOnInANewOne) {
  QTemporaryDir dir;
  // The header counts toward the bound, and each new file begins with it again.
  const QByteArray header = QByteArray(WriteJournal::kHeader) + '\n';
  const QByteArray line = "2027-01-04T13:52:10.005Z;window;label_PAR_TEMP1_REGUL_NOM;25;30;written\n";
  // Room for the header and two rows.
  WriteJournal journal(dir.path(), [] { return kTime; }, header.size() + 2 * line.size());
  WriteReport report;
  // The first two rows fill the file exactly to its bound, which is still allowed. The third would
  // pass it, so the file moves to ".1" and the third row opens a new one.
  for (int i = 0; i < 3; ++i) report.add(sent("label_PAR_TEMP1_REGUL_NOM", "25", "30"));
  ASSERT_EQ(journal.append(4711, report), std::nullopt);
  EXPECT_EQ(contentOf(journal.pathFor(4711) + ".1"), header + line + line);
  EXPECT_EQ(contentOf(journal.pathFor(4711)), header + line);

  // The next full file replaces the older ".1".
  report.clear();
  // The current file already holds one row. The first row here fills it and the second starts
  // another, so both files end up with the same contents as before.
  for (int i = 0; i < 2; ++i) report.add(sent("label_PAR_TEMP1_REGUL_NOM", "25", "30"));
  ASSERT_EQ(journal.append(4711, report), std::nullopt);
  EXPECT_EQ(contentOf(journal.pathFor(4711) + ".1"), header + line + line);
  EXPECT_EQ(contentOf(journal.pathFor(4711)), header + line);
}

TEST(WriteJournal, RowsThatCannotBeWrittenWaitForTheNextWriteWithinABound) {
  QTemporaryDir dir;
  WriteJournal journal(dir.path(), [] { return kTime; });
  // A folder of that name makes opening the file fail without any play with permissions, and
  // removing it later lets the journal go on.
  ASSERT_TRUE(QDir().mkpath(journal.pathFor(4711)));  // a folder where the file would be
  WriteReport report;
  report.add(sent("label_PAR_TEMP1_REGUL_NOM", "25", "30"));
  report.add(sent("label_PAR_TEMP2_REGUL_NOM", "25", "31"));
  // A failed append returns the problem as text and keeps the rows in the journal object, so the
  // report may be cleared afterwards.
  std::optional<QString> problem = journal.append(4711, report);
  ASSERT_TRUE(problem);
  EXPECT_TRUE(problem->startsWith(
      QStringLiteral("journal %1 not written (2 rows kept for the next write): ").arg(journal.pathFor(4711))))
      << problem->toStdString();
  EXPECT_TRUE(problem->contains(QStringLiteral("directory"))) << problem->toStdString();

  // Another controller's journal is not held up.
  EXPECT_EQ(journal.append(4712, report), std::nullopt);

  ASSERT_TRUE(QDir(journal.pathFor(4711)).removeRecursively());
  report.clear();
  // The two waiting rows go out ahead of this one, so the file keeps the order of the writes.
  report.add(sent("label_PAR_TEMP1_REGUL_NOM", "30", "32"));
  EXPECT_EQ(journal.append(4711, report), std::nullopt);
  EXPECT_EQ(contentOf(journal.pathFor(4711)),
            QByteArray(WriteJournal::kHeader) + "\n"
                "2027-01-04T13:52:10.005Z;window;label_PAR_TEMP1_REGUL_NOM;25;30;written\n"
                "2027-01-04T13:52:10.005Z;window;label_PAR_TEMP2_REGUL_NOM;25;31;written\n"
                "2027-01-04T13:52:10.005Z;window;label_PAR_TEMP1_REGUL_NOM;30;32;written\n");

  // A journal blocked for long keeps only the newest rows, and says how many were lost.
  ASSERT_TRUE(QFile::remove(journal.pathFor(4711)));
  // The file has to be removed first, since a folder can't be made under a name that is taken.
  ASSERT_TRUE(QDir().mkpath(journal.pathFor(4711)));
  report.clear();
  // Three rows more than may wait: of 10003 the newest 10000 stay, and the message counts the 3
  // that went.
  for (std::size_t i = 0; i < WriteJournal::kMaxWaitingRows + 3; ++i) report.add(sent("label_PAR_TEMP1_REGUL_NOM", "1", "2"));
  problem = journal.append(4711, report);
  ASSERT_TRUE(problem);
  EXPECT_TRUE(problem->contains(QStringLiteral("(10000 rows kept for the next write, 3 older lost)")))
      << problem->toStdString();
  ASSERT_TRUE(QDir(journal.pathFor(4711)).removeRecursively());
  // An empty report is enough to bring out the waiting rows. This append writes them and still
  // returns a text, because the loss has to be told even when the file can be written again.
  report.clear();
  problem = journal.append(4711, report);
  ASSERT_TRUE(problem);
  EXPECT_TRUE(problem->endsWith(QStringLiteral("3 older rows were lost while it could not be written")))
      << problem->toStdString();
  // 10000 rows and the header, each ended by a line break.
  EXPECT_EQ(contentOf(journal.pathFor(4711)).count('\n'), 10001);
}

TEST(WriteReport, CountsNameWhatWentDifferently) {
  struct Case {
    const char* name;
    std::vector<WriteResult> results;
    int notANumber;
    const char* counts;
  };
  // Kinds that did not occur are left out, and with none at all the text is "nothing written".
  // Plain writes are just counted, while the other kinds name their parameters in brackets.
  const Case cases[] = {
      {"nothing", {}, 0, "nothing written"},
      {"all as typed", {WriteResult::Written, WriteResult::Written}, 0, "2 written"},
      {"only no numbers", {}, 1, "1 not a number (CH1 Kp)"},
      {"every kind",
       {WriteResult::Written, WriteResult::Limited, WriteResult::Refused, WriteResult::NotAcknowledged},
       1,
       "1 written, 1 limited (CH2 Target Object Temp 500 \u2192 400), 1 refused (CH1 Ti: error 7), "
       "1 not acknowledged (CH1 Td), 1 not a number (CH1 Kp)"},
  };
  const char* labels[] = {"label_PAR_TEMP1_REGUL_NOM", "label_PAR_TEMP2_REGUL_NOM", "label_PAR_TEMP1_REGUL_TI",
                          "label_PAR_TEMP1_REGUL_TD"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteReport report;
    for (std::size_t i = 0; i < c.results.size(); ++i) {
      // Labels and results are paired by position, so a case can have at most as many results as
      // there are labels.
      WrittenEntry entry = sent(labels[i], "25", "30", c.results[i]);
      // The typed text and the limit are set on each entry but show up for limited ones alone. The
      // text names the typed 500 and not the 30 in the after field, hence "500 → 400".
      entry.typed = QStringLiteral("500");
      entry.limitedTo = QStringLiteral("400");
      entry.error = 7;
      report.add(entry);
    }
    // Text that is no number never became a write, so it enters the report by a call of its own,
    // with the row and the box it stood in.
    const Control box(ControlKind::TextBox, QStringLiteral("textBox_PAR_TEMP1_REGUL_KP"), QStringLiteral("abc"));
    for (int i = 0; i < c.notANumber; ++i) report.addNotANumber(row("label_PAR_TEMP1_REGUL_KP"), box);
    EXPECT_EQ(report.counts(), QString::fromUtf8(c.counts));
  }
}

TEST(WriteReport, ALongListNamesTheFirstFewAndCountsTheRest) {
  WriteReport report;
  for (const char* label : {"label_PAR_TEMP1_REGUL_NOM", "label_PAR_TEMP2_REGUL_NOM", "label_PAR_TEMP1_REGUL_KP",
                            "label_PAR_TEMP2_REGUL_KP", "label_PAR_TEMP1_REGUL_TI"}) {
    report.add(sent(label, "1", "2", WriteResult::NotAcknowledged));
  }
  // Three of the five names are written out, and 5 - 3 = 2 are left for "2 more".
  EXPECT_EQ(report.counts(), QStringLiteral("5 not acknowledged (CH1 Target Object Temp, CH2 Target Object Temp, "
                                            "CH1 Kp, 2 more)"));
}

TEST(WriteReport, RowNamesCarryTheChannelOnlyWhereTheParameterHasChannels) {
  EXPECT_EQ(rowDisplayName(row("label_PAR_TEMP2_REGUL_NOM")), QStringLiteral("CH2 Target Object Temp"));
  EXPECT_EQ(rowDisplayName(row("label_TimeBase_TempCtrl2")), QStringLiteral("CH2 Temp Control"));
  // The 1 in this label is no channel, so the name must not start with "CH".
  const BindingRow& address = row("label_PAR_RS485_1_ADDRESS");
  EXPECT_FALSE(rowDisplayName(address).startsWith(QStringLiteral("CH"))) << rowDisplayName(address).toStdString();
}

}  // namespace
}  // namespace vkc
