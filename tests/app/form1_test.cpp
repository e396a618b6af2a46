/*
 * Checks the main window and its small helpers without a controller: the title and state display
 * as functions of their inputs, then a whole Form1 on scripted dialogs and a temporary settings
 * file. Tests on the form act through its named controls and read the outcome from controls,
 * request flags or recorded boxes. Form1_Load comes first where pages or start arguments matter.
 * Request buttons additionally need the link flags set and the request gate updated before a click
 * counts.
 */
#include "app/form1.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "app/access_code.h"
#include "app/state_display.h"
#include "app/window_title.h"
#include "controls/colors.h"
#include "controls/scripted_dialogs.h"
#include "tests/support/scripted_link.h"

namespace vkc {
namespace {

TEST(WindowTitle, Examples) {
  const QString base = QStringLiteral("VKC Service Software ");
  struct Case {
    TitleInputs inputs;
    QString expected;
  };
  // The title grows with what is known. Without an address text just the version follows the base;
  // with one, the kind of link is added, then the host for Ethernet. An address of 0 adds no "#"
  // part: the last case ends after "host" although its text is "0".
  const Case cases[] = {
      {{base, false, {}, 0, {}}, QStringLiteral("VKC Service Software           V 5.10")},
      {{base, true, QStringLiteral("10.0.0.5"), 3, QStringLiteral("3")},
       QStringLiteral("VKC Service Software           V 5.10          Ethernet:   10.0.0.5   #3")},
      {{base, false, {}, 12, QStringLiteral("12")},
       QStringLiteral("VKC Service Software           V 5.10          USB:   #12")},
      {{base, true, QStringLiteral("host"), 0, QStringLiteral("0")},
       QStringLiteral("VKC Service Software           V 5.10          Ethernet:   host")},
  };
  for (const Case& c : cases) EXPECT_EQ(buildWindowTitle(c.inputs), c.expected);
}

TEST(StateDisplay, TextAndColourByCode) {
  struct Case {
    bool connected;
    std::optional<int> code;
    const char* text;
    QColor color;
  };
  // Codes 0 to 5 have their own text and colour, and 6 shows what a code outside them gives. The
  // last case has a valid code, 2, but no connection: the display is emptied and turns gray
  // instead of showing "Run".
  const Case cases[] = {
      {true, 0, "Init", colors::kSkyBlue},     {true, 1, "Ready", colors::kOrange},
      {true, 2, "Run", colors::kLime},         {true, 3, "Error", colors::kRed},
      {true, 4, "Bootloader", colors::kYellow}, {true, 5, "Resetting...", colors::kSkyBlue},
      {true, 6, "Unknow", colors::kBlack},     {false, 2, "", colors::kGray},
  };
  for (const Case& c : cases) {
    // Starts with "old", so the case without a connection has to clear the text actively to pass.
    Control label(ControlKind::Label, QStringLiteral("label_DriverStatus"), QStringLiteral("old"));
    LinkState link;
    link.gbServiceComOK = c.connected;
    SetStateInfo(link, [&] { return c.code; }, label);
    EXPECT_EQ(label.text(), QLatin1String(c.text));
    EXPECT_EQ(label.tag(), QLatin1String(c.text));
    EXPECT_EQ(label.backColor(), c.color);
  }
  // A failed status request leaves the display as it was.
  Control label(ControlKind::Label, QStringLiteral("label_DriverStatus"), QStringLiteral("Run"));
  LinkState link;
  // The bootloader connection alone counts as connected. Without either flag the text would be
  // cleared, as in the last case above; here the empty result is what leaves "Run" standing.
  link.gbBootloaderComOK = true;
  SetStateInfo(link, [] { return std::optional<int>(); }, label);
  EXPECT_EQ(label.text(), QStringLiteral("Run"));
}

// The members build on each other in this order: the settings file lies in the temporary
// directory, and the form uses the dialogs, the sleeper and the settings. Destruction runs
// backwards, so the directory is removed after the settings are closed.
struct Form1Fixture : ::testing::Test {
  QTemporaryDir dir;
  QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  ScriptedDialogs dialogs;
  testing::CountingSleeper sleeper;
  Form1 form{dialogs, sleeper, settings};
  ControlModel& controls = form.controls();

