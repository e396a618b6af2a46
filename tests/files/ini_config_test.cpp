// Configuration files in the real window: export and import through the buttons and their
// dialogs, numbers in the file and in the user's locale, an existing file's other content,
// the serial-number rule for the calibration rows, and what the user is told after an import.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringEncoder>

#include <sys/stat.h>

#include "controls/colors.h"
#include "files/profile_file.h"
#include "params/binding_table.h"
#include "tests/files/files_fixture.h"
#include "tests/files/write_failures.h"

namespace vkc::test {
namespace {

// Drives configuration export and import through the window's buttons and checks the result in
// three places: the bytes on disk, the controls, and the status and debug texts. Export takes its
// values from the label controls, while import fills the input controls and leaves the labels'
// values alone. An imported value reaches the simulated controller only after button_WriteConfig
// is clicked and CommunicationManagement() has run, so tests that check the controller perform
// both steps in that order. Tests that inspect debug lines empty textBox_debug first, and most
// begin with connect(), without which the export button stays disabled.
struct IniConfigTest : FilesFixture, ::testing::Test {};

// Every key line of the file, in file order.
QStringList keysOf(const QByteArray& file) {
  QStringList keys;
  for (const QByteArray& line : file.split('\n')) {
    // Section headers have no '=' and give -1, and a line that starts with '=' gives 0, so neither
    // counts as a key. The '\r' left by splitting at '\n' sits in the value part and never reaches
    // the returned name.
    const qsizetype equals = line.indexOf('=');
    if (equals > 0 && !line.startsWith(';')) keys.append(QString::fromLatin1(line.left(equals)));
  }
  return keys;
}

struct LocaleRoundTrip : FilesFixture, ::testing::TestWithParam<const char*> {
  // GetParam() is static in GoogleTest, so it can be used here although FilesFixture is
  // constructed before the TestWithParam base.
  LocaleRoundTrip() : FilesFixture(QLocale(QLatin1String(GetParam()))) {}
};

TEST_P(LocaleRoundTrip, ExportThenImportFillsEveryInputWithItsLabelsValue) {
  // The expected texts follow the default locale's decimal point, not the parameter's name, so the
  // same body serves both instances.
  const bool comma = QLocale().decimalPoint() == QLatin1String(",");
  connect();
  // Values as the window shows them in this locale.
  control("label_PAR_TEMP1_REGUL_NOM").setText(comma ? QStringLiteral("1,5") : QStringLiteral("1.5"));
  // Shows that numbers are rewritten rather than copied: 0,00001 goes into the file as 1E-05 and
  // comes back as 1E-05 in both locales, since that form has no decimal separator.
  control("label_PAR_TEMP2_REGUL_NOM").setText(comma ? QStringLiteral("0,00001") : QStringLiteral("0.00001"));
  // This text merely looks like a number. It belongs to a text row, so it must stay 1e3 in the
  // file and in the input and never become 1000.
  control("label_PAR_DISP_DEF_TEXT1").setText(QStringLiteral("1e3"));
  const QString file = path("config.ini");
  exportTo(file);

  const QByteArray bytes = readAll(file);
  ASSERT_TRUE(bytes.startsWith("[SRV_PAR]\r\n"));
  EXPECT_TRUE(bytes.contains("\r\nlabel_PAR_TEMP1_REGUL_NOM=1.5\r\n"));
  EXPECT_TRUE(bytes.contains("\r\nlabel_PAR_TEMP2_REGUL_NOM=1E-05\r\n"));
  EXPECT_TRUE(bytes.contains("\r\n[BIG_PAR]\r\nlabel_PAR_DISP_DEF_TEXT1=1e3\r\n"));
  EXPECT_TRUE(bytes.contains("\r\nlabel_PAR_TEC1_MODE=Temperature Controller\r\n"));
  // One key per row, in table order.
  QStringList labels;
  // Comparing whole lists checks order and number together: a row left out, written twice or put
  // in the wrong place fails.
  for (const BindingRow& row : form.params().table().rows()) labels.append(row.label);
  EXPECT_EQ(keysOf(bytes), labels);

  // Drops the traffic recorded so far, so that anything found afterwards was sent by the import.
  simLink.sent.clear();
  importFrom(file);
  EXPECT_TRUE(simLink.sent.empty());  // an import never talks to the controller
  EXPECT_EQ(control("textBox_PAR_TEMP1_REGUL_NOM").text(), comma ? QStringLiteral("1,5") : QStringLiteral("1.5"));
  EXPECT_EQ(control("textBox_PAR_TEMP2_REGUL_NOM").text(), QStringLiteral("1E-05"));
  EXPECT_EQ(control("textBox_PAR_DISP_DEF_TEXT1").text(), QStringLiteral("1e3"));

  // Every other input now holds what its label shows: nothing differs from the controller.
  const NumberText& numbers = form.params().numbers();
  // Counts independently of the window how many values the import should have taken; the total is
  // compared with the number in the status line below.
  int filled = 0;
  for (const BoundRow& row : form.params().sweep().rows()) {
    // Rows without an input have nowhere to put a value, and hardware rows are not filled from a
    // file, so neither may enter the count.
    if (!row.input || row.row->block == RowBlock::Hardware) continue;
    const QString shown = row.label->text();
    switch (row.row->kind) {
      case RowKind::Numeric:
        // A label that shows no number must leave its input empty. Where there is one, the two
        // sides are compared as numbers, because the same value may be spelled differently, such
        // as 0.00001 and 1E-05.
        if (numbers.toDouble(shown)) {
          ASSERT_EQ(numbers.toDouble(row.input->text()), numbers.toDouble(shown)) << row.row->label.toStdString();
          ++filled;
        } else {
          EXPECT_TRUE(row.input->text().isEmpty()) << row.row->label.toStdString();
        }
        break;
      case RowKind::Selection:
        // Index 0 means that no choice was taken from the file; such a row is neither compared nor
        // counted.
        if (row.input->selectedIndex() > 0) {
          EXPECT_EQ(row.input->selectedItem(), shown) << row.row->label.toStdString();
          ++filled;
        }
        break;
      case RowKind::Text:
        EXPECT_EQ(row.input->text(), shown) << row.row->label.toStdString();
        // An empty text matches its empty label but is not reported as an imported value, so it
        // adds nothing.
        filled += shown.isEmpty() ? 0 : 1;
        break;
    }
  }
  // Keeps the loop from passing on nothing: if most rows were skipped, the comparisons above would
  // hold without proving much.
  EXPECT_GT(filled, 200);
  const QString status = control("label_status").text();
  EXPECT_TRUE(status.startsWith(QStringLiteral("Config import: %1 values imported, 0 differ from the controller")
                                    .arg(filled)))
      << status.toStdString();
}

// de_DE writes a decimal comma and C a decimal point, so the file's point is once different from
// the user's and once the same.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleRoundTrip, ::testing::Values("de_DE", "C"));

TEST_F(IniConfigTest, ExportKeepsWhatElseTheFileHolds) {
  connect();
  // Section and key are spelled in another case than the table uses, and foreign sections stand
  // before and after. The export must find the existing line, replace 99 with 25 and keep the
  // file's spelling.
  const QByteArray original =
      "; notes of the lab\r\n"
      "\r\n"
      "[LAB]\r\n"
      "owner = somebody\r\n"
      "\r\n"
      "[srv_par]\r\n"
      "; keep this remark\r\n"
      "LABEL_PAR_TEMP1_REGUL_NOM=99\r\n"
      "\r\n"
      "[LAB2]\r\n"
      "x=1\r\n";
  const QString file = path("lab.ini");
  ASSERT_TRUE(writeAll(file, original));
  exportTo(file);

  const QByteArray bytes = readAll(file);
  // The first key the file lacked comes directly after the last filled line of [srv_par], ahead of
  // the blank line that separates it from [LAB2].
  EXPECT_TRUE(bytes.startsWith("; notes of the lab\r\n\r\n[LAB]\r\nowner = somebody\r\n\r\n[srv_par]\r\n"
                               "; keep this remark\r\nLABEL_PAR_TEMP1_REGUL_NOM=25\r\nlabel_PAR_OBJ1_TEMPERATURE="))
      << bytes.left(300).toStdString();
  // A section the file does not have is added at the very end, after the foreign section, which
  // keeps its content.
  EXPECT_TRUE(bytes.contains("\r\n\r\n[LAB2]\r\nx=1\r\n[BIG_PAR]\r\n"));
  EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
  // QByteArray::count is case-sensitive, so both spellings are added up. A sum of 2 would mean
  // that the key was written again in the table's spelling beside the old line.
  EXPECT_EQ(bytes.count("LABEL_PAR_TEMP1_REGUL_NOM") + bytes.count("label_PAR_TEMP1_REGUL_NOM"), 1);
}

TEST_F(IniConfigTest, SerialNumberDecidesWhetherCalibrationIsImported) {
  // Has to come before connect(), so that the label already shows 4711 when the cases compare the
  // file with it; the check two lines below makes sure of that.
  ASSERT_TRUE(sim.setParameter(0x02010001, 1, 4711));
  connect();
  ASSERT_EQ(control("labelM_PAR_VER_HW_SERNR").text(), QStringLiteral("4711"));
  struct Case {
    const char* serialLine;  // the file's serial-number line, if any
    bool ticked;
    bool calibrationImported;
  };
  // With the box ticked, calibration is taken only if the file's serial number equals 4711; a
  // different or absent one skips it. 4711.5 must not pass by being cut to 4711. With the box
  // unticked, calibration is taken whatever the file says about the serial number.
  const Case cases[] = {
      {"labelM_PAR_VER_HW_SERNR=4711\r\n", true, true},   {"labelM_PAR_VER_HW_SERNR=4712\r\n", true, false},
      {"", true, false},                                   {"labelM_PAR_VER_HW_SERNR=4711.5\r\n", true, false},
      {"labelM_PAR_VER_HW_SERNR=4712\r\n", false, true},   {"", false, true},
  };
  for (const Case& c : cases) {
    // The window is shared by all cases, so the 1234.5 filled in by the first would still stand in
    // the second, where the box must stay empty.
    for (const char* box : {"textBox_PAR_ZR_TOBJ_RV1", "textBox_PAR_TEMP1_REGUL_NOM", "textBox_PAR_VER_HW_SERNR"}) {
      control(box).setText(QString());
    }
    control("checkBox_ImportExpertSettings").setChecked(c.ticked);
    const QString file = path("serial.ini");
    // Two keys differ only in their prefix: labelM_PAR_VER_HW_SERNR is the one the rule compares,
    // while label_PAR_VER_HW_SERNR=999 belongs to a row with an input. The first case would fail
    // if 999 were compared with 4711.
    ASSERT_TRUE(writeAll(file, QByteArray("[SRV_PAR]\r\n") + c.serialLine +
                                   "label_PAR_ZR_TOBJ_RV1=1234.5\r\n"
                                   "label_PAR_TEMP1_REGUL_NOM=30\r\n"
                                   "label_PAR_VER_HW_SERNR=999\r\n"));
    importFrom(file);
    const std::string name = std::string(c.serialLine) + (c.ticked ? " ticked" : " unticked");
    EXPECT_EQ(control("textBox_PAR_ZR_TOBJ_RV1").text(),
              c.calibrationImported ? QStringLiteral("1234.5") : QString())
        << name;
    // An ordinary value arrives in every case, so a serial number that does not match holds back
    // the calibration rows and not the whole import.
    EXPECT_EQ(control("textBox_PAR_TEMP1_REGUL_NOM").text(), QStringLiteral("30")) << name;
    // The maker's hardware settings of a device are never taken from a file.
    EXPECT_TRUE(control("textBox_PAR_VER_HW_SERNR").text().isEmpty()) << name;
    EXPECT_EQ(control("label_status").text().contains(QStringLiteral("calibration skipped")), !c.calibrationImported)
        << name;
  }
}

TEST_F(IniConfigTest, ImportSaysWhatItTookAndMarksWhatDiffers) {
  connect();
  const QString file = path("edited.ini");
  exportTo(file);
  QByteArray bytes = readAll(file);
  // Each of the four edits causes one kind of report: a differing value, a missing key, an
  // unusable value and an unknown key. QByteArray::replace does nothing when its pattern is
  // absent, so a changed export format shows up as a failed status check further down.
  bytes.replace("label_PAR_TEMP1_REGUL_NOM=25\r\n", "label_PAR_TEMP1_REGUL_NOM=30\r\n");
  bytes.replace("label_PAR_TEMP2_REGUL_NOM=25\r\n", "");
  bytes.replace("label_PAR_TEC1_MODE=Temperature Controller\r\n", "label_PAR_TEC1_MODE=No Such Mode\r\n");
  // Inserted just before [BIG_PAR], the foreign key falls into the section that precedes it.
  bytes.replace("[BIG_PAR]\r\n", "label_PAR_FROM_A_NEWER_TOOL=1\r\n[BIG_PAR]\r\n");
  ASSERT_TRUE(writeAll(file, bytes));
  control("textBox_debug").setText(QString());
  importFrom(file);

  const QString status = control("label_status").text();
  // The counts that the edits fix are spelled out, including their singular forms. The number of
  // unusable values stays open apart from the mode checked below, and the anchors rule out any
  // further remark in the status.
  const QRegularExpression expected(QStringLiteral(
      R"(^Config import: \d+ values imported, 1 differs from the controller \(marked yellow\), \d+ values? not usable, )"
      R"(1 unknown key, 1 missing key$)"));
  EXPECT_TRUE(expected.match(status).hasMatch()) << status.toStdString();
  const QStringList debug = debugLines();
  EXPECT_TRUE(debug.contains(QStringLiteral("Differ from the controller: label_PAR_TEMP1_REGUL_NOM")));
  EXPECT_TRUE(debug.contains(QStringLiteral("Unknown keys: label_PAR_FROM_A_NEWER_TOOL")));
  EXPECT_TRUE(debug.contains(QStringLiteral("Missing keys: label_PAR_TEMP2_REGUL_NOM")));
  // value(0) gives an empty string when no line matches, so a missing report fails the check
  // instead of indexing an empty list.
  EXPECT_TRUE(debug.filter(QStringLiteral("Not usable")).value(0).contains(QStringLiteral("label_PAR_TEC1_MODE")));
  EXPECT_EQ(control("comboBox_PAR_TEC1_MODE").selectedIndex(), 0);

  // The differing row stands out until its entry is written.
  EXPECT_EQ(control("label_PAR_TEMP1_REGUL_NOM").backColor(), colors::kYellow);
  // A row that was not edited keeps its normal colour, so the mark is not simply put on
  // everything.
  EXPECT_EQ(control("label_PAR_TOBJECT1_OVER").backColor(), colors::kDefault);
  // A communication pass alone must not clear the mark, since the entry has not been written yet.
  // After the click, one pass brings 30 to the simulator, and the label's colour is checked after
  // one more.
  form.CommunicationManagement();
  EXPECT_EQ(control("label_PAR_TEMP1_REGUL_NOM").backColor(), colors::kYellow);
  control("button_WriteConfig").click();
  form.CommunicationManagement();
  EXPECT_EQ(sim.parameter(0x00020014, 1), 30.0);
  form.CommunicationManagement();
  EXPECT_EQ(control("label_PAR_TEMP1_REGUL_NOM").backColor(), colors::kDefault);
}

// A file of another tool may hold any number of keys this one does not know, and a short file
// leaves hundreds of rows missing: each list names its first twenty and counts the rest, so one
// import cannot put megabytes into a single debug line.
TEST_F(IniConfigTest, ImportListsNameTwentyAndCountTheRest) {
  connect();
  const QString file = path("foreign.ini");
  QByteArray bytes("[SRV_PAR]\r\nlabel_PAR_TEMP1_REGUL_NOM=30\r\n");
  // Makes other_key_0 to other_key_24. The list names the first twenty in file order, up to
  // other_key_19, and reports the other 5 as a number.
  for (int i = 0; i < 25; ++i) bytes += "other_key_" + QByteArray::number(i) + "=1\r\n";
  ASSERT_TRUE(writeAll(file, bytes));
  control("textBox_debug").setText(QString());
  importFrom(file);

  QStringList shown;
  for (int i = 0; i < 20; ++i) shown << QStringLiteral("other_key_%1").arg(i);
  const QStringList debug = debugLines();
  EXPECT_TRUE(debug.contains(QStringLiteral("Unknown keys: ") + shown.join(QStringLiteral(", ")) +
                             QStringLiteral(" … and 5 more")))
      << debug.join(QLatin1Char('\n')).toStdString();
  // The number of missing keys depends on the size of the binding table, so it is read from the
  // status line instead of being fixed here.
  const QRegularExpressionMatch counts =
      QRegularExpression(QStringLiteral(", 25 unknown keys, (\\d+) missing keys,")).match(control("label_status").text());
  ASSERT_TRUE(counts.hasMatch()) << control("label_status").text().toStdString();
  const int missingKeys = counts.captured(1).toInt();
  // Well above twenty, so the missing list has to be shortened too and the subtraction below stays
  // positive.
  ASSERT_GT(missingKeys, 100);
  const QString missing = debug.filter(QStringLiteral("Missing keys: ")).value(0);
  // Twenty names have 19 separators between them; the closing part with the remaining count adds
  // none. With 300 missing keys, for example, it would read 280 more.
  EXPECT_EQ(missing.count(QStringLiteral(", ")), 19) << missing.toStdString();
  EXPECT_TRUE(missing.endsWith(QStringLiteral(" … and %1 more").arg(missingKeys - 20))) << missing.toStdString();
}

// Files edited by other programs: UTF-8 with or without its mark, or 8-bit text. The display
// text reaches the controller as the characters the user sees, and an export writes into the
// file in its own encoding, mark and line ends.
TEST_F(IniConfigTest, FilesAreReadAndWrittenInTheirOwnEncoding) {
  connect();
  const BindingRow* row = form.params().table().findByLabel(QStringLiteral("label_PAR_DISP_DEF_TEXT1"));
  ASSERT_NE(row, nullptr);
  struct Case {
    const char* name;
    QByteArray head;     // what comes before the section: a byte-order mark or nothing
    QByteArray section;  // the file's own lines
    QByteArray degrees;  // "25°C" as the file's encoding writes it
  };
  // The é tells the encodings apart: C3 A9 is valid UTF-8, a lone E9 is not. The literals are
  // split before the C because it is a hexadecimal digit and would otherwise be read as part of
  // the \xB0 escape.
  const Case cases[] = {
      {"utf8.ini", "", "[BIG_PAR]\nlabel_PAR_DISP_DEF_TEXT1=Temp\xC3\xA9rature\n", "25\xC2\xB0" "C"},
      {"utf8-bom.ini", "\xEF\xBB\xBF", "[BIG_PAR]\r\nlabel_PAR_DISP_DEF_TEXT1=Temp\xC3\xA9rature\r\n",
       "25\xC2\xB0" "C"},
      {"latin1.ini", "", "[BIG_PAR]\r\nlabel_PAR_DISP_DEF_TEXT1=Temp\xE9rature\r\n", "25\xB0" "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = path(c.name);
    ASSERT_TRUE(writeAll(file, c.head + c.section));
    importFrom(file);
    EXPECT_EQ(control("textBox_PAR_DISP_DEF_TEXT1").text(), QStringLiteral("Température"));
    control("button_WriteConfig").click();
    form.CommunicationManagement();
    // Whatever the file's encoding, the controller receives é as the single byte E9.
    EXPECT_EQ(sim.displayText(static_cast<std::uint16_t>(row->parId), row->inst), std::string("Temp\xE9rature"));

    // Export reads the labels, so the new text is put there. The file has no line for this key
    // yet, which forces the export to encode a new one itself.
    control("label_PAR_DISP_DEF_TEXT2").setText(QStringLiteral("25°C"));
    exportTo(file);
    const QByteArray written = readAll(file);
    // The file's own lines must survive byte for byte, so the first text, now written to the
    // controller, has to be encoded again exactly as it was found.
    EXPECT_TRUE(written.startsWith(c.head + c.section)) << written.left(80).toStdString();
    EXPECT_TRUE(written.contains("\nlabel_PAR_DISP_DEF_TEXT2=" + c.degrees + (c.section.contains('\r') ? "\r\n" : "\n")));
    // In a CR LF file every line feed has its carriage return, added lines included; in the LF
    // file no CR LF may appear at all.
    EXPECT_EQ(written.count("\r\n"), c.section.contains('\r') ? written.count('\n') : 0);
    EXPECT_EQ(written.count("\xEF\xBB\xBF"), c.head.isEmpty() ? 0 : 1);
  }
}

// Read as 8-bit text a UTF-16 file holds no key at all: an import would take nothing and an
// export append lines the file's owner cannot read. Both are refused, and the remote client
// hears why instead of "OK".
TEST_F(IniConfigTest, Utf16FilesAreRefusedWithAReason) {
  connect();
  const QString text = QStringLiteral("[BIG_PAR]\r\nlabel_PAR_DISP_DEF_TEXT1=Température\r\n");
  QStringEncoder bigEndian(QStringEncoder::Utf16BE);
  // Takes the string's memory as it lies, two bytes per code unit, which is little-endian on a
  // little-endian host.
  const QByteArray littleEndian(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  // Little-endian with and without its byte-order mark, then big-endian with one. The encoder
  // writes no mark unless asked, so FE FF is put in front by hand.
  const QByteArray files[] = {QByteArray("\xFF\xFE") + littleEndian, littleEndian,
                              QByteArray("\xFE\xFF") + QByteArray(bigEndian.encode(text))};
  const QString file = path("utf16.ini");
  for (const QByteArray& bytes : files) {
    SCOPED_TRACE(bytes.left(6).toHex().toStdString());
    ASSERT_TRUE(writeAll(file, bytes));
    // Forgets the previous file's messages. The count of one further down therefore also shows
    // that neither the import nor the remote command opened a message box; only the export through
    // the button did.
    dialogs.clear();
    importFrom(file);
    EXPECT_EQ(control("label_status").text(),
              QStringLiteral("Config import: nothing imported, the file could not be read (the file is UTF-16 text; "
                             "save it as UTF-8 or 8-bit (Latin-1) text)"));
    EXPECT_TRUE(control("textBox_PAR_DISP_DEF_TEXT1").text().isEmpty());

    const std::optional<QString> reply = form.remoteCommands().run({QStringLiteral("Import Config"), file});
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->startsWith(QStringLiteral("ERROR")) && reply->contains(QStringLiteral("UTF-16")))
        << reply->toStdString();

    exportTo(file);
    // A refused export must leave the file exactly as it was, which is checked again after the
    // remote command.
    EXPECT_EQ(readAll(file), bytes);
    ASSERT_EQ(dialogs.messages().size(), 1U);
    EXPECT_TRUE(dialogs.messages()[0].text.contains(QStringLiteral("UTF-16"))) << dialogs.messages()[0].text.toStdString();
    const std::optional<QString> exported = form.remoteCommands().run({QStringLiteral("Export Config"), file});
    EXPECT_TRUE(exported && exported->startsWith(QStringLiteral("ERROR")));
    EXPECT_EQ(readAll(file), bytes);
  }
}

// The controller takes one byte per character: a text with a character beyond them is filled
// in as the file has it, marked invalid, and the import names it.
TEST_F(IniConfigTest, ImportNamesDisplayTextsTheControllerCannotShow) {
  connect();
  const QString file = path("euro.ini");
  // The euro sign has no place in Latin-1, while the degree sign is the single byte B0 there, so
  // only the first text may be reported.
  ASSERT_TRUE(writeAll(file, "[BIG_PAR]\nlabel_PAR_DISP_DEF_TEXT1=5 \xE2\x82\xAC\nlabel_PAR_DISP_DEF_TEXT2=5 \xC2\xB0" "C\n"));
  control("textBox_debug").setText(QString());
  importFrom(file);
  EXPECT_EQ(control("textBox_PAR_DISP_DEF_TEXT1").text(), QStringLiteral("5 €"));
  EXPECT_EQ(control("textBox_PAR_DISP_DEF_TEXT2").text(), QStringLiteral("5 °C"));
  EXPECT_TRUE(control("label_status").text().contains(
      QStringLiteral("1 display text with characters the controller cannot show (label_PAR_DISP_DEF_TEXT1)")))
      << control("label_status").text().toStdString();
  EXPECT_TRUE(debugLines().contains(QStringLiteral(
      "Characters the controller cannot show (entries marked invalid, not sent): label_PAR_DISP_DEF_TEXT1")));
  form.CommunicationManagement();
  EXPECT_EQ(control("textBox_PAR_DISP_DEF_TEXT1").backColor(), colors::kInvalidEntry);
  EXPECT_EQ(control("textBox_PAR_DISP_DEF_TEXT2").backColor(), colors::kDefault);
}

// A value holds at most 119 characters in the file: a longer display text is cut, and the
// export says which rows lost their end.
TEST_F(IniConfigTest, ExportNamesTheRowsItCut) {
  connect();
  control("label_PAR_DISP_DEF_TEXT3").setText(QString(150, QLatin1Char('x')));
  // Exactly 119 characters is the longest value that still fits. It must not be counted, which is
  // why the status speaks of 1 value and names only the text of 150.
  control("label_PAR_DISP_ALT_TEXT4").setText(QString(119, QLatin1Char('y')));
  control("textBox_debug").setText(QString());
  const QString file = path("cut.ini");
  exportTo(file);
  EXPECT_TRUE(readAll(file).contains("\r\nlabel_PAR_DISP_DEF_TEXT3=" + QByteArray(119, 'x') + "\r\n"));
  const QString status = QStringLiteral("Config export: 1 value cut to 119 characters (label_PAR_DISP_DEF_TEXT3)");
  EXPECT_EQ(control("label_status").text(), status);
  EXPECT_TRUE(debugLines().contains(QStringLiteral("Config export to %1: %2").arg(file, status)));

  // A later export replaces the earlier status and overwrites the shortened line; the 119
  // characters of the other text still count as fully written.
  control("label_PAR_DISP_DEF_TEXT3").setText(QStringLiteral("short"));
  exportTo(file);
  EXPECT_EQ(control("label_status").text(), QStringLiteral("Config export: every value written"));
}

TEST_F(IniConfigTest, AFileThatCannotBeReadImportsNothingAndSaysSo) {
  connect();
  // A file that is no configuration imports nothing either, even where a key of ours hides in
  // binary data.
  const auto write = [this](const char* name, const QByteArray& bytes) {
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  };
  // Six bytes, 7F, E, L, F, 02 and 01, take offsets 0 to 5, so the first NUL is at offset 6, as
  // the expected reason says. The literal is split because E would be read as part of the \x7F
  // escape.
  static constexpr char kBinary[] = "\x7F" "ELF\x02\x01\0\0\n[SRV_PAR]\nlabel_PAR_TEMP1_REGUL_NOM=30\n";
  // The length is given explicitly because a plain C string would end at the first NUL and lose
  // the key behind it; the 1 removes the literal's own terminator.
  const QString binary = write("binary.ini", QByteArray(kBinary, sizeof kBinary - 1));
  const QString noKey = write("notes.ini", "[SRV_PAR]\r\n; only a comment\r\nand words\r\n");
  // Opening a FIFO for reading normally waits for a writer, so a reader that does not look at the
  // file type first would hang the test here.
  ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.ini")).constData(), 0600), 0);
  struct Case {
    QString file;
    const char* reason;
  };
  const Case cases[] = {
      {path("missing.ini"), "the file does not exist"},
      {binary, "the file holds binary data (a NUL byte at offset 6), no configuration"},
      {noKey, "the file holds no key=value line, so it is no configuration file"},
      {path("fifo.ini"), "the path names a FIFO, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    importFrom(c.file);
    EXPECT_EQ(control("label_status").text(),
              QStringLiteral("Config import: nothing imported, the file could not be read (%1)").arg(QLatin1String(c.reason)));
    // The box is never reset between cases, since no case may fill it.
    EXPECT_TRUE(control("textBox_PAR_TEMP1_REGUL_NOM").text().isEmpty());
  }
}

TEST_F(IniConfigTest, ButtonsAndDialogs) {
  // Before a connection, export and the zrpar file are not available, but a configuration can
  // already be imported.
  EXPECT_FALSE(control("button_ExportConfig").enabled());
  EXPECT_FALSE(control("button_create_zrparFile").enabled());
  EXPECT_TRUE(control("button_ImportConfig").enabled());
  connect();
  EXPECT_TRUE(control("button_ExportConfig").enabled());
  EXPECT_TRUE(control("button_create_zrparFile").enabled());

  // Cancelled, or a name of one character: nothing happens.
  control("button_ExportConfig").click();
  exportTo(QStringLiteral("x"));
  // Both clicks asked for a file name, so the one-character name was turned down after the dialog
  // and not before it.
  ASSERT_EQ(dialogs.fileRequests.size(), 2U);
  EXPECT_EQ(dialogs.fileRequests[0].dialogName, QStringLiteral("saveFileDialog_Ini"));
  EXPECT_EQ(dialogs.fileRequests[0].defaultExtension, QStringLiteral("ini"));
  EXPECT_EQ(dialogs.fileRequests[0].filter, QStringLiteral("Configuration file (*.ini)|*.ini"));
  // A relative name would end up in the working directory, so that is where the check looks.
  EXPECT_FALSE(QFile::exists(QStringLiteral("x")));
  importFrom(path("none.ini"));
  EXPECT_EQ(dialogs.fileRequests.back().dialogName, QStringLiteral("openFileDialog_Ini"));
}

TEST_F(IniConfigTest, AnExportThatCannotBeWrittenChangesNothing) {
  connect();
  const QString folder = path("locked");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = folder + QStringLiteral("/config.ini");
  const QByteArray old = "[SRV_PAR]\r\nlabel_PAR_TEMP1_REGUL_NOM=12\r\n";
  ASSERT_TRUE(writeAll(file, old));
  {
    // Each obstacle lives in a block of its own, so the folder is writable again before the size
    // limit is tried and each export fails for one reason only.
    const ReadOnlyFolder locked(folder);
    exportTo(file);
  }
  {
    // The old file has 41 bytes and fits within 64, whereas a full export with its hundreds of
    // keys does not, so the write fails partway.
    const FileSizeLimit full(64);
    exportTo(file);
  }
  EXPECT_EQ(readAll(file), old);
  // config.ini must be the only file left: a failed attempt may not leave a temporary file beside
  // it.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("config.ini")});
  ASSERT_EQ(dialogs.messages().size(), 2U);
  for (const MessageBoxRequest& message : dialogs.messages()) {
    EXPECT_EQ(message.caption, QStringLiteral("Export Config"));
    EXPECT_EQ(message.icon, MessageIcon::Error);
    // Only the beginning is compared, up to the path, because what follows may differ between the
    // two failures.
    EXPECT_TRUE(message.text.startsWith(
        QStringLiteral("The configuration file could not be written; nothing was changed.\n") + file));
  }
}

}  // namespace
}  // namespace vkc::test
