// The remote commands in the real window against the in-process simulated controller: each
// request is processed, the cycle that follows does the work it handed over, and the reply
// line is then finished as the server sends it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

#include "controls/colors.h"
#include "controls/message_log.h"
#include "remote/connection_commands.h"
#include "remote/device_commands.h"
#include "remote/remote_reply.h"
#include "params/binding_table.h"
#include "sim/device.h"
#include "tests/params/german_locale.h"
#include "tests/support/form1_harness.h"
#include "tests/support/gone_since.h"

namespace vkc::test {
namespace {

using namespace std::chrono_literals;

// Test fixture around one harness that holds the window and the simulated controller. The link
// starts unconnected: a test calls h.connect() itself, usually first, and then sends request
// lines, checking the reply text, the window's controls and the simulator's own state. Reading the
// simulator directly shows that an ">OK" stands for something that really arrived.
struct RemoteCommandsTest : ::testing::Test {
  // The body runs after the member initialisers further down, so form already refers to the
  // harness's window here.
  RemoteCommandsTest() { form.requests().CommSetTimeout(STimeout_Normal); }

  // The reply line without its CR LF (checked here), after the cycle that follows the request.
  QString request(const QString& line) {
    // A new reply object for each line, so words collected for an earlier request cannot show up
    // in this one.
    RemoteReply reply;
    ProcessMessage(line, form.remoteCommands(), reply);
    form.CommunicationManagement();
    // The connection word is taken after the cycle, so it reflects the link as the cycle left it.
    // Taken before, a read that lost the controller would still be finished with the old state.
    const QByteArray sent = reply.finish(connectionWord(form.link()));
    EXPECT_TRUE(sent.endsWith("\r\n")) << sent.constData();
    // An EXPECT and not an ASSERT precedes this, because a fatal gtest assertion may stand only in
    // a function returning void. A reply of nothing but CR LF comes back as an empty string, which
    // differs from ">".
    return QString::fromLatin1(sent.chopped(2));
  }
  // Returns a reference to the live control, so tests can change the window through it as well as
  // read it.
  Control& control(const char* name) { return h.control(name); }