  QStringList tabs() const { return controls[QStringLiteral("tabControl1")].items(); }
  // The tab control's items are the names of the page controls, so each caption has to be looked
  // up. Joined in tab order, the result lets endsWith check order and presence together.
  QString tabTexts() const {
    QStringList texts;
    for (const QString& page : tabs()) texts << controls[page].text();
    return texts.join(QLatin1Char(','));
  }
};

TEST_F(Form1Fixture, LoadRemovesTheGatedPagesAndLoginRestoresThem) {
  form.Form1_Load({QStringLiteral("vkc-service")});
  EXPECT_TRUE(tabTexts().endsWith(QStringLiteral("Maintenance,Advanced,Events"))) << tabTexts().toStdString();
  EXPECT_EQ(controls[QStringLiteral("Form1")].text(), QStringLiteral("VKC Service Software           V 5.10"));

  Control& entry = controls[QStringLiteral("textBox_login")];
  entry.setText(QStringLiteral("Plumo"));  // case matters
  controls[QStringLiteral("button_login")].click();
  // A wrong entry is cleared too, but the pages stay hidden and the entry stays usable for another
  // try.
  EXPECT_TRUE(entry.text().isEmpty());
  EXPECT_TRUE(tabTexts().endsWith(QStringLiteral("Advanced,Events")));
  EXPECT_FALSE(controls[QStringLiteral("groupBox_SystemDebugValues")].visible());

  entry.setText(QStringLiteral("plumo"));
  // Enter in the box does the same as the login button, which was used for the wrong entry above.
  entry.pressEnter();
  EXPECT_TRUE(tabTexts().endsWith(QStringLiteral("Advanced,Events,ZR,Control,Debug"))) << tabTexts().toStdString();
  // After a successful login both ways in are closed, so the pages cannot be restored a second
  // time.
  EXPECT_FALSE(entry.enabled());
  EXPECT_FALSE(controls[QStringLiteral("button_login")].enabled());
  EXPECT_TRUE(entry.text().isEmpty());
  for (const char* group : {"groupBox_TEC1_DriverDebugVal", "groupBox_TEC2_DriverDebugVal",
                            "groupBox_SystemDebugValues", "groupBoxPowerSupplyTemperatures"}) {
    EXPECT_TRUE(controls[QLatin1String(group)].visible()) << group;
  }
}

// The window installs the box decorator: started with /Unattended, the features' boxes reach no
// window; without it they do.
TEST_F(Form1Fixture, UnattendedStartKeepsBoxesFromTheWindow) {
  const MessageBoxRequest box{QStringLiteral("Read Configuration Error"), QStringLiteral("Error"), MessageButtons::OK,
                              MessageIcon::Error, {}};
  form.Form1_Load({QStringLiteral("vkc-service")});
  form.dialogs().showMessage(box);
  EXPECT_EQ(dialogs.messages().size(), 1u);
  // Loading again on the same form applies the new start arguments: the count of boxes stays at 1,
  // and the text goes to the status line as caption, colon and message.
  form.Form1_Load({QStringLiteral("vkc-service"), QStringLiteral("/Unattended")});
  form.dialogs().showMessage(box);
  EXPECT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(controls[QStringLiteral("label_status")].text(), QStringLiteral("Error: Read Configuration Error"));
}

TEST_F(Form1Fixture, ButtonsRaiseTheirRequestFlagsOnlyWhileAConnectionServesThem) {
  // Nothing connected: the buttons are disabled, and a click (a script's too) does nothing.
  controls[QStringLiteral("button_Reset")].click();
  controls[QStringLiteral("button_WriteConfig")].click();
  EXPECT_FALSE(controls[QStringLiteral("button_Reset")].enabled());
  EXPECT_FALSE(form.flags().gbButton_Reset);
  EXPECT_FALSE(form.flags().gbButton_WriteConfig_Clicked);

  form.link().gbServiceComOK = true;
  form.link().gbBootloaderComOK = true;
  // The link flags are set by hand here, so the gate has to be told to apply them to the buttons;
  // the clicks that follow count because the buttons are enabled by then.
  form.requestGate().update();
  controls[QStringLiteral("button_Reset")].click();
  controls[QStringLiteral("button_WriteConfig")].click();
  EXPECT_TRUE(form.flags().gbButton_Reset);
  EXPECT_TRUE(form.flags().gbButton_WriteConfig_Clicked);
  EXPECT_FALSE(form.flags().gbButton_ReadConfig_Clicked);
}

TEST(AccessCodeTest, StoredOnlyAsSaltedHashAndChangeable) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("settings.ini"));
  {
    // The inner block ends the life of this QSettings, which writes pending changes to the file on
    // destruction. The raw bytes are read after that.
    QSettings settings(path, QSettings::IniFormat);
    AccessCode code(settings);
    EXPECT_TRUE(code.matches(QStringLiteral("plumo")));
    // Blanks count: the entry is compared as typed, not trimmed.
    EXPECT_FALSE(code.matches(QStringLiteral("plumo ")));
    code.change(QStringLiteral("n3w-code"));
    EXPECT_FALSE(code.matches(QStringLiteral("plumo")));
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray stored = file.readAll();
  EXPECT_FALSE(stored.contains("n3w-code"));
  EXPECT_FALSE(stored.contains("plumo"));
  QSettings reopened(path, QSettings::IniFormat);
  // A new AccessCode on a new QSettings still accepts the changed code, so all that the comparison
  // needs is in the file.
  EXPECT_TRUE(AccessCode(reopened).matches(QStringLiteral("n3w-code")));
}

}  // namespace
}  // namespace vkc
