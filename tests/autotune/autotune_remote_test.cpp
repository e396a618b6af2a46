// The "Auto Tuning" remote command in the real window against the in-process simulated
// controller: a tuning of channel 2 started, followed to its end, its results read and copied
// into the controller settings; the copy rule's refusals; bad requests that change nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "sim/catalogue.h"
#include "sim/modules/autotune.h"
#include "remote/connection_commands.h"
#include "remote/remote_reply.h"
#include "tests/support/form1_harness.h"

namespace vkc::test {
namespace {

namespace tv = sim::tunevalue;

// The order is that of the fields in the "Get Results" reply, because entry i is compared with
// field i. The test also reads results[4] as Kp and results[7] as the slow Kp, so a change of
// order here must be carried over to those two indexes.
constexpr char kResultLabels[][40] = {
    "label_AutoTune_2a",          "label_AutoTune_2d",           "label_AutoTune_Ku",
    "label_AutoTune_Tu",          "label_AutoTune_Kp",           "label_AutoTune_Ti",
    "label_AutoTune_Td",          "label_AutoTune_SlowKp",       "label_AutoTune_SlowTi",
    "label_AutoTune_RampMaxSpeed", "label_AutoTune_RampProxWidth", "label_AutoTuning_DPartDampingValue"};

// %1 takes the channel number through arg(). The tests compare the whole reply with this text, so
// its wording has to match to the last character.
const QString kNotFinished = QStringLiteral(
    "ERROR Exception: The Auto Tuning results of CH%1 were not written: its last auto tuning on this connection did "
    "not end with \"Success. Tuning Complete!\".");

struct AutoTuningRemote : ::testing::Test, Form1Harness {
  AutoTuningRemote() { form.requests().CommSetTimeout(STimeout_Normal); }