  // Must stay declared before form and sim: members are initialised in declaration order, and both
  // references are bound to parts of this object.
  Form1Harness h;
  Form1& form = h.form;
  sim::Controller& sim = h.sim;
};

TEST_F(RemoteCommandsTest, IsConnectedFollowsTheConnectionAndAPendingReset) {
  EXPECT_EQ(request(QStringLiteral("Is Connected")), QStringLiteral(">ERROR COM"));
  // The flag is set by hand, so this answer needs no controller. It is cleared again before
  // h.connect() so that the later replies come from the real connection.
  form.link().gbWrongVersionConnected = true;
  EXPECT_EQ(request(QStringLiteral("Is Connected")), QStringLiteral(">WORNG_VERSION_CONNECTED"));
  form.link().gbWrongVersionConnected = false;

  h.connect();
  EXPECT_EQ(request(QStringLiteral("Is Connected")), QStringLiteral(">OK"));
  EXPECT_EQ(request(QStringLiteral("Reset TEC")), QStringLiteral(">OK"));
  // request() processes a line before it runs the cycle, so at this point exactly one cycle has
  // passed since "Reset TEC", and the reset still counts as pending. The pending reset takes
  // precedence over the ">OK" that the connected link gave before.
  EXPECT_EQ(request(QStringLiteral("Is Connected")), QStringLiteral(">Reset is pending"));
}

// Follows two values through the whole path: "Set Parameter" fills the window's inputs, "Write
// Config" sends them to the controller, "Read Config" fetches them again, and "Get Parameter"
// returns what was read.
TEST_F(RemoteCommandsTest, SetWriteReadGetRoundTripReachesTheController) {
  h.connect();
  const QString name = QStringLiteral("Expert.Temperature Measurement.CH1 Object.ADC Calibration Offset");
  EXPECT_EQ(request(QStringLiteral("Set Parameter|%1|0.25").arg(name)), QStringLiteral(">OK"));
  EXPECT_EQ(request(QStringLiteral("Set Parameter|Operation.CH1 Output Stage.Set Current|1.5")), QStringLiteral(">OK"));
  EXPECT_EQ(control("textBox_PAR_TEC1_Set_I").text(), QStringLiteral("1.5"));
  // 0x00020004, instance 1, is the parameter behind textBox_PAR_TEC1_Set_I. Checking that it is
  // not 1.5 yet also gives the check after "Write Config" its meaning: had 1.5 been there from the
  // start, that check would pass without a write.
  EXPECT_NE(sim.parameter(0x00020004, 1), 1.5) << "nothing is sent before Write Config";

  EXPECT_EQ(request(QStringLiteral("Write Config")), QStringLiteral(">OK"));
  EXPECT_EQ(sim.parameter(0x00020004, 1), 1.5);
  // '<' separates the requests of one line and, in the same order, their replies. Just the first
  // reply is compared here; the value is asked for on a line of its own afterwards, when a full
  // cycle has followed the read.
  EXPECT_EQ(request(QStringLiteral("Read Config<Get Parameter|%1").arg(name)).section(QLatin1Char('<'), 0, 0),
            QStringLiteral(">OK"));
  EXPECT_EQ(request(QStringLiteral("Get Parameter|%1").arg(name)), QStringLiteral(">0.25"));
}

TEST_F(RemoteCommandsTest, SetParameterAnswersByTheControlsVerdict) {
  h.connect();
  const QString current = QStringLiteral("Operation.CH1 Output Stage.Set Current");
  const QString enable = QStringLiteral("Operation.CH1 Output Stage Enable.Output Enable");
  struct Case {
    QString line;
    QString reply;
  };
  // Names and selection texts are matched exactly: "static on" is not "Static ON", and a name with
  // a trailing space is unknown. "Set Trigger" accepts "x" as its value, yet the field has to be
  // there, so the line without it is refused.
  const Case cases[] = {
      {QStringLiteral("Set Parameter|%1|100000").arg(current), QStringLiteral(">Error value out of Range")},
      {QStringLiteral("Set Parameter|%1|abc").arg(current), QStringLiteral(">Error value out of Range")},
      {QStringLiteral("Set Parameter|%1|Static ON").arg(enable), QStringLiteral(">OK")},
      {QStringLiteral("Set Parameter|%1|static on").arg(enable), QStringLiteral(">Error value not available")},
      {QStringLiteral("Set Parameter|%1 |1").arg(current), QStringLiteral(">Error Parameter not supported")},
      {QStringLiteral("Set Parameter|%1").arg(current), QStringLiteral(">ERROR Exception: field 2 is missing")},
      {QStringLiteral("Set Parameter|Expert.ADS Self Check.CH1 Settings.Set Trigger|x"), QStringLiteral(">OK")},
      {QStringLiteral("Set Parameter|Expert.ADS Self Check.CH2 Settings.Set Trigger"),
       QStringLiteral(">ERROR Exception: field 2 is missing")},
  };
  // The cases run in table order against one window, and the checks after the loop depend on what
  // they leave behind. "abc" is the last text that reached the current's box, because the later
  // lines for it fail on the name or on the missing field.
  for (const Case& c : cases) EXPECT_EQ(request(c.line), c.reply) << c.line.toStdString();

  // A value out of range stays, marked; a value that matched no entry left the last choice.
  EXPECT_EQ(control("textBox_PAR_TEC1_Set_I").text(), QStringLiteral("abc"));
  // The refused entry is marked by its background colour, so a person at the window sees the same
  // verdict that the script got as a reply.
  EXPECT_EQ(control("textBox_PAR_TEC1_Set_I").backColor(), colors::kInvalidEntry);
  EXPECT_EQ(control("comboBox_PAR_TEC_EN1").selectedItem(), QStringLiteral("Static ON"));
  // The empty value chooses the blank first entry.
  EXPECT_EQ(request(QStringLiteral("Set Parameter|%1|").arg(enable)), QStringLiteral(">OK"));
  // The trailing "|" makes field 2 present but empty, which is a valid choice. Without that bar
  // the field is missing, and the request ends in the exception reply seen in the table above.
  EXPECT_EQ(control("comboBox_PAR_TEC_EN1").selectedIndex(), 0);
  // "$3E" stands for ">", which cannot travel in a field.
  EXPECT_EQ(request(QStringLiteral("Set Parameter|%1|1$3E2").arg(current)), QStringLiteral(">Error value out of Range"));
  // The refusal itself makes the decoding visible: an entry out of range stays in the box, so
  // "1$3E2" can be seen to have arrived as "1>2" (0x3E is '>').
  EXPECT_EQ(control("textBox_PAR_TEC1_Set_I").text(), QStringLiteral("1>2"));
}

TEST_F(RemoteCommandsTest, GetParameterReadsWhatTheLabelsShowed) {
  // Has to come before h.connect(), since the label is checked right after connecting, with no
  // further request. The six 16-bit words are shown as four hex digits each, leading zeros kept:
  // 0x00FF becomes "00FF" and 0x0000 becomes "0000".
  sim.setUniqueId({0x0001, 0x0A0B, 0x00FF, 0x1234, 0xABCD, 0x0000});
  h.connect();
  EXPECT_EQ(control("label_UniqueId").text(), QStringLiteral("0001-0A0B-00FF-1234-ABCD-0000"));
  EXPECT_EQ(request(QStringLiteral("Get Parameter|Monitor.UniqueId")), QStringLiteral(">0001-0A0B-00FF-1234-ABCD-0000"));
  // The device status is answered from the label's tag, not from its visible text, unlike the
  // unique ID above.
  EXPECT_EQ(request(QStringLiteral("Get Parameter|Device Status")), QStringLiteral(">") + control("label_DriverStatus").tag());
  // The parameter is known by the spelling "Acutal", and names are matched letter by letter, so
  // "Actual" below is refused. Changing the spelling in the table would break scripts that use it.
  const QString actual = request(QStringLiteral("Get Parameter|Monitor.CH1 Output Stage Monitoring.Acutal Output Current"));
  EXPECT_TRUE(actual.startsWith(QLatin1Char('>')));
  EXPECT_EQ(request(QStringLiteral("Get Parameter|Monitor.CH1 Output Stage Monitoring.Actual Output Current")),
            QStringLiteral(">Error Parameter not supported"));
}

// The export comes first because it creates the file that the following imports read, once by its
// absolute path and once by its bare name.
TEST_F(RemoteCommandsTest, ConfigurationFilesByPath) {
  h.connect();
  const QString file = h.dir.filePath(QStringLiteral("remote.ini"));
  EXPECT_EQ(request(QStringLiteral("Export Config|%1").arg(file)), QStringLiteral(">OK"));
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_EQ(request(QStringLiteral("Import Config|%1").arg(file)), QStringLiteral(">OK"));

  // Relative paths start in the working directory.
  const QString before = QDir::currentPath();
  QDir::setCurrent(h.dir.path());
  EXPECT_EQ(request(QStringLiteral("Import Config|remote.ini")), QStringLiteral(">OK"));
  // The working directory belongs to the whole process, so it is put back; otherwise later tests
  // in the same run would inherit this test's folder.
  QDir::setCurrent(before);

  struct Case {
    QString line;
    QString reply;
  };
  // The folder "missing" is never created, so the export has nowhere to put the file. The check
  // after the loop confirms that the refused export did not leave the path behind.
  const QString missingFolder = h.dir.filePath(QStringLiteral("missing/x.ini"));
  // No configuration at all: binary bytes, and text without a single key=value line.
  const auto writeFile = [this](const char* name, const QByteArray& bytes) {
    // The QFile is local to the lambda: its destructor closes the file on return, so the bytes are
    // written out before an import opens it. The returned name is a copy and outlives it.
    QFile out(h.dir.filePath(QLatin1String(name)));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return out.fileName();
  };
  QByteArray binary(4096, '\0');
  // The factor is odd, so the low byte runs through all 256 values before it repeats: 0x00, 0xEF,
  // 0xDE and so on. Index 0 gives the zero byte, hence "a NUL byte at offset 0" in the expected
  // reply.
  for (int i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 7919) & 0xFF);
  const QString binaryFile = writeFile("binary.ini", binary);
  // Has a section header, a comment and plain words, none of which is a key=value line. The last
  // line does contain '=', but its key consists of control characters, so it does not count
  // either.
  const QString noKeys = writeFile("prose.ini", "[SRV_PAR]\r\n; a comment\r\njust words\r\n\x01\x02=x\r\n");
  // The long path is 1105 characters: the slash, 1100 letters and ".ini". No such file exists, so
  // the reply also shows that the length is checked before existence; otherwise it would read
  // "file does not exist".
  const Case cases[] = {
      {QStringLiteral("Import Config|%1").arg(binaryFile),
       QStringLiteral(">ERROR Exception: the file holds binary data (a NUL byte at offset 0), no configuration")},
      {QStringLiteral("Import Config|%1").arg(noKeys),
       QStringLiteral(">ERROR Exception: the file holds no key=value line, so it is no configuration file")},
      {QStringLiteral("Import Config|%1").arg(h.dir.filePath(QStringLiteral("none.ini"))),
       QStringLiteral(">ERROR file does not exist")},
      {QStringLiteral("Export Config|%1").arg(missingFolder), QStringLiteral(">ERROR Directory does not exist")},
      {QStringLiteral("Import Config|/%1.ini").arg(QString(1100, QLatin1Char('a'))),
       QStringLiteral(">ERROR Exception: the path is longer than 1023 characters; nothing was done")},
      {QStringLiteral("Import Config"), QStringLiteral(">ERROR Exception: field 1 is missing")},
      {QStringLiteral("Import Expert TMeas|Maybe"), QStringLiteral(">Error Field 1 Parameter not supported")},
  };
  // The line is shortened in the failure message because one case carries a path of more than a
  // thousand characters.
  for (const Case& c : cases) EXPECT_EQ(request(c.line), c.reply) << c.line.left(80).toStdString();
  EXPECT_FALSE(QFile::exists(missingFolder));

