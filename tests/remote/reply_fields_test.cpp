// Every command of the window answers in one line, whatever its fields hold: a line feed, "|",
// "<" or ">" in a field of the request, in a label the controller filled, or in a file's name
// is cleaned on its way into the reply, so a client that splits replies at them, or reads up to
// the line feed, never falls out of step with the tool.
#include <gtest/gtest.h>

#include <QDir>
#include <QHash>

#include <vector>

#include "remote/connection_commands.h"
#include "remote/remote_reply.h"
#include "tests/support/form1_harness.h"

namespace vkc::test {
namespace {

// Fields that reach each sub-command's own code; a command not listed is tried with none.
const QHash<QString, std::vector<QStringList>>& fieldsOf() {
  static const QHash<QString, std::vector<QStringList>> fields = {
      {QStringLiteral("Bootloader"), {{"Start", "fw.hex"}, {"Get Status"}, {"Cancel"}}},
      {QStringLiteral("Lookup Table"), {{"Load", "t.csv"}, {"Download", "1"}, {"Get Status", "1"}, {"Cancel", "1"}}},
      {QStringLiteral("Auto Tuning"),
       {{"Start", "1"}, {"Cancel", "1"}, {"Get Status", "1"}, {"Get Results", "1"}, {"Copy", "1", "0"}}},
      {QStringLiteral("DSO"), {{"SET RECORD MODE", "1"}, {"SET RECORD ID", "1"}, {"GET ALL DATA"}}},
      {QStringLiteral("Recorder Log"), {{"Start", "log.csv"}, {"Stop"}}},
      {QStringLiteral("JTAG RDP"), {{"Get RDP Level"}, {"Set RDP Level", "RDP Level 0"}}},
      {QStringLiteral("Set Parameter"),
       {{"Operation.CH1 Output Stage.Set Current", "1.5"}, {"Operation.CH1 Output Stage Enable.Output Enable", "Static ON"}}},
      {QStringLiteral("Get Parameter"), {{"Monitor.UniqueId"}, {"Device Status"}}},
      {QStringLiteral("Temp ADC Calibration"), {{"Load Hardware depending Default Settings", "PT100"}}},
      {QStringLiteral("Import Expert TMeas"), {{"Yes"}}},
      {QStringLiteral("Import Config"), {{"c.ini"}}},
      {QStringLiteral("Export Config"), {{"c.ini"}}},
      {QStringLiteral("Read ZrComParameter"), {{"100", "1"}}},
  };
  return fields;
}

// A line feed travels inside a request; the framing characters cannot, but may still reach a
// command through a file's name or a label, and a command must not rely on where a text came
// from. The second form is a usable file name, so it gets past the path checks.
const QString kHostile[] = {QStringLiteral("x\ny"), QStringLiteral("a|b<c>d"), QStringLiteral("e\r\nf$3Eg")};

struct Case {
  QStringList fields;  // the command's name first
  std::string name() const { return fields.join(QLatin1Char('|')).toStdString(); }
};

// Each base field list of every registered command with each hostile text in fields 0 to 3.
std::vector<Case> hostileCases(const RemoteCommands& commands) {
  std::vector<Case> cases;
  for (const QString& name : commands.names()) {
    for (const QStringList& base : fieldsOf().value(name, {QStringList{}})) {
      for (const QString& hostile : kHostile) {
        for (qsizetype position = 0; position <= std::max<qsizetype>(3, base.size() + 1); ++position) {
          QStringList fields = QStringList{name} + base;
          while (fields.size() <= position) fields << QStringLiteral("1");
          fields[position] = hostile;
          cases.push_back({fields});
        }
      }
    }
  }
  return cases;
}

struct ReplyFieldsTest : ::testing::Test {
  ReplyFieldsTest() {
    // Relative paths land in the test's folder.
    QDir::setCurrent(h.dir.path());
    h.connect();
    // What the controller and the files showed: text with every character that frames a reply.
    for (const auto& control : h.form.controls().all()) {
      if (control->kind() != ControlKind::Label) continue;
      control->setTag(control->tag() + QStringLiteral("<\n|>"));
      control->setText(control->text() + QStringLiteral("<\r|>"));
    }
  }
  ~ReplyFieldsTest() override { QDir::setCurrent(previousDirectory); }

  QString previousDirectory = QDir::currentPath();
  Form1Harness h;
};

void expectClean(const QString& reply, const Case& c) {
  for (const char framing : {'\n', '\r', '<', '>'}) {
    EXPECT_FALSE(reply.contains(QLatin1Char(framing))) << c.name() << " -> " << reply.toStdString();
  }
  for (const QString& hostile : kHostile) {
    EXPECT_FALSE(reply.contains(hostile)) << c.name() << " -> " << reply.toStdString();
  }
  EXPECT_FALSE(reply.contains(QStringLiteral("a|b"))) << c.name() << " -> " << reply.toStdString();
}

TEST_F(ReplyFieldsTest, EveryFieldOfEveryCommandIsCleanedInItsReply) {
  const RemoteCommands& commands = h.form.remoteCommands();
  const std::vector<Case> cases = hostileCases(commands);
  ASSERT_GT(commands.names().size(), fieldsOf().size());
  // Twice, with a cycle between: the work the first round handed over (an update, a download,
  // a log) has then run and left its own texts behind for the second round's status replies.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      if (const std::optional<QString> reply = commands.run(c.fields)) expectClean(*reply, c);
    }
    h.form.CommunicationManagement();
  }
}

// Through the reply line as the server sends it: a line feed in any field of any command
// leaves one line, with one sub-reply per sub-request that gives one.
TEST_F(ReplyFieldsTest, ALineFeedInAnyFieldLeavesOneReplyLine) {
  const RemoteCommands& commands = h.form.remoteCommands();
  for (const Case& c : hostileCases(commands)) {
    if (!c.fields.join(QString()).contains(QLatin1Char('\n')) || c.fields.join(QString()).contains(QLatin1Char('|')) ||
        c.fields.join(QString()).contains(QLatin1Char('\r'))) {
      continue;  // only what a request line can carry
    }
    const bool answered = commands.run(c.fields).has_value();
    RemoteReply reply;
    ProcessMessage(c.fields.join(QLatin1Char('|')) + QStringLiteral("<Is Connected"), commands, reply);
    const QByteArray line = reply.finish(connectionWord(h.form.link()));
    ASSERT_TRUE(line.endsWith("\r\n")) << c.name();
    const QByteArray body = line.chopped(2);
    EXPECT_FALSE(body.contains('\n') || body.contains('\r')) << c.name() << " -> " << body.constData();
    ASSERT_TRUE(body.startsWith('>')) << c.name();
    const QList<QByteArray> subReplies = body.mid(1).split('<');
    EXPECT_EQ(subReplies.size(), answered ? 2 : 1) << c.name() << " -> " << body.constData();
    EXPECT_EQ(subReplies.back(), "OK") << c.name() << " -> " << body.constData();
  }
}

}  // namespace
}  // namespace vkc::test