  // The sub-reply as it leaves on the wire (placeholders filled in).
  QString remote(const QString& line) {
    // ProcessMessage fills the reply object and finish() turns it into the bytes to send, given
    // the word for the link's state. The result drops one leading character and the closing CR LF.
    // A bare line end is sorted out first: mid(1) would leave one character of it, and chopped(2)
    // needs at least two.
    RemoteReply reply;
    ProcessMessage(line, form.remoteCommands(), reply);
    const QString sent = QString::fromLatin1(reply.finish(connectionWord(form.link())));
    return sent == QLatin1String("\r\n") ? QStringLiteral("<no reply>") : sent.mid(1).chopped(2);
  }
  // One cycle after `period` of simulated time.
  void cycle(std::chrono::milliseconds period = std::chrono::milliseconds(200)) {
    // Time moves first, so the window's cycle meets the controller as it stands after the period.
    sim.advance(period);
    form.CommunicationManagement();
  }
  // The pattern's %1 becomes the channel: "textBox_PAR_TEMP%1_REGUL_KP" with 2 looks up
  // textBox_PAR_TEMP2_REGUL_KP. The temporary byte array lives until the end of the full
  // expression, so the pointer stays valid during the control() call.
  QString box(const char* pattern, int channel) {
    return control(QString::fromLatin1(pattern).arg(channel).toLatin1().constData()).text();
  }
};

// One long scenario in which each stage rests on the one before. The results read after the first
// run are compared with both copies, so those copies have to come before the second start.
TEST_F(AutoTuningRemote, StartFollowReadAndCopyATuningOfChannelTwo) {
  connect();
  // Channel 2 on, controlling to the tuning target; the page follows channel 1.
  ASSERT_TRUE(sim.setParameter(sim::pid::kTargetTemp, 2, 30.0));
  ASSERT_TRUE(sim.setParameter(sim::pid::kOutputEnable, 2, 1));
  sim.advance(std::chrono::seconds(120));
  cycle();
  // The index counts from 0, so 0 is CH1 and 1 is CH2. A status request for the other channel is
  // refused and does not move the selection; Start does move it.
  ASSERT_EQ(control("comboBox_AutoTune_TEC_Instance").selectedIndex(), 0);
  EXPECT_EQ(remote(QStringLiteral("Auto Tuning|Get Status|2")),
            QStringLiteral("ERROR Exception: the Auto Tuning page follows CH1; Start or Cancel on channel 2 selects CH2"));
  // The page still follows CH1 here too, yet Copy answers with the missing successful run and not
  // with the page's channel.
  EXPECT_EQ(remote(QStringLiteral("Auto Tuning|Copy|2|0")), kNotFinished.arg(2));

  EXPECT_EQ(remote(QStringLiteral("Auto Tuning|Start|2")), QStringLiteral("OK"));
  EXPECT_EQ(control("comboBox_AutoTune_TEC_Instance").selectedIndex(), 1);
  // At once: this tuning's status, not what the page showed before.
  EXPECT_EQ(remote(QStringLiteral("Auto Tuning|Get Status|2")), QStringLiteral("Starting...|0"));
  // No cycle has run since the page moved to CH2, so the request is refused instead of answered
  // with values left from CH1.
  EXPECT_EQ(remote(QStringLiteral("Auto Tuning|Get Results|2")),
            QStringLiteral("ERROR Exception: CH2 has not been read yet; ask again after the next cycle"));
  // Emptying the record limits the next check to what a single cycle sends.
  simLink.sent.clear();
  cycle();
  // Comparing whole vectors fixes both the number and the order of the matching payloads. Start
  // has already answered OK by now; its commands go out with the cycle.
  EXPECT_EQ(simLink.payloadsStartingWith("VSC7"), (std::vector<std::string>{"VSC73A0200000000", "VSC7380200000001"}));
  EXPECT_EQ(remote(QStringLiteral("Auto Tuning|Get Status|2")), QStringLiteral("Starting...|0"))
      << "what that cycle read came before its start";

  std::vector<QString> texts;
  QString status;
  // The limit is 3000 cycles of 200 ms, or ten minutes of simulated time. If it runs out, the last
  // text is not the success text and the check after the loop fails.
  for (int i = 0; i < 3000; ++i) {
    cycle();
    status = remote(QStringLiteral("Auto Tuning|Get Status|2"));
    // The reply is the text and the progress joined by a bar, so "Starting...|0" gives
    // "Starting...".
    const QString text = status.section(QLatin1Char('|'), 0, 0);
    // A text is kept when it differs from the one before, so progress alone adds no entry and the
    // list is the sequence of states passed through.
    if (texts.empty() || texts.back() != text) texts.push_back(text);
    if (text == QLatin1String("Success. Tuning Complete!")) break;
  }
  // The channel stood at its target already, so the controller may skip the ramp; never an
  // idle or a finished state before this run's end.
  ASSERT_GE(texts.size(), 2U);
  EXPECT_EQ(texts.back(), QStringLiteral("Success. Tuning Complete!"));
  // The assertion on the size makes this index valid. As repeats were dropped, this is the state
  // directly before success.
  EXPECT_EQ(texts[texts.size() - 2], QStringLiteral("Acquiring Data..."));
  EXPECT_EQ(std::count(texts.begin(), texts.end(), QStringLiteral("Success. Tuning Complete!")), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), QStringLiteral("Idle. Press Start to Tune!")), 0);
  EXPECT_EQ(status, QStringLiteral("Success. Tuning Complete!|100"));

  // The twelve values as the page shows them, in its order, without their units.
  const QStringList results = remote(QStringLiteral("Auto Tuning|Get Results|2")).split(QLatin1Char('|'));
  // This has to stop the test on a mismatch, since the loop reads fields 0 to 11.
  ASSERT_EQ(results.size(), 12);
  for (int i = 0; i < 12; ++i) {
    const QString label = control(kResultLabels[i]).text();
    // A label may carry a unit after a space: "1.234 %/°C" agrees with "1.234" but not with
    // "1.23", because the next character must be the space.
    EXPECT_TRUE(label == results[i] || label.startsWith(results[i] + QLatin1Char(' '))) << kResultLabels[i];
    EXPECT_NE(results[i], QStringLiteral("0.000")) << kResultLabels[i];
  }