  EXPECT_EQ(request(QStringLiteral("Import Expert TMeas|Yes")), QStringLiteral(">OK"));
  // The box runs opposite to the word in the request: after "Yes" it is unticked, after "No" it is
  // ticked.
  EXPECT_FALSE(control("checkBox_ImportExpertSettings").checked());
  EXPECT_EQ(request(QStringLiteral("Import Expert TMeas|No")), QStringLiteral(">OK"));
  EXPECT_TRUE(control("checkBox_ImportExpertSettings").checked());
}

TEST_F(RemoteCommandsTest, AnExportThatCannotBeWrittenIsNoSuccess) {
  h.connect();
  const QString folder = h.dir.filePath(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(folder));
  // A directory where the file should be: nothing can replace it.
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/x.ini")));
  // The folder itself exists, so this is not the "Directory does not exist" reply: the attempt to
  // write is what fails. Just the start of the reply is compared, as the wording after it is not
  // fixed here.
  EXPECT_TRUE(request(QStringLiteral("Export Config|%1/x.ini").arg(folder)).startsWith(QLatin1String(">ERROR Exception: ")));
}

// Export, import and bootloader start share the same refusals for a path; the reply prefix tells
// them apart, ">ERROR" for the configuration requests and ">SeSo" for the bootloader. After the
// table, the test checks that the refused requests left files, flags and inputs as they were.
TEST_F(RemoteCommandsTest, FileTargetsThatCouldStallTheCycleOrBeCutShortAreRefusedAndNothingChanges) {
  h.connect();
  const QString fifo = h.dir.filePath(QStringLiteral("fifo"));
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // here, so the kind of file has to be found out before it is opened. Mode 0600 lets the owner
  // read and write, so the refusal cannot come from missing permissions.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString big = h.dir.filePath(QStringLiteral("big.ini"));
  {
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Sets the length without writing the contents. 16 * 1024 * 1024 + 1 is 16777217, one byte
    // above the limit, so this tests the bound itself.
    ASSERT_TRUE(file.resize(16 * 1024 * 1024 + 1));
  }
  // The name that would result if a path were handed on as a C string and ended at its NUL. The
  // file must not exist afterwards.
  const QString cut = h.dir.filePath(QStringLiteral("cut"));
  // Kept for the comparison after the loop: a refused "Bootloader|Start" must not replace the path
  // shown in the window.
  const QString earlierBootPath = control("textBox_BootloaderPath").text();

  struct Case {
    QString line;
    QString reply;
  };
  const QString notRegular = QStringLiteral("not a regular file");
  // /dev/zero never reaches an end when read, so it has to be refused by its kind and not by its
  // size. The size limit holds for an export too, when the target already exists. The control
  // characters are named by their decimal code: 0 for the NUL, 27 for "\x1b".
  const Case cases[] = {
      {QStringLiteral("Export Config|%1").arg(fifo), QStringLiteral(">ERROR Exception: the path names a FIFO, ") + notRegular},
      {QStringLiteral("Import Config|%1").arg(fifo), QStringLiteral(">ERROR Exception: the path names a FIFO, ") + notRegular},
      {QStringLiteral("Export Config|/dev/zero"), QStringLiteral(">ERROR Exception: the path names a device, ") + notRegular},
      {QStringLiteral("Import Config|/dev/zero"), QStringLiteral(">ERROR Exception: the path names a device, ") + notRegular},
      {QStringLiteral("Export Config|%1").arg(h.dir.path()),
       QStringLiteral(">ERROR Exception: the path names a directory, ") + notRegular},
      {QStringLiteral("Export Config|%1").arg(big),
       QStringLiteral(">ERROR Exception: the file holds 16777217 bytes, more than the 16 MiB allowed")},
      {QStringLiteral("Import Config|%1").arg(big),
       QStringLiteral(">ERROR Exception: the file holds 16777217 bytes, more than the 16 MiB allowed")},
      {QStringLiteral("Export Config|%1").arg(cut + QChar(0) + QStringLiteral(".ini")),
       QStringLiteral(">ERROR Exception: the path holds a control character (code 0)")},
      {QStringLiteral("Export Config|%1").arg(cut + QStringLiteral("\x1b.ini")),
       QStringLiteral(">ERROR Exception: the path holds a control character (code 27)")},
      {QStringLiteral("Bootloader|Start|%1").arg(fifo), QStringLiteral(">SeSo Exception: the path names a FIFO, ") + notRegular},
      {QStringLiteral("Bootloader|Start|/dev/zero"), QStringLiteral(">SeSo Exception: the path names a device, ") + notRegular},
      {QStringLiteral("Bootloader|Start|%1").arg(big),
       QStringLiteral(">SeSo Exception: the file holds 16777217 bytes, more than the 16 MiB allowed")},
      {QStringLiteral("Bootloader|Start|%1").arg(cut + QChar(0)),
       QStringLiteral(">SeSo Exception: the path holds a control character (code 0)")},
  };
  for (const Case& c : cases) EXPECT_EQ(request(c.line), c.reply) << c.line.toStdString();
  EXPECT_FALSE(QFile::exists(cut)) << "a name cut at the NUL was written";
  EXPECT_FALSE(QFile::exists(cut + QStringLiteral("\x1b.ini")));
  // The unchanged size shows that the refused export did not truncate or replace its target.
  EXPECT_EQ(QFileInfo(big).size(), 16 * 1024 * 1024 + 1);
  // The flag is still false, so none of the refused starts pressed the bootloader button for the
  // cycle to act on.
  EXPECT_FALSE(form.flags().gbButton_Bootloader);
  EXPECT_EQ(control("textBox_BootloaderPath").text(), earlierBootPath);

  // The files one line reads share the bound: a line naming a large file many times is cut
  // short, and the next line starts anew.
  const QString large = h.dir.filePath(QStringLiteral("large.ini"));
  {
    // A configuration, padded with comment lines.
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One key=value line is needed, since a file without any is refused as no configuration, and
    // this test is about size alone.
    file.write("[SRV_PAR]\r\nlabel_not_a_row=1\r\n");
    // Each comment line is 1026 bytes: "; ", 1022 letters and CR LF. The loop stops at the first
    // size of 9 MiB or more, so one file fits under 16 MiB and two do not.
    const QByteArray comment = "; " + QByteArray(1022, 'x') + "\r\n";
    while (file.size() < 9 * 1024 * 1024) file.write(comment);
  }
  // The export counts too, because the existing target is read. Adding the import would bring the
  // line to about 18 MiB. The export has been carried out by then and keeps its ">OK"; the refusal
  // concerns the second request alone.
  const QString twice = QStringLiteral("Export Config|%1<Import Config|%1").arg(large);
  EXPECT_EQ(request(twice),
            QStringLiteral(">OK<ERROR Exception: the files read by one line may hold 16 MiB together; nothing was done"));
  EXPECT_EQ(request(QStringLiteral("Import Config|%1").arg(large)), QStringLiteral(">OK"));
}

TEST_F(RemoteCommandsTest, DeviceRequestsReadOutProtectionAndZrComValues) {
  h.connect();
  struct Case {
    QString line;
    QString reply;
  };
  // The order matters: the level is read as 0, an unknown level is refused, level 1 is set, and
  // the next read must return it. IDs are decimal, so "0xCC56" is refused although it would fit
  // into 16 bits.
  const Case cases[] = {
      {QStringLiteral("JTAG RDP|Get RDP Level"), QStringLiteral(">RDP Level 0")},
      {QStringLiteral("JTAG RDP|Set RDP Level|RDP Level 3"), QStringLiteral(">Unknown RDP Level")},
      {QStringLiteral("JTAG RDP|Set RDP Level|RDP Level 1"), QStringLiteral(">OK")},
      {QStringLiteral("JTAG RDP|Get RDP Level"), QStringLiteral(">RDP Level 1")},
      {QStringLiteral("JTAG RDP|Lock"), QStringLiteral(">Error Field 1 Parameter not supported")},
      {QStringLiteral("Read ZrComParameter|100|1"), QStringLiteral(">4415")},
      {QStringLiteral("Read ZrComParameter|0xCC56|1"),
       QStringLiteral(">ERROR Exception: field 1 \"0xCC56\" is not a ZrCom parameter ID, a decimal number from 0 to 65535")},
      // Numbers beyond the request's fields are refused, never wrapped into range.
      {QStringLiteral("Read ZrComParameter|65636|1"),
       QStringLiteral(">ERROR Exception: field 1 \"65636\" is not a ZrCom parameter ID, a decimal number from 0 to 65535")},
      {QStringLiteral("Read ZrComParameter|100|257"),
       QStringLiteral(">ERROR Exception: field 2 \"257\" is not an instance, a decimal number from 1 to 255")},
      {QStringLiteral("Read ZrComParameter|99999999999999999999|1"),
       QStringLiteral(">ERROR Exception: field 1 \"99999999999999999999\" is not a ZrCom parameter ID, a decimal number from 0 to 65535")},
      {QStringLiteral("Read ZrComParameter|100"), QStringLiteral(">ERROR Exception: field 2 is missing")},
      {QStringLiteral("Bootloader|Get Status"), QStringLiteral(">Idle|0|")},
      {QStringLiteral("Temp ADC Calibration|Load|PT100"), QStringLiteral(">Error Field 1 Parameter not supported")},
      {QStringLiteral("Temp ADC Calibration|Load Hardware depending Default Settings|NoSuchSensor"),
       QStringLiteral(">Error value not available")},
  };
  for (const Case& c : cases) EXPECT_EQ(request(c.line), c.reply) << c.line.toStdString();
  // Read from the simulator and not from a reply, so it confirms that the level really changed in
  // the device.
  EXPECT_EQ(sim.device().identity().rdpLevel, 1);

  // The controller refuses an unknown number or instance: its error number and text, and it
  // stays connected.
  const QString unknown = request(QStringLiteral("Read ZrComParameter|64999|1"));
  EXPECT_TRUE(unknown.startsWith(QLatin1String(">ERROR "))) << unknown.toStdString();
  EXPECT_FALSE(unknown.contains(QLatin1String("ERROR COM"))) << unknown.toStdString();
  // A number followed by text is the form of a refusal by the controller. Neither ">ERROR COM", a
  // lost link, nor ">ERROR Exception: ...", a refusal by the tool itself, matches this pattern.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^>ERROR \\d+ \\S")).match(unknown).hasMatch()) << unknown.toStdString();
  const QString noInstance = request(QStringLiteral("Read ZrComParameter|100|9"));
  // Parameter 100 exists, as instance 1 of it was read in the table, so it is the instance 9 that
  // the controller refuses here.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^>ERROR \\d+ \\S")).match(noInstance).hasMatch()) << noInstance.toStdString();
  EXPECT_TRUE(form.link().gbServiceComOK) << "a controller that answers is connected";
  EXPECT_EQ(request(QStringLiteral("Is Connected")), QStringLiteral(">OK"));

  const QString temperature = request(QStringLiteral("Read ZrComParameter|1000|1"));
  // Checks the form of a float and not its value: one digit before the point, six after it, then a
  // signed exponent of two or three digits, as in "3.150000E+01".
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^>-?\\d\\.\\d{6}E[+-]\\d{2,3}$")).match(temperature).hasMatch())
      << temperature.toStdString();

  // The confirmation code is a setting: a wrong one is refused by the controller.
  h.settings.setValue(kRdpCodeSetting, QStringLiteral("12345678"));
  // The code was changed after the table because setting level 1 there had to succeed. There is no
  // new connection in between, so the request must pick up the changed setting by itself.
  EXPECT_EQ(request(QStringLiteral("JTAG RDP|Set RDP Level|RDP Level 0")), QStringLiteral(">Set RDP Level not successful!"));
  // Still the level set by the table: the refused request changed nothing in the device.
  EXPECT_EQ(sim.device().identity().rdpLevel, 1);
}

// One value by number: written once the controller acknowledged it, as an integer or a float in
// the connection's number format; the controller's refusal keeps the connection.
TEST_F(RemoteCommandsTest, WriteZrComParameterWritesOneValueByNumber) {
  h.connect();
  EXPECT_EQ(request(QStringLiteral("Write ZrComParameter|52309|1|INT|3")), QStringLiteral(">OK"));
  // Parameter 52309 is the recorder's mode, so the written 3 can be checked in the simulator
  // directly.
  EXPECT_EQ(sim.device().recorder().recordMode, 3u);
  // The requests of a line are carried out in order, so the read sees the value just written. 31.5
  // comes back as 3.150000E+01, and the second reply has no ">" of its own, just the separating
  // '<'.
  const QString target = request(QStringLiteral("Write ZrComParameter|3000|1|FLOAT|31.5<Read ZrComParameter|3000|1"));
  EXPECT_EQ(target, QStringLiteral(">OK<3.150000E+01"));
  struct Case {
    QString line;
    QString reply;
  };
  // The limits are those of the 32-bit types: 4294967296 is 2^32, which no 32-bit integer can
  // hold, and 1e39 is above the largest float, about 3.4e38, and is therefore refused as "not a
  // number".
  const Case cases[] = {
      {QStringLiteral("Write ZrComParameter|52309|1|INT|1.5"), QStringLiteral(">ERROR Exception: field 4 \"1.5\" is not a 32-bit integer")},
      {QStringLiteral("Write ZrComParameter|52309|1|INT|4294967296"),
       QStringLiteral(">ERROR Exception: field 4 \"4294967296\" is not a 32-bit integer")},
      {QStringLiteral("Write ZrComParameter|3000|1|FLOAT|1e39"), QStringLiteral(">ERROR Exception: field 4 \"1e39\" is not a number")},
      {QStringLiteral("Write ZrComParameter|3000|1|DOUBLE|1"), QStringLiteral(">ERROR Exception: field 3 \"DOUBLE\" is neither INT nor FLOAT")},
      {QStringLiteral("Write ZrComParameter|70000|1|INT|1"),
       QStringLiteral(">ERROR Exception: field 1 \"70000\" is not a ZrCom parameter ID, a decimal number from 0 to 65535")},
      {QStringLiteral("Write ZrComParameter|3000|1|INT"), QStringLiteral(">ERROR Exception: field 4 is missing")},
  };
  for (const Case& c : cases) EXPECT_EQ(request(c.line), c.reply) << c.line.toStdString();
  // 64999 passes the tool's own checks, since it is below 65536, so this refusal comes from the
  // controller. The link must still count as good afterwards.
  const QString refused = request(QStringLiteral("Write ZrComParameter|64999|1|INT|1"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^>ERROR \\d+ \\S")).match(refused).hasMatch()) << refused.toStdString();
  EXPECT_TRUE(form.link().gbServiceComOK);
}

// The request carries 16 bits of the parameter and 8 of the instance: a number beyond them is
// refused, never cut to its low bits and read as another parameter or instance.
TEST_F(RemoteCommandsTest, ReadZrComParameterRefusesNumbersOutOfRange) {
  h.connect();
  const QString id = QStringLiteral("is not a ZrCom parameter ID, a decimal number from 0 to 65535");
  const QString instance = QStringLiteral("is not an instance, a decimal number from 1 to 255");
  struct Case {
    const char* line;
    QString reply;
  };
  // The numbers are picked so that cutting them to their low bits would hit something valid: 65636
  // is 65536 + 100 and 4294967396 is 2^32 + 100, both giving parameter 100, and instance 257 would
  // become 1.
  const Case cases[] = {
      {"Read ZrComParameter|65636|1", QStringLiteral(">ERROR Exception: field 1 \"65636\" ") + id},
      {"Read ZrComParameter|65536|1", QStringLiteral(">ERROR Exception: field 1 \"65536\" ") + id},
      {"Read ZrComParameter|4294967396|1", QStringLiteral(">ERROR Exception: field 1 \"4294967396\" ") + id},
      {"Read ZrComParameter|100|257", QStringLiteral(">ERROR Exception: field 2 \"257\" ") + instance},
      {"Read ZrComParameter|100|256", QStringLiteral(">ERROR Exception: field 2 \"256\" ") + instance},
      {"Read ZrComParameter|100|0", QStringLiteral(">ERROR Exception: field 2 \"0\" ") + instance},
      {"Read ZrComParameter|100|-1", QStringLiteral(">ERROR Exception: field 2 \"-1\" ") + instance},
  };
  // Drops what connecting has sent, so the search for "?VM" afterwards sees requests from this
  // point on.
  h.simLink.sent.clear();
  for (const Case& c : cases) EXPECT_EQ(request(QLatin1String(c.line)), c.reply) << c.line;
  EXPECT_TRUE(h.simLink.payloadsStartingWith("?VM").empty()) << "nothing out of range reaches the controller";

  // The bounds themselves are sent as they are (the controller may not know them; its refusal
  // keeps the connection).
  request(QStringLiteral("Read ZrComParameter|100|255"));
  request(QStringLiteral("Read ZrComParameter|65535|1"));
  // Behind "?VM" come four hex digits of the parameter and two of the instance: 100 and 255 give
  // "0064" and "FF", 65535 and 1 give "FFFF" and "01". The list was cleared before the refused
  // cases, so exactly these two requests may be in it.
  EXPECT_EQ(h.simLink.payloadsStartingWith("?VM"), (std::vector<std::string>{"?VM0064FF", "?VMFFFF01"}));
}

TEST_F(RemoteCommandsTest, TempAdcCalibrationLoadsTheChosenSet) {
  h.connect();
  Control& rv = control("textBox_PAR_ZR_TOBJ_RV1");
  // Emptied first, so that a text in it afterwards can only come from the loaded set.
  rv.setText(QString());
  EXPECT_EQ(request(QStringLiteral("Temp ADC Calibration|Load Hardware depending Default Settings|PT1000")),
            QStringLiteral(">OK"));
  // The request works through the window's own selection, so the sensor it named is also the one
  // shown as chosen.
  EXPECT_EQ(control("comboBox_ExpertTempLoadDefault").selectedItem(), QStringLiteral("PT1000"));
  EXPECT_FALSE(rv.text().isEmpty()) << "the set was copied into the channels' inputs";
}

TEST_F(RemoteCommandsTest, RecorderSettingsAndData) {
  // Asked before h.connect(), while no data has been recorded. Not even the ">" is sent, so a
  // client has to expect a bare line end here.
  EXPECT_EQ(request(QStringLiteral("DSO|GET ALL DATA")), QString()) << "an empty cache gives an empty line";
  h.connect();
  EXPECT_EQ(request(QStringLiteral("DSO|SET RECORD MODE|2<DSO|SET RECORD ID|7")), QStringLiteral(">OK<OK"));
  EXPECT_EQ(sim.device().recorder().recordMode, 2u);
  EXPECT_EQ(sim.device().recorder().recordId, 7u);
  EXPECT_EQ(request(QStringLiteral("DSO|SET RECORD MODE|two")), QStringLiteral(">ERROR Exception: field 2 \"two\" is not a 32-bit integer"));
  EXPECT_EQ(request(QStringLiteral("DSO|CLEAR")), QStringLiteral(">Error Field 1 Parameter not supported"));

  // From here the simulator's time moves just by advance(). The loop gives 40 steps of 100 ms, 4 s
  // of simulated time, with a cycle after each step to collect data, and no real waiting.
  sim.useManualClock();
  for (int i = 0; i < 40; ++i) {
    sim.advance(100ms);
    form.CommunicationManagement();
  }
  const QString data = request(QStringLiteral("DSO|GET ALL DATA"));
  ASSERT_TRUE(data.startsWith(QLatin1String(">OK|"))) << data.toStdString();
  // Skips the four characters ">OK|". The bar that follows the last group makes split() return one
  // more, empty, element, which is why seven are expected.
  const QStringList groups = data.mid(4).split(QLatin1Char('|'));
  ASSERT_EQ(groups.size(), 7) << "six groups, each followed by |";
  EXPECT_TRUE(groups.last().isEmpty());
  const qsizetype points = groups[0].split(QLatin1Char(';')).size();
  // Splitting an empty group still gives one element, so a count of 1 would not prove that any
  // data came.
  EXPECT_GT(points, 1);
  // The groups are parallel lists: a client pairs their entries by position, so all six must have
  // the same length.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(groups[k].split(QLatin1Char(';')).size(), points) << "group " << k;
}

// Every setting by its file key: the keys in table order, the value each label shows, and an
// entry for the next "Write Config" as an import makes it (a selection by its text or number).
TEST_F(RemoteCommandsTest, EverySettingIsReachableByItsFileKey) {
  h.connect();
  const QStringList keys = request(QStringLiteral("List Settings")).mid(1).split(QLatin1Char('|'));
  const std::vector<BindingRow>& rows = BindingTable::builtIn().rows();
  // Fatal on purpose: the loop below uses the row index for both lists, and a shorter key list
  // would be read past its end.
  ASSERT_EQ(keys.size(), static_cast<qsizetype>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(keys[static_cast<qsizetype>(i)], rows[i].label);

  EXPECT_EQ(request(QStringLiteral("Get Setting|label_PAR_TEC1_MODE")), QLatin1Char('>') + control("label_PAR_TEC1_MODE").text());
  // For this label the value is taken from its tag, whereas the one above is answered by its text.
  EXPECT_EQ(request(QStringLiteral("Get Setting|labelM_PAR_VER_HW_SERNR")),
            QLatin1Char('>') + control("labelM_PAR_VER_HW_SERNR").tag());
  struct Case {
    QString line;
    QString reply;
  };
  // Mode 2 is chosen by number; the refused "7" and "Nothing" after it must leave that choice
  // alone, which the check after "Write Config" confirms. In the reply for "x$y" the '$' comes
  // back as "$24", its own code, because '$' introduces an escape on the line.
  const Case cases[] = {
      {QStringLiteral("Set Setting|label_PAR_TEC1_Set_I|1.25"), QStringLiteral(">OK")},
      {QStringLiteral("Set Setting|label_PAR_TEC1_MODE|Temperature Controller"), QStringLiteral(">OK")},
      {QStringLiteral("Set Setting|label_PAR_TEC2_MODE|1"), QStringLiteral(">OK")},  // "Live Current/Voltage"
      {QStringLiteral("Set Setting|label_PAR_TEC2_MODE|7"), QStringLiteral(">Error value not available")},
      {QStringLiteral("Set Setting|label_PAR_TEC2_MODE|Nothing"), QStringLiteral(">Error value not available")},
      {QStringLiteral("Set Setting|label_PAR_TEC1_Set_I|1e9"), QStringLiteral(">Error value out of Range")},
      {QStringLiteral("Set Setting|label_PAR_OBJ1_TEMPERATURE|20"),
       QStringLiteral(">ERROR Exception: \"label_PAR_OBJ1_TEMPERATURE\" is a value the controller reports; it has no input")},
      {QStringLiteral("Set Setting|label_nothing|1"),
       QStringLiteral(">ERROR Exception: no setting has the key \"label_nothing\" (List Settings names them)")},
      {QStringLiteral("Get Setting|x$y"), QStringLiteral(">ERROR Exception: no setting has the key \"x$24y\" (List Settings names them)")},
      {QStringLiteral("Set Setting|label_PAR_TEC1_Set_I"), QStringLiteral(">ERROR Exception: field 2 is missing")},
  };
  for (const Case& c : cases) EXPECT_EQ(request(c.line), c.reply) << c.line.toStdString();
  // The last value given to this box was the refused 1e9, which stays in it. It is emptied and set
  // again so that "Write Config" finds a valid entry.
  control("textBox_PAR_TEC1_Set_I").setText(QString());
  EXPECT_EQ(request(QStringLiteral("Set Setting|label_PAR_TEC1_Set_I|1.25")), QStringLiteral(">OK"));
  EXPECT_EQ(request(QStringLiteral("Write Config")), QStringLiteral(">OK"));
  EXPECT_EQ(sim.parameter(0x00020004, 1), 1.25);
  // The selections reach the controller as numbers: "Temperature Controller" as 2 for instance 1,
  // and the entry chosen by "1" as 1 for instance 2.
  EXPECT_EQ(sim.parameter(0x00020000, 1), 2.0);
  EXPECT_EQ(sim.parameter(0x00020000, 2), 1.0);
  EXPECT_EQ(request(QStringLiteral("Read Config<Get Setting|label_PAR_TEC1_MODE")),
            QStringLiteral(">OK<Temperature Controller"));
}

// A script written where "." is the decimal separator runs unchanged on a German computer once
// it asks for the point format: its numbers go in and come back with "."; a connection that did
// not ask keeps the window's numbers, and the next client starts with them again.
struct RemoteNumbersGermanTest : GermanLocale, RemoteCommandsTest {};

// The fixture lists GermanLocale before RemoteCommandsTest, and base classes are constructed in
// that order, so the locale base is complete before the window is built. Swapping the two would
// change that.
TEST_F(RemoteNumbersGermanTest, ThePointFormatHoldsForTheConnectionWhateverTheLocale) {
  h.connect();
  const QString current = QStringLiteral("Operation.CH1 Output Stage.Set Current");
  const QString temperature = QStringLiteral("Monitor.CH1 Temperature Measurement.Object Temperature");
  EXPECT_EQ(request(QStringLiteral("Set Parameter|%1|1.5").arg(current)), QStringLiteral(">Error value out of Range"));
  EXPECT_EQ(request(QStringLiteral("Set Parameter|%1|1,5").arg(current)), QStringLiteral(">OK"));
  // The reading in the window's own format, without the ">", kept as the reference for the two
  // later readings.
  const QString shown = request(QStringLiteral("Get Parameter|%1").arg(temperature)).mid(1);
  EXPECT_TRUE(shown.contains(QLatin1Char(','))) << shown.toStdString();

  EXPECT_EQ(request(QStringLiteral("Number Format|Point")), QStringLiteral(">OK"));
  EXPECT_EQ(request(QStringLiteral("Set Parameter|%1|2.25").arg(current)), QStringLiteral(">OK"));
  EXPECT_EQ(control("textBox_PAR_TEC1_Set_I").text(), QStringLiteral("2,25")) << "as a German user types it";
  EXPECT_EQ(request(QStringLiteral("Write Config")), QStringLiteral(">OK"));
  EXPECT_EQ(sim.parameter(0x00020004, 1), 2.25);
  const QString point = request(QStringLiteral("Get Parameter|%1").arg(temperature)).mid(1);
  // The same reading with nothing but the separator changed. The comparison relies on the
  // simulated temperature being the same at both requests.
  EXPECT_EQ(point, QString(shown).replace(QLatin1Char(','), QLatin1Char('.')));
  bool isNumber = false;
  point.toDouble(&isNumber);
  EXPECT_TRUE(isNumber) << point.toStdString();
  EXPECT_EQ(request(QStringLiteral("Set Parameter|%1|3,5").arg(current)), QStringLiteral(">Error value out of Range"));
  // The box is empty and holds neither "3,5" nor the earlier "2,25", so a refused number cannot be
  // mistaken for a valid entry at the next "Write Config".
  EXPECT_EQ(control("textBox_PAR_TEC1_Set_I").text(), QString()) << "a number the window would misread is not typed";

  EXPECT_EQ(request(QStringLiteral("Number Format|Comma")),
            QStringLiteral(">ERROR Exception: field 1 \"Comma\" is not a number format (Point or Locale)"));
  // Both requests travel on one line, so the change of format already holds for the request behind
  // it. section() from 1 takes the text after '<', which carries no ">" and can be compared with
  // the reference directly.
  EXPECT_EQ(request(QStringLiteral("Number Format|Locale<Get Parameter|%1").arg(temperature)).section(QLatin1Char('<'), 1),
            shown);
}

// What a person at the window would have read, for a script: each box and status text once, with
// its time, oldest first, at most 100 a reply; a new connection is given them again.
TEST_F(RemoteCommandsTest, GetMessagesGivesEachBoxAndStatusTextOnce) {
  MessageLog& log = form.messages();
  request(QStringLiteral("Get Messages"));  // what the start-up said
  EXPECT_EQ(request(QStringLiteral("Get Messages")), QStringLiteral(">")) << "nothing new";
  // Holds the two characters that cannot travel inside a message: a line break would end the
  // reply, and '|' separates the messages. They arrive as ". " and "$7C", so "failed." followed by
  // the break reads "failed.. Check".
  log.recordBox(QStringLiteral("Write Config failed.\nCheck the|cable"));
  // Setting the label's text is enough to have it recorded; unlike the box above, the status text
  // is not handed to the log by the test.
  control("label_status").setText(QStringLiteral("Searching"));
  const QStringList given = request(QStringLiteral("Get Messages")).mid(1).split(QLatin1Char('|'));
  ASSERT_EQ(given.size(), 2) << given.join(QLatin1Char('|')).toStdString();
  const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
  EXPECT_TRUE(stamp.match(given[0]).hasMatch()) << given[0].toStdString();
  EXPECT_TRUE(given[0].endsWith(QLatin1String(" box Write Config failed.. Check the$7Ccable"))) << given[0].toStdString();
  EXPECT_TRUE(given[1].endsWith(QLatin1String(" status Searching"))) << given[1].toStdString();

  // 150 messages are more than one reply holds, so the first reply brings numbers 0 to 99 and the
  // second the remaining 50, ending with 149. Nothing is lost or repeated at the seam.
  for (int i = 0; i < 150; ++i) log.recordBox(QStringLiteral("box %1").arg(i));
  const QStringList first = request(QStringLiteral("Get Messages")).mid(1).split(QLatin1Char('|'));
  ASSERT_EQ(first.size(), 100);
  EXPECT_TRUE(first.front().endsWith(QLatin1String(" box box 0")));
  const QStringList rest = request(QStringLiteral("Get Messages")).mid(1).split(QLatin1Char('|'));
  ASSERT_EQ(rest.size(), 50);
  EXPECT_TRUE(rest.back().endsWith(QLatin1String(" box box 149")));

  // Stands for a new client: the position of what has been handed out starts over while the log
  // keeps its entries. More than 100 are stored, so the first reply is full again.
  form.remoteCommands().beginConnection();
  EXPECT_EQ(request(QStringLiteral("Get Messages")).mid(1).split(QLatin1Char('|')).size(), 100) << "a new client";
}

TEST_F(RemoteCommandsTest, IsFlashReadyFollowsTheResetButton) {
  h.connect();
  control("button_Reset").setEnabled(true);
  EXPECT_EQ(request(QStringLiteral("IsFlashReady")), QStringLiteral(">Yes"));
  control("button_Reset").setEnabled(false);
  // Done by hand instead of through request(): no cycle runs after the button is disabled, and the
  // connection word is given as "OK" instead of being read from the link. The bytes are therefore
  // compared with their CR LF.
  RemoteReply reply;
  ProcessMessage(QStringLiteral("IsFlashReady"), form.remoteCommands(), reply);
  EXPECT_EQ(reply.finish(QStringLiteral("OK")), QByteArray(">No\r\n"));
}

// While a client drives the tool, the box of a failed read reaches no window: the request is
// answered, the box's text is in the status line and the debug output. Without a client the
// window shows it as always.
TEST_F(RemoteCommandsTest, AFailedReadShowsItsBoxOnlyWhenNoClientIsConnected) {
  // Needed for the check of textBox_debug at the end of the loop.
  control("checkBox_EnableDebugOutput").setChecked(true);
  // The read's own requests are the first to fail (a failure before them would drop the request).
  form.cycleSlots().replace(CycleSlot::PAR_ConfigCyclicRead, {});
  for (const bool client : {true, false}) {
    SCOPED_TRACE(client ? "remote client connected" : "nobody scripting");
    // Removes the box of the previous round, so that a box found later belongs to this one.
    h.dialogs.clear();
    // Connects anew in each round, because the failed read of the round before has cost the link.
    // It must come before the fault is switched on.
    h.connect();
    form.attendance().remoteClientConnected = client;
    // With 1, every message is dropped, so the read cannot succeed and is answered by ">ERROR
    // COM".
    sim.faults().dropEveryNth = 1;
    EXPECT_EQ(request(QStringLiteral("Read Config")), QStringLiteral(">ERROR COM"));
    // Ends the fault before the next round, whose h.connect() needs a controller that answers.
    sim.faults().clear();
    // The test for empty comes first because back() on an empty list is undefined, and in the
    // round with a client the list may well be empty.
    const bool shown = !h.dialogs.messages().empty() &&
                       h.dialogs.messages().back().text == QLatin1String("Read Configuration Error");
    EXPECT_EQ(shown, !client);
    if (client) {
      // With a client connected, the error must not vanish along with its box: it has to be found
      // in the status line and in the debug output.
      EXPECT_TRUE(showsGoneSinceThen(control("label_status").text(), QStringLiteral("Error: Read Configuration Error")))
          << control("label_status").text().toStdString();
      EXPECT_TRUE(control("textBox_debug").text().contains(QLatin1String("answered OK without a person")));
    }
  }
}

}  // namespace
}  // namespace vkc::test
