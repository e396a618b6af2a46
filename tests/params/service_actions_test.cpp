// The bottom strip's object-temperature colours and the flash status that guards "Reset TEC",
// inside the main window against the in-process simulated controller.

#include <gtest/gtest.h>

#include "controls/colors.h"
#include "tests/params/engine_fixture.h"
#include "tests/support/form1_harness.h"

namespace vkc::test {
namespace {

constexpr std::uint32_t kTemperatureState = 0x01020084;
constexpr std::uint32_t kFlashStatus = 0x010100A6;

struct ServiceActionsTest : ::testing::Test, Form1Harness {
  ServiceActionsTest() { connect(); }
  void run(CycleSlot slot) { form.cycleSlots().run(slot); }
};

TEST_F(ServiceActionsTest, TheTemperatureStateColoursEachChannelsBar) {
  struct Case {
    int state1, state2;
    QColor bar1, bar2;
  };
  const QColor before = colors::kRed;
  const Case cases[] = {
      {0, 1, colors::kDefault, colors::kOrange},
      {2, 0, colors::kLime, colors::kDefault},
      {1, 2, colors::kOrange, colors::kLime},
      {3, 7, before, before},  // no state the controller knows: left as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.state1 << " " << c.state2);
    control("label_Bar_ObjectTemp1").setBackColor(before);
    control("label_Bar_ObjectTemp2").setBackColor(before);
    ASSERT_TRUE(sim.setParameter(kTemperatureState, 1, c.state1));
    ASSERT_TRUE(sim.setParameter(kTemperatureState, 2, c.state2));
    run(CycleSlot::ServiceSpecialFunctions);
    EXPECT_EQ(control("label_Bar_ObjectTemp1").backColor(), c.bar1);
    EXPECT_EQ(control("label_Bar_ObjectTemp2").backColor(), c.bar2);
  }
}

TEST_F(ServiceActionsTest, AFailedStateReadCountsAsState0) {
  ASSERT_TRUE(sim.setParameter(kTemperatureState, 1, 2));
  control("label_Bar_ObjectTemp1").setBackColor(colors::kLime);
  simLink.lose = [](const std::string& payload) { return payload == "?PR0102008401"; };
  run(CycleSlot::ServiceSpecialFunctions);
  EXPECT_EQ(control("label_Bar_ObjectTemp1").backColor(), colors::kDefault);
  EXPECT_FALSE(form.link().gbServiceComOK);
}

TEST_F(ServiceActionsTest, TheColourFollowsTheSimulatedChannel) {
  Control& bar = control("label_Bar_ObjectTemp1");
  // Output on, far from its target: the channel is ramping.
  ASSERT_TRUE(sim.setParameter(0x00020002, 1, 1));
  ASSERT_TRUE(sim.setParameter(0x00020014, 1, 60.0));
  sim.advance(std::chrono::milliseconds(1000));
  run(CycleSlot::ServiceSpecialFunctions);
  EXPECT_EQ(bar.backColor(), colors::kOrange);
  // Back at a target it holds long enough: stable.
  ASSERT_TRUE(sim.setParameter(0x00020014, 1, 25.0));
  sim.advance(std::chrono::seconds(60));
  run(CycleSlot::ServiceSpecialFunctions);
  EXPECT_EQ(bar.backColor(), colors::kLime);
  // Output off.
  ASSERT_TRUE(sim.setParameter(0x00020002, 1, 0));
  sim.advance(std::chrono::milliseconds(100));
  run(CycleSlot::ServiceSpecialFunctions);
  EXPECT_EQ(bar.backColor(), colors::kDefault);
  EXPECT_TRUE(form.link().gbServiceComOK);
}

TEST_F(ServiceActionsTest, ABusyFlashDisablesResetTec) {
  Control& reset = control("button_Reset");
  ASSERT_TRUE(reset.enabled());
  // A configuration write keeps the controller's flash busy for a moment.
  control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("30"));
  control("button_WriteConfig").click();
  form.CommunicationManagement();
  sim.advance(std::chrono::milliseconds(20));
  ASSERT_EQ(sim.parameter(kFlashStatus, 1), 1.0);
  form.CommunicationManagement();
  EXPECT_FALSE(reset.enabled());
  sim.advance(std::chrono::milliseconds(500));
  form.CommunicationManagement();
  EXPECT_TRUE(reset.enabled());

  // A failed read leaves the button as it was.
  ASSERT_TRUE(sim.setParameter(kFlashStatus, 1, 1));
  run(CycleSlot::GetFlashStatus);
  EXPECT_FALSE(reset.enabled());
  ASSERT_TRUE(sim.setParameter(kFlashStatus, 1, 0));
  simLink.lose = [](const std::string& payload) { return payload == "?PR010100A601"; };
  run(CycleSlot::GetFlashStatus);
  EXPECT_FALSE(reset.enabled());
  EXPECT_FALSE(form.link().gbServiceComOK);
}

}  // namespace
}  // namespace vkc::test