  // The last field chooses the values: 0 takes the PID values and 1 the slow PI values. The copy
  // fills the boxes of the named channel and raises the write flag, while the controller gets the
  // values in the next cycle.
  EXPECT_EQ(remote(QStringLiteral("Auto Tuning|Copy|2|0")), QStringLiteral("OK"));
  EXPECT_FALSE(box("textBox_PAR_TEMP%1_REGUL_KP", 2).isEmpty());
  EXPECT_TRUE(box("textBox_PAR_TEMP%1_REGUL_KP", 1).isEmpty());
  EXPECT_TRUE(form.flags().gbButton_WriteConfig_Clicked);
  const double kp = box("textBox_PAR_TEMP%1_REGUL_KP", 2).toDouble();
  // The box may hold more digits than the reply, so its number is rounded to three decimals before
  // the comparison.
  EXPECT_EQ(results[4], QString::number(kp, 'f', 3));
  cycle();
  EXPECT_NEAR(*sim.parameter(sim::pid::kKp, 2), kp, 1e-3) << "the write config wrote the copied Kp";

  // The slow PI values, with Td 0.
  EXPECT_EQ(remote(QStringLiteral("Auto Tuning|Copy|2|1")), QStringLiteral("OK"));
  EXPECT_EQ(box("textBox_PAR_TEMP%1_REGUL_TD", 2), QStringLiteral("0"));
  // No run has started since the results were read, so they still describe the values being
  // copied.
  EXPECT_EQ(QString::number(box("textBox_PAR_TEMP%1_REGUL_KP", 2).toDouble(), 'f', 3), results[7]);
  EXPECT_FALSE(control("checkBox_AutoTuning_UseSlowPI_Values").checked()) << "the page's choice stays the user's";
  // Gives the write requested by this copy its cycle before the next run starts.
  cycle();

  // A new run's results belong to that run: until it ends, nothing is copied.
  EXPECT_EQ(remote(QStringLiteral("Auto Tuning|Start|2")), QStringLiteral("OK"));
  cycle();
  // The flag and the Kp box are reset by hand, because the earlier copies filled the box and
  // raised the flag. Whatever shows up in them afterwards comes from the refused copy.
  form.flags().gbButton_WriteConfig_Clicked = false;
  control("textBox_PAR_TEMP2_REGUL_KP").setText(QString());
  EXPECT_EQ(remote(QStringLiteral("Auto Tuning|Copy|2|0")), kNotFinished.arg(2));
  EXPECT_TRUE(box("textBox_PAR_TEMP%1_REGUL_KP", 2).isEmpty());
  EXPECT_FALSE(form.flags().gbButton_WriteConfig_Clicked);

  // Cancel goes to the channel named.
  EXPECT_EQ(remote(QStringLiteral("Auto Tuning|Cancel|2")), QStringLiteral("OK"));
  simLink.sent.clear();
  cycle();
  // A cancel sends one payload, where the start sent two.
  EXPECT_EQ(simLink.payloadsStartingWith("VSC7"), (std::vector<std::string>{"VSC7390200000001"}));
}

TEST_F(AutoTuningRemote, ACopyOfZerosIsRefusedWithTheWindowsReason) {
  connect();
  // A run seen going and ending with success, but the controller reports a Ti of zero.
  ASSERT_TRUE(sim.setParameter(tv::kStatus, 1, 3));
  // The slot runs once with status 3 and once with status 4. Without this first run the page would
  // meet the finished state without having seen the run going.
  form.cycleSlots().run(CycleSlot::AutoTune_Run);
  // All six values get 1.5, then Ti alone goes back to 0, so Ti is the one the refusal has to
  // name.
  for (const std::uint32_t id : {tv::kKp, tv::kTi, tv::kTd, tv::kCoarseRamp, tv::kProximity, tv::kDamping}) {
    ASSERT_TRUE(sim.setParameter(id, 1, 1.5));
  }
  ASSERT_TRUE(sim.setParameter(tv::kTi, 1, 0.0));
  ASSERT_TRUE(sim.setParameter(tv::kStatus, 1, 4));
  form.cycleSlots().run(CycleSlot::AutoTune_Run);
  EXPECT_EQ(remote(QStringLiteral("Auto Tuning|Copy|1|0")),
            QStringLiteral("ERROR Exception: The Auto Tuning results of CH1 were not written: the controller reports "
                           "Ti = 0."));
  EXPECT_TRUE(box("textBox_PAR_TEMP%1_REGUL_KP", 1).isEmpty());
  EXPECT_FALSE(form.flags().gbButton_WriteConfig_Clicked);
  // The window's button gives the same reason in its box.
  control("button_AutoTune_Copy").click();
  // The click is handled when the slot runs, so the message box is expected after this step.
  form.cycleSlots().run(CycleSlot::AutoTune_Run);
  ASSERT_EQ(dialogs.messages().size(), 1U);
  // The box shows the bare reason; the remote reply puts "ERROR Exception: " in front of it.
  // Adding the prefix here shows that both texts are the same.
  EXPECT_EQ(QStringLiteral("ERROR Exception: ") + dialogs.messages()[0].text,
            QStringLiteral("ERROR Exception: The Auto Tuning results of CH1 were not written: the controller reports "
                           "Ti = 0."));
}

