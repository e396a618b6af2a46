// The "Auto Tuning" page in the real window against the in-process simulated controller, whose
// tuning values are set directly: what each cycle reads and shows, the end-of-run read, start,
// cancel and the copy into the controller settings.

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "autotune/auto_tuning.h"
#include "params/entry_owners.h"
#include "sim/modules/autotune.h"
#include "tests/params/engine_fixture.h"
#include "tests/support/form1_harness.h"

namespace vkc::test {
namespace {

namespace tv = sim::tunevalue;

// The window connected to the simulated controller, with the page's cycle step on its own.
struct PageHarness : Form1Harness {
  PageHarness() { connect(); }

  // Runs this one step instead of the whole communication cycle, so the requests recorded
  // afterwards belong to the page alone.
  void run() { form.cycleSlots().run(CycleSlot::AutoTune_Run); }
  // Channels count from 1. The assertion leaves just this helper when the simulation rejects the
  // value; the calling test is marked as failed but goes on.
  void setDevice(std::uint32_t id, double value, unsigned channel = 1) { ASSERT_TRUE(sim.setParameter(id, channel, value)); }
  // Reads first, then writes, whatever order they were sent in. Comparing the result with a list
  // of reads therefore also shows that nothing was written.
  std::vector<std::string> zrRequests() {
    std::vector<std::string> found = simLink.payloadsStartingWith("?VR");
    for (const std::string& set : simLink.payloadsStartingWith("VS")) found.push_back(set);
    return found;
  }
};

struct AutoTuningPage : ::testing::Test, PageHarness {};

// A ZrCom request payload without its value: "?VR" or "VS", number and channel in hexadecimal.
std::string zr(const char* request, int zrId, int channel) {
  // For example, number 51021 on channel 2 is C74D in hexadecimal, so the read starts with
  // "?VRC74D02". Qt gives lower-case digits, hence toUpper.
  return request + QStringLiteral("%1%2").arg(zrId, 4, 16, QLatin1Char('0')).arg(channel, 2, 16, QLatin1Char('0')).toUpper().toStdString();
}

TEST_F(AutoTuningPage, ProgressIsCutTowardsZeroAndKeptInTheBar) {
  struct Case {
    double progress;
    // Fractions are dropped, not rounded: 99.9 shows 99, so the bar is not full before the tuning
    // is. Values outside 0 to 100 stop at the ends, and NaN, which has no integer value, shows 0.
    int shown;
  } cases[] = {{99.9, 99}, {-3, 0}, {250, 100}, {42.0, 42}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const Case& c : cases) {
    setDevice(tv::kProgress, c.progress);
    run();
    EXPECT_EQ(control("progressBar_AutoTune").value(), c.shown) << c.progress;
  }
}

TEST_F(AutoTuningPage, ReadsEveryResultInOrderAndShowsItWithItsUnit) {
  struct Case {
    std::uint32_t id;
    double value;
    const char* label;
    const char* text;
  } cases[] = {
      {tv::kAmplitude2, 0.24509, "label_AutoTune_2a", "0.245 °C"},
      {tv::kOutput2, 50.0, "label_AutoTune_2d", "50.0 %"},
      {tv::kKu, 263.27, "label_AutoTune_Ku", "263.3 %/°C"},
      {tv::kTu, 4.9975, "label_AutoTune_Tu", "5.0 s"},
      {tv::kKp, 157.964, "label_AutoTune_Kp", "157.964 %/°C"},
      {tv::kTi, 2.49875, "label_AutoTune_Ti", "2.499 s"},
      {tv::kTd, 0.6247, "label_AutoTune_Td", "0.625 s"},
      {tv::kSlowKp, 82.2728, "label_AutoTune_SlowKp", "82.273 %/°C"},
      {tv::kSlowTi, 10.9945, "label_AutoTune_SlowTi", "11.0 s"},
      {tv::kCoarseRamp, 0.3082, "label_AutoTune_RampMaxSpeed", "0.308 °C/s"},
      {tv::kProximity, 0.77, "label_AutoTune_RampProxWidth", "0.8 °C"},
      {tv::kDamping, 0.8798, "label_AutoTuning_DPartDampingValue", "0.880"},
  };
  // Set on channel 2, with the selection moved to index 1 below: the channel is the index plus
  // one. A page that read channel 1 would show other values.
  for (const Case& c : cases) setDevice(c.id, c.value, 2);
  control("comboBox_AutoTune_TEC_Instance").setSelectedIndex(1);
  // Connecting has already sent requests; the list is emptied so that it holds one cycle.
  simLink.sent.clear();
  run();
  for (const Case& c : cases) EXPECT_EQ(control(c.label).text(), QString::fromUtf8(c.text)) << c.label;

  // Progress, the twelve results, then the status: fourteen reads of channel 2 every cycle.
  std::vector<std::string> expected = {zr("?VR", 51021, 2)};
  // The order follows the table above, not the numbers: 51022 and 51023, the slow Kp and Ti, come
  // before 51017 and 51018, the ramp speed and the proximity width.
  for (int zrId : {51010, 51011, 51012, 51013, 51014, 51015, 51016, 51022, 51023, 51017, 51018, 51024}) {
    expected.push_back(zr("?VR", zrId, 2));
  }
  expected.push_back(zr("?VR", 51020, 2));
  EXPECT_EQ(zrRequests(), expected);
}

TEST_F(AutoTuningPage, StatusTextsAndAnUnknownStatusKeepsTheText) {
  // The rows run one after the other on the same page, so their order matters: status 7 is
  // expected to show the text that status 4 left behind, and would show another one if it were
  // moved.
  struct Case {
    int status;
    const char* text;
  } cases[] = {
      {0, "Idle. Press Start to Tune!"},   {1, "Ramping to Target Temperature..."},
      {2, "Preparing for Acquisition..."}, {3, "Acquiring Data..."},
      {4, "Success. Tuning Complete!"},    {7, "Success. Tuning Complete!"},
      {10, "Error. Check Error Number!"},  {-1, "Error. Check Error Number!"},
  };
  for (const Case& c : cases) {
    setDevice(tv::kStatus, c.status);
    run();
    EXPECT_EQ(control("label_AutoTune_Status").text(), QLatin1String(c.text)) << c.status;
  }
}

TEST(AutoTuningRun, TheEndOfARunReadsTheConfigurationOnce) {
  // The read is raised in the cycle where a running status (1 to 3) is followed by 0, 4 or 10, so
  // a cancelled and a failed run count as ends too. In {3, 4, 4} the second 4 follows an end and
  // raises nothing. In {3, 7, 4} the unknown 7 is no end, and it also breaks the link between 3
  // and 4.
  struct Case {
    std::vector<int> statuses;
    std::vector<bool> readRaised;  // after each cycle
  } cases[] = {
      {{3, 4, 4}, {false, true, false}},
      {{0, 4}, {false, false}},
      {{4}, {false}},  // the first cycle has seen no run
      {{1, 2, 10}, {false, false, true}},
      {{2, 0}, {false, true}},
      {{3, 7, 4}, {false, false, false}},
  };
  for (const Case& c : cases) {
    // A new page for each case, because the page remembers the status of the cycle before.
    PageHarness page;
    for (std::size_t i = 0; i < c.statuses.size(); ++i) {
      page.setDevice(tv::kStatus, c.statuses[i]);
      // Lowered before each cycle, so the check tells whether this cycle raised it and not an
      // earlier one.
      page.form.flags().gbButton_ReadConfig_Clicked = false;
      page.run();
      EXPECT_EQ(page.form.flags().gbButton_ReadConfig_Clicked, c.readRaised[i]) << "status " << c.statuses[i] << " at " << i;
    }
  }
}

TEST_F(AutoTuningPage, HintsAtTheOutputAndTheInputSelectionOfTheChosenChannel) {
  struct Case {
    int channel;
    const char* enable;
    const char* mode;
    const char* hint;
  } cases[] = {
      {1, "Static ON", "Temperature Controller", ""},
      {1, "Static OFF", "Temperature Controller", "Please set 'Output Enable' to 'Static ON' on the 'Operation' page"},
      {1, "Static ON", "Static Current/Voltage", "Please set 'Output Stage Control Input Selection' to 'Temperature Controller' on the 'Operation' page"},
      {1, "Static OFF", "Live Current/Voltage", "Please set 'Output Stage Control Input Selection' to 'Temperature Controller' on the 'Operation' page"},
      {2, "Static OFF", "Temperature Controller", "Please set 'Output Enable' to 'Static ON' on the 'Operation' page"},
  };
  for (const Case& c : cases) {
    const QString n = QString::number(c.channel);
    // Swaps the two channels: 3 - 1 = 2 and 3 - 2 = 1.
    const QString other = QString::number(3 - c.channel);
    control("comboBox_AutoTune_TEC_Instance").setSelectedIndex(c.channel - 1);
    // The hint is judged by the texts the settings labels show, so the test can set them directly.
    // When both settings are wrong, as in the fourth case, the hint about the input selection
    // wins; when both are right, the hint is emptied.
    form.controls()[QStringLiteral("label_PAR_TEC_EN") + n].setText(QLatin1String(c.enable));
    form.controls()[QStringLiteral("label_PAR_TEC%1_MODE").arg(n)].setText(QLatin1String(c.mode));
    // The other channel is ready: only the chosen one counts.
    form.controls()[QStringLiteral("label_PAR_TEC_EN") + other].setText(QStringLiteral("Static ON"));
    form.controls()[QStringLiteral("label_PAR_TEC%1_MODE").arg(other)].setText(QStringLiteral("Temperature Controller"));
    run();
    EXPECT_EQ(control("label_ATune_Hint").text(), QLatin1String(c.hint)) << c.channel << c.enable << c.mode;
  }
}

TEST_F(AutoTuningPage, StartWritesTheModelSpeedFirstAndCancelWritesCancel) {
  for (const char* button : {"button_AutoTune_Tuning_Start", "button_AutoTune_Copy"}) {
    EXPECT_TRUE(control(button).enabled()) << button;
  }
  // Idle: nothing to cancel, also after the cycle has read the idle status.
  Control& cancel = control("button_AutoTune_Tuning_Stop");
  EXPECT_FALSE(cancel.enabled());
  run();
  EXPECT_FALSE(cancel.enabled());
  // Channel 2 and the second model speed, so neither the channel nor the speed in the expected
  // writes could come from a default selection.
  control("comboBox_AutoTune_TEC_Instance").setSelectedIndex(1);
  control("comboBox_AutoTune_ThermalModelSpeed").setSelectedIndex(1);
  control("button_AutoTune_Tuning_Start").click();
  // Emptied after the click, because the click raises a flag and the next cycle does the writing.
  simLink.sent.clear();
  run();
  EXPECT_FALSE(form.flags().gbButton_ATune_Start);
  // Two writes in this order: the model speed to 51002, here 1 for the second entry, then the
  // start to 51000. The controller has to know the speed before it begins. In full the first is
  // "VSC73A0200000001".
  EXPECT_EQ(simLink.payloadsStartingWith("VS"),
            (std::vector<std::string>{zr("VS", 51002, 2) + "00000001", zr("VS", 51000, 2) + "00000001"}));
  // Cancel is available by the end of the cycle that sent the start.
  EXPECT_TRUE(cancel.enabled());
  setDevice(tv::kStatus, 1, 2);  // ramping to the target
  run();
  EXPECT_TRUE(cancel.enabled());
  // Another channel selected, whose tuning is idle: nothing to cancel there.
  control("comboBox_AutoTune_TEC_Instance").setSelectedIndex(0);
  run();
  EXPECT_FALSE(cancel.enabled());
  control("comboBox_AutoTune_TEC_Instance").setSelectedIndex(1);
  run();
  // Ends the test if cancel is still disabled, since a click on a disabled button does nothing and
  // the checks below would mislead.
  ASSERT_TRUE(cancel.enabled());

  control("button_AutoTune_Tuning_Stop").click();
  simLink.sent.clear();
  run();
  EXPECT_FALSE(form.flags().gbButton_ATune_Stop);
  EXPECT_EQ(simLink.payloadsStartingWith("VS"), (std::vector<std::string>{zr("VS", 51001, 2) + "00000001"}));
  // Cancel is disabled by the status read from the controller, so the idle status is set here by
  // hand before the next cycle.
  setDevice(tv::kStatus, 0, 2);  // the controller stopped it
  run();
  EXPECT_FALSE(cancel.enabled());
}

// Distinct results on both channels, so a copy from the wrong place shows.
struct CopyPage : AutoTuningPage {
  CopyPage() {
    for (unsigned ch = 1; ch <= 2; ++ch) {
      // Shifts the values by 10 for each channel: Kp is 167.9643 on channel 1 and 177.9643 on
      // channel 2. The damping value is divided by the channel instead, which keeps it below 1.
      const double base = ch * 10.0;
      setDevice(tv::kKp, base + 157.9643, ch);
      setDevice(tv::kTi, base + 2.5, ch);
      setDevice(tv::kTd, base + 0.625, ch);
      setDevice(tv::kSlowKp, base + 82.27281, ch);
      setDevice(tv::kSlowTi, base + 11.0, ch);
      setDevice(tv::kCoarseRamp, base + 0.3082, ch);
      setDevice(tv::kProximity, base + 0.77, ch);
      setDevice(tv::kDamping, 0.8797981 / ch, ch);
    }
    finishTuning(1);
    finishTuning(2);
    // finishTuning leaves its own channel selected, so the selection goes back to channel 1, where
    // the tests start.
    control("comboBox_AutoTune_TEC_Instance").setSelectedIndex(0);
  }
  // A tuning of `channel` runs and ends with success while the page watches it.
  void finishTuning(unsigned channel) {
    control("comboBox_AutoTune_TEC_Instance").setSelectedIndex(static_cast<int>(channel) - 1);
    // Both cycles are needed. The page accepts results for copying when it has seen the tuning run
    // (3) and then succeed (4); status 4 alone is refused.
    setDevice(tv::kStatus, 3, channel);
    run();
    setDevice(tv::kStatus, 4, channel);
    run();
  }
  QString box(const char* name, int channel) {
    // The name carries %1 for the channel. control() takes a plain C string, and the temporary
    // byte array behind it lives until the call is finished.
    return control(QString::fromLatin1(name).arg(channel).toLatin1().constData()).text();
  }
};

TEST_F(CopyPage, SlowPiValuesForChannelTwoLeaveChannelOneAlone) {
  control("comboBox_AutoTune_TEC_Instance").setSelectedIndex(1);
  // Replaces Kp and Ti by their slow counterparts and sets Td to 0, as a PI controller has no
  // derivative part. The ramp and damping values are copied as well, because their boxes are
  // ticked by default.
  control("checkBox_AutoTuning_UseSlowPI_Values").setChecked(true);
  control("button_AutoTune_Copy").click();
  simLink.sent.clear();
  run();
  EXPECT_FALSE(form.flags().gbButton_ATune_CopyValues);
  // Channel 2 has 20 + 82.27281 = 102.27281, which is shortened to 102.2728. In the same way Ti is
  // 20 + 11 = 31.
  EXPECT_EQ(box("textBox_PAR_TEMP%1_REGUL_KP", 2), QStringLiteral("102.2728"));  // 7 significant digits
  EXPECT_EQ(box("textBox_PAR_TEMP%1_REGUL_TI", 2), QStringLiteral("31"));
  EXPECT_EQ(box("textBox_PAR_TEMP%1_REGUL_TD", 2), QStringLiteral("0"));
  EXPECT_EQ(box("textBox_PAR_TEMP%1_NOM_RAMP_S2", 2), QStringLiteral("20.3082"));
  EXPECT_EQ(box("textBox_PAR_TEMP%1_NOM_RAMP_T", 2), QStringLiteral("20.77"));
  EXPECT_EQ(box("textBox_PAR_TEMP%1_REGUL_D_PT1", 2), QStringLiteral("0.4398991"));
  for (const char* name : {"textBox_PAR_TEMP%1_REGUL_KP", "textBox_PAR_TEMP%1_REGUL_TI", "textBox_PAR_TEMP%1_REGUL_TD",
                           "textBox_PAR_TEMP%1_NOM_RAMP_S2", "textBox_PAR_TEMP%1_NOM_RAMP_T",
                           "textBox_PAR_TEMP%1_REGUL_D_PT1"}) {
    EXPECT_TRUE(box(name, 1).isEmpty()) << name;
  }
  // Read again for the copy: five values of channel 2 after the cycle's fourteen.
  const std::vector<std::string> reads = simLink.payloadsStartingWith("?VR");
  // Ends the test on a wrong count, because the iterator arithmetic below needs at least fourteen
  // entries.
  ASSERT_EQ(reads.size(), 19u);
  EXPECT_EQ(std::vector<std::string>(reads.begin() + 14, reads.end()),
            (std::vector<std::string>{zr("?VR", 51022, 2), zr("?VR", 51023, 2), zr("?VR", 51017, 2), zr("?VR", 51018, 2),
                                      zr("?VR", 51024, 2)}));
  // The copy fills the boxes and raises the same flag as the write button; it does not send the
  // settings itself.
  EXPECT_TRUE(form.flags().gbButton_WriteConfig_Clicked);
  // The copied values are the tuning's entries for the controller that ran it, "0" included.
  for (const char* name : {"textBox_PAR_TEMP2_REGUL_KP", "textBox_PAR_TEMP2_REGUL_TD"}) {
    const EntryOwner* owner = form.params().entries().ownerOf(control(name));
    ASSERT_NE(owner, nullptr) << name;
    EXPECT_EQ(owner->source, EntrySource::Tuning) << name;
    EXPECT_EQ(owner->serialNumber, static_cast<std::int32_t>(*sim.parameter(0x02010001, 1))) << name;
  }

  // The write itself happens in the next cycle, as for the button.
  form.CommunicationManagement();
  EXPECT_FALSE(form.flags().gbButton_WriteConfig_Clicked);
  // Compared as float with a small tolerance, because 102.2728 has no exact binary form. The 0 and
  // the 50 below have one and are compared exactly.
  EXPECT_FLOAT_EQ(static_cast<float>(*sim.parameter(0x0002001C, 2)), 102.2728f);
  EXPECT_EQ(*sim.parameter(0x00020020, 2), 0.0);
  EXPECT_EQ(*sim.parameter(0x0002001C, 1), 50.0);  // channel 1 keeps its default
}

TEST_F(CopyPage, WithoutTheRecommendationsOnlyThePidValuesAreCopied) {
  // Both recommendations are ticked by default, so they have to be switched off to leave the PID
  // values alone.
  control("checkBox_AutoTune_UseRamp").setChecked(false);
  control("checkBox_AutoTuning_DPartDampingValue").setChecked(false);
  control("button_AutoTune_Copy").click();
  run();
  // The slow values are not chosen, so these are the plain results of channel 1: 10 + 157.9643, 10
  // + 2.5 and 10 + 0.625, this time with a real Td.
  EXPECT_EQ(box("textBox_PAR_TEMP%1_REGUL_KP", 1), QStringLiteral("167.9643"));
  EXPECT_EQ(box("textBox_PAR_TEMP%1_REGUL_TI", 1), QStringLiteral("12.5"));
  EXPECT_EQ(box("textBox_PAR_TEMP%1_REGUL_TD", 1), QStringLiteral("10.625"));
  EXPECT_TRUE(box("textBox_PAR_TEMP%1_NOM_RAMP_S2", 1).isEmpty());
  EXPECT_TRUE(box("textBox_PAR_TEMP%1_NOM_RAMP_T", 1).isEmpty());
  EXPECT_TRUE(box("textBox_PAR_TEMP%1_REGUL_D_PT1", 1).isEmpty());
  EXPECT_TRUE(form.flags().gbButton_WriteConfig_Clicked);
}

TEST_F(CopyPage, ACopyWhoseReadFailsChangesNothingAndWritesNothing) {
  control("button_AutoTune_Copy").click();
  int tiReads = 0;
  // The cycle's own read of Ti goes through; the copy's does not.
  simLink.lose = [&](const std::string& payload) { return payload == zr("?VR", 51015, 1) && ++tiReads == 2; };
  run();
  // The request is dropped even though it failed, so the copy is not tried again in a later cycle
  // without a new click.
  EXPECT_FALSE(form.flags().gbButton_ATune_CopyValues);
  // Kp is read before Ti and did arrive, yet its box stays empty: the boxes are filled after all
  // reads have succeeded, never in part.
  EXPECT_TRUE(box("textBox_PAR_TEMP%1_REGUL_KP", 1).isEmpty());
  EXPECT_FALSE(form.flags().gbButton_WriteConfig_Clicked);
  EXPECT_FALSE(form.link().gbServiceComOK);  // the failed read dropped the connection
}

TEST_F(CopyPage, OnlyResultsOfATuningThatSucceededOnThisConnectionAndNoZerosAreCopied) {
  const QString notFinished =
      QStringLiteral("The Auto Tuning results of CH1 were not written: its last auto tuning on this connection did not "
                     "end with \"Success. Tuning Complete!\".");
  struct Case {
    const char* name;
    // Gets the running fixture as an argument, since the table is built without capturing it. Each
    // step starts from a tuning of channel 1 that succeeded.
    std::function<void(CopyPage&)> prepare;
    QString refusal;  // empty: copied
  };
  const Case cases[] = {
      {"succeeded", [](CopyPage&) {}, {}},
      {"a new connection", [](CopyPage& p) { p.connect(); }, notFinished},
      {"failed after", [](CopyPage& p) {
         p.setDevice(tv::kStatus, 3);
         p.run();
         // Set without a cycle of its own: the cycle that handles the copy reads the failure
         // itself and has to refuse on it.
         p.setDevice(tv::kStatus, 10);
       }, notFinished},
      {"running again", [](CopyPage& p) { p.setDevice(tv::kStatus, 1); }, notFinished},
      {"success never seen running", [](CopyPage& p) {
         // Connecting again forgets the tuning seen before. The controller then reports success,
         // but the page has not seen that run on this connection.
         p.connect();
         p.setDevice(tv::kStatus, 4);
       }, notFinished},
      {"a zero", [](CopyPage& p) { p.setDevice(tv::kTi, 0.0); },
       QStringLiteral("The Auto Tuning results of CH1 were not written: the controller reports Ti = 0.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.clear();
    // Box, flag and recorded messages are reset because the cases share one window. The first case
    // fills the box and raises the flag, which would hide a wrong result in the later ones.
    control("textBox_PAR_TEMP1_REGUL_KP").setText(QString());
    form.flags().gbButton_WriteConfig_Clicked = false;
    c.prepare(*this);
    control("button_AutoTune_Copy").click();
    run();
    if (c.refusal.isEmpty()) {
      EXPECT_TRUE(dialogs.messages().empty());
      EXPECT_EQ(box("textBox_PAR_TEMP%1_REGUL_KP", 1), QStringLiteral("167.9643"));
      EXPECT_TRUE(form.flags().gbButton_WriteConfig_Clicked);
      continue;
    }
    // Has to hold before the first message is read; it also limits a refusal to a single box.
    ASSERT_EQ(dialogs.messages().size(), 1U);
    EXPECT_EQ(dialogs.messages()[0].text, c.refusal);
    EXPECT_EQ(dialogs.messages()[0].caption, QStringLiteral("Auto Tuning"));
    EXPECT_TRUE(box("textBox_PAR_TEMP%1_REGUL_KP", 1).isEmpty());
    EXPECT_FALSE(form.flags().gbButton_WriteConfig_Clicked);
    // The state each case leaves: a good tuning again for the next one.
    setDevice(tv::kTi, 12.5);
    finishTuning(1);
    control("comboBox_AutoTune_TEC_Instance").setSelectedIndex(0);
  }
}

TEST_F(AutoTuningPage, AFailedReadShowsTheStandInValues) {
  // Starts from a running status, so the change to the idle text after the failed reads can be
  // seen.
  setDevice(tv::kStatus, 3);
  run();
  ASSERT_EQ(control("label_AutoTune_Status").text(), QStringLiteral("Acquiring Data..."));
  // rfind with position 0 tests whether the payload starts with "?VR", so every read is lost while
  // other requests pass.
  simLink.lose = [](const std::string& payload) { return payload.rfind("?VR", 0) == 0; };
  simLink.sent.clear();
  run();
  EXPECT_FALSE(form.link().gbServiceComOK);
  // A failed read counts as 1 for the progress and the results, shown with the usual decimals and
  // unit. The status falls back to the idle text instead of keeping the last one.
  EXPECT_EQ(control("progressBar_AutoTune").value(), 1);
  EXPECT_EQ(control("label_AutoTune_2a").text(), QStringLiteral("1.000 °C"));
  EXPECT_EQ(control("label_AutoTuning_DPartDampingValue").text(), QStringLiteral("1.000"));
  EXPECT_EQ(control("label_AutoTune_Status").text(), QStringLiteral("Idle. Press Start to Tune!"));
  // Only the first read went out: the lost connection fails the rest at once.
  for (const std::string& read : simLink.payloadsStartingWith("?VR")) EXPECT_EQ(read, zr("?VR", 51021, 1));
}

TEST(AutoTuningPageLocale, NumbersFollowTheUserLocale) {
  // The default locale belongs to the whole process. It is set before the window is built, the
  // inner block destroys the window before it changes back, and the last line restores the C
  // locale for the tests that follow.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  {
    Form1Harness h;
    h.connect();
    ASSERT_TRUE(h.sim.setParameter(tv::kAmplitude2, 1, 0.24509));
    // These are the values a copy with the default choices takes over. They all have to be
    // different from zero, because a zero makes the page refuse the copy.
    for (const std::uint32_t id : {tv::kKp, tv::kTi, tv::kTd, tv::kCoarseRamp, tv::kProximity, tv::kDamping}) {
      ASSERT_TRUE(h.sim.setParameter(id, 1, 157.9643));
    }
    // Running, then success: without both cycles the copy below would be refused.
    ASSERT_TRUE(h.sim.setParameter(tv::kStatus, 1, 3));
    h.form.cycleSlots().run(CycleSlot::AutoTune_Run);
    ASSERT_TRUE(h.sim.setParameter(tv::kStatus, 1, 4));
    h.form.cycleSlots().run(CycleSlot::AutoTune_Run);
    EXPECT_EQ(h.control("label_AutoTune_2a").text(), QStringLiteral("0,245 °C"));
    h.control("button_AutoTune_Copy").click();
    h.form.cycleSlots().run(CycleSlot::AutoTune_Run);
    // The decimal comma also applies to the text put into the settings box, not just to the
    // labels, so whatever reads that box has to use the same locale.
    EXPECT_EQ(h.control("textBox_PAR_TEMP1_REGUL_KP").text(), QStringLiteral("157,9643"));
  }
  QLocale::setDefault(QLocale::c());
}

TEST(AutoTuningPageLayout, UsageNotes) {
  const QStringList lines = {
      "General Description:",
      "    The Auto Tuning function may help to find the best Temperature Controller settings.",
      "    If the Auto Tuning process succeeds, it recommends you some settings.",
      "    You will need to test these settings by yourself. The Auto Tuning process is based upon a",
      "    Closed-Loop system. Please have look at the VKC-Family User Manual for more information.",
      "",
      "Precautions:",
      "    The Auto Tuning process will only be successful if most of the TEC settings are set correctly.",
      "    Please make sure you have set the right \"Peltier Characteristics\" in the \"Temperature Control\" tab.",
      "    Take this information directly from the peltier datasheet.",
      "    If you want to limit the output current, please use the settings on the “Operation” tab.",
      "    Please make sure that the Temperature Controller is running with its default PID settings",
      "    before you use Auto Tuning. Most thermal models will be controllable with the",
      "    default PID settings. Under \"Temperature Control\" set the \"CHx Temperature Controller PID Values\"",
      "    to its default values: Kp = 10; Ti = 300; Td = 0.",
      "    Set the desired target temperature. If it will be necessary to use different target temperatures,",
      "    then it is recommended to use the highest possible target temperature.",
      "    Usually this leads to more reliable PID values.",
      "",
      "1. Presettings",
      "    Fast Model: Use this setting if you have only a small thermal load and the target temperature",
      "    is usually reached within a few seconds (Do always start with this setting first).",
      "    Slow Model: Use this setting if you have a huge thermal load and the target temperature",
      "    is usually reached within some minutes.",
      "2. Status",
      "    Set the System to \"Static ON\" in the \"Operation\" tab and wait until the Target Temperature is",
      "    reached and the Temperature has stabilized.",
      "    Start the Auto Tuning process and observe the process on the Chart tab. If the process fails,",
      "    try the fast or slow Model.",
      "3. Tuning Results",
      "    Usually, you only have to click on \"Write Auto Tuning Results to TEC\".",
      "    If you are unsatisfied with the resulting temperature control behavior,",
      "    please have a look at the User Manual for further information and suggestions.",
  };
  Form1Harness h;
  const Control& notes = h.control("listBox_AutoTuneUsageNotes");
  // Checked first, so a missing or extra line is reported as a count before the long comparison.
  ASSERT_EQ(notes.items().size(), 33);
  // A copy, because the trailing blanks are cut off below and the control itself is const here.
  QStringList shown = notes.items();
  for (QString& line : shown) {
    while (line.endsWith(QLatin1Char(' '))) line.chop(1);  // trailing blanks are allowed
  }
  EXPECT_EQ(shown, lines);
  EXPECT_TRUE(notes.readOnly());
  // Readable: normal text, not the greyed look of a disabled list.
  EXPECT_TRUE(notes.enabled());
}

}  // namespace
}  // namespace vkc::test
