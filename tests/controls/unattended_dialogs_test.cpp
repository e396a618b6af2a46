// Message boxes while nobody may be at the window: with a remote client or /Unattended they
// reach neither the window nor a person; their text goes to the status line and the debug
// output and they take their default answer. With neither, the window's boxes are untouched.
// Either way the box's text is kept in the message log.

#include <gtest/gtest.h>

#include "controls/control_model.h"
#include "controls/debug_output.h"
#include "controls/message_log.h"
#include "controls/scripted_dialogs.h"
#include "controls/unattended_dialogs.h"

namespace vkc {
namespace {

struct UnattendedFixture : ::testing::Test {
  UnattendedFixture() { controls.add(ControlKind::CheckBox, QStringLiteral("checkBox_EnableDebugOutput")).setChecked(true); }

  ControlModel controls;
  Control& status = controls.add(ControlKind::Label, QStringLiteral("label_status"));
  Control& debugBox = controls.add(ControlKind::TextBox, QStringLiteral("textBox_debug"));
  DebugOutput debug{controls};
  ScriptedDialogs window;
  Attendance attendance;
  MessageLog messages;
  UnattendedDialogs dialogs{window, attendance, controls, debug, messages};
};

TEST_F(UnattendedFixture, BoxesByWhoIsThere) {
  const MessageBoxRequest ok{QStringLiteral("Read Configuration Error"), QStringLiteral("Error"), MessageButtons::OK,
                             MessageIcon::Error, {}};
  const MessageBoxRequest question{QStringLiteral("Write the imported configuration anyway?"),
                                   QStringLiteral("Configuration Backup"), MessageButtons::YesNo,
                                   MessageIcon::Warning, {}, MessageResult::No};
  // A question whose safe answer is Yes keeps it; one that names none is answered No.
  const MessageBoxRequest yesQuestion{QStringLiteral("Go on?"), QStringLiteral("Q"), MessageButtons::YesNo,
                                      MessageIcon::None, {}, MessageResult::Yes};
  const MessageBoxRequest unnamed{QStringLiteral("Sure?\nReally?"), QStringLiteral("Q"), MessageButtons::YesNo,
                                  MessageIcon::None, {}};
  struct Case {
    const char* who;
    bool remoteClient, unattendedSwitch;
    const MessageBoxRequest& box;
    MessageResult answer;        // what the caller gets
    bool shown;                  // the window's box was shown
    const char* statusText;      // nullptr: the status line is untouched
    const char* logged;          // the text the message log keeps
  };
  const Case cases[] = {
      {"remote client, OK box", true, false, ok, MessageResult::OK, false, "Error: Read Configuration Error",
       "Error: Read Configuration Error"},
      {"remote client, Yes/No box", true, false, question, MessageResult::No, false,
       "Configuration Backup: Write the imported configuration anyway?",
       "Configuration Backup: Write the imported configuration anyway?"},
      {"/Unattended, OK box", false, true, ok, MessageResult::OK, false, "Error: Read Configuration Error",
       "Error: Read Configuration Error"},
      {"/Unattended, Yes/No box", false, true, question, MessageResult::No, false,
       "Configuration Backup: Write the imported configuration anyway?",
       "Configuration Backup: Write the imported configuration anyway?"},
      {"both, Yes/No box whose safe answer is Yes", true, true, yesQuestion, MessageResult::Yes, false, "Q: Go on?",
       "Q: Go on?"},
      {"/Unattended, Yes/No box that names no answer", false, true, unnamed, MessageResult::No, false,
       "Q: Sure? Really?", "Q: Sure? Really?"},
      // The window's scripted box answers Yes to a question nobody queued an answer for.
      {"neither, OK box", false, false, ok, MessageResult::OK, true, nullptr, "Error: Read Configuration Error"},
      {"neither, Yes/No box", false, false, question, MessageResult::Yes, true, nullptr,
       "Configuration Backup: Write the imported configuration anyway?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    window.clear();
    status.setText(QStringLiteral("Connected"));
    debugBox.setText(QString());
    attendance = Attendance{c.unattendedSwitch, c.remoteClient};
    const std::size_t logged = messages.entries().size();
    EXPECT_EQ(dialogs.showMessage(c.box), c.answer);
    ASSERT_EQ(messages.entries().size(), logged + 1);
    EXPECT_EQ(messages.entries().back().kind, MessageKind::Box);
    EXPECT_EQ(messages.entries().back().text, QLatin1String(c.logged));
    ASSERT_EQ(window.messages().size(), c.shown ? 1u : 0u);
    if (c.shown) {
      EXPECT_EQ(window.messages().front().text, c.box.text);
      EXPECT_EQ(status.text(), QStringLiteral("Connected"));
      EXPECT_TRUE(debugBox.text().isEmpty());
      continue;
    }
    EXPECT_EQ(status.text(), QLatin1String(c.statusText));
    EXPECT_TRUE(debugBox.text().contains(QLatin1String(c.statusText))) << debugBox.text().toStdString();
    EXPECT_TRUE(debugBox.text().contains(c.answer == MessageResult::Yes  ? QLatin1String("answered Yes")
                                         : c.answer == MessageResult::No ? QLatin1String("answered No")
                                                                         : QLatin1String("answered OK")));
  }
}

// A file dialog opens only at a person's click: shown while a client is connected, cancelled with
// a status line under /Unattended.
TEST_F(UnattendedFixture, FileDialogsAreCancelledOnlyUnderTheUnattendedSwitch) {
  struct AnsweringWindow : ScriptedDialogs {
    std::optional<QString> chooseFile(const FileDialogRequest&) override { return QStringLiteral("/tmp/chosen.ini"); }
  } answering;
  UnattendedDialogs files{answering, attendance, controls, debug, messages};
  const FileDialogRequest request{QStringLiteral("openFileDialog_Ini"), FileDialogMode::Open, {}, {}, {}, {}};
  attendance.remoteClientConnected = true;
  EXPECT_EQ(files.chooseFile(request), QStringLiteral("/tmp/chosen.ini"));
  EXPECT_TRUE(status.text().isEmpty());
  attendance.unattendedSwitch = true;
  EXPECT_EQ(files.chooseFile(request), std::nullopt);
  EXPECT_TRUE(status.text().contains(QLatin1String("openFileDialog_Ini cancelled"))) << status.text().toStdString();
  EXPECT_TRUE(debugBox.text().contains(QLatin1String("openFileDialog_Ini cancelled")));
}

}  // namespace
}  // namespace vkc