TEST_F(AutoTuningRemote, BadRequestsAreRefusedAndChangeNothing) {
  struct Case {
    const char* request;
    const char* reply;
  };
  // These requests are well formed, so the lack of a connection is the one reason left to refuse
  // them.
  const Case disconnected[] = {
      {"Auto Tuning|Start|1", "ERROR Exception: no controller is connected"},
      {"Auto Tuning|Cancel|2", "ERROR Exception: no controller is connected"},
      {"Auto Tuning|Get Status|1", "ERROR Exception: no controller is connected"},
      {"Auto Tuning|Get Results|1", "ERROR Exception: no controller is connected"},
      {"Auto Tuning|Copy|1|0", "ERROR Exception: no controller is connected"},
  };
  // Fields count from 0 with the command itself, so the sub command is field 1, the channel field
  // 2 and the copy choice field 3. "Start" with no bar after it has a missing field, while "Get
  // Status|" has one that is present but empty.
  const Case malformed[] = {
      {"Auto Tuning", "ERROR Exception: field 1 is missing"},
      {"Auto Tuning|Tune|1", "ERROR Exception: unknown sub command \"Tune\""},
      {"Auto Tuning|Start", "ERROR Exception: field 2 is missing"},
      {"Auto Tuning|Start|3", "ERROR Exception: field 2 \"3\" is not a channel (1 or 2)"},
      {"Auto Tuning|Start|CH 2", "ERROR Exception: field 2 \"CH 2\" is not a channel (1 or 2)"},
      {"Auto Tuning|Cancel|0", "ERROR Exception: field 2 \"0\" is not a channel (1 or 2)"},
      {"Auto Tuning|Get Status|", "ERROR Exception: field 2 \"\" is not a channel (1 or 2)"},
      {"Auto Tuning|Get Results|1.0", "ERROR Exception: field 2 \"1.0\" is not a channel (1 or 2)"},
      {"Auto Tuning|Copy|2", "ERROR Exception: field 3 is missing"},
      {"Auto Tuning|Copy|2|2", "ERROR Exception: field 3 \"2\" is not 0 (PID values) or 1 (slow PI values)"},
      {"Auto Tuning|Copy|2|yes", "ERROR Exception: field 3 \"yes\" is not 0 (PID values) or 1 (slow PI values)"},
      {"Auto Tuning|Copy|x|1", "ERROR Exception: field 2 \"x\" is not a channel (1 or 2)"},
  };
  // The flags and boxes are not reset between cases, so a change made by one request would also
  // show up in those after it.
  const auto check = [this](const Case& c) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(remote(QLatin1String(c.request)), QLatin1String(c.reply));
    EXPECT_EQ(control("comboBox_AutoTune_TEC_Instance").selectedIndex(), 0);
    EXPECT_FALSE(form.flags().gbButton_ATune_Start || form.flags().gbButton_ATune_Stop);
    EXPECT_FALSE(form.flags().gbButton_WriteConfig_Clicked);
    EXPECT_TRUE(box("textBox_PAR_TEMP%1_REGUL_KP", 2).isEmpty());
  };
  for (const Case& c : disconnected) check(c);
  // Still without a connection, yet the replies name the bad field: the form of a request is
  // judged before the link.
  for (const Case& c : malformed) check(c);
  connect();
  cycle();
  for (const Case& c : malformed) check(c);
}

}  // namespace
}  // namespace vkc::test
