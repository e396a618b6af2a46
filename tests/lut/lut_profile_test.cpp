// A temperature profile from the shipped example file, end to end in the window: loaded,
// downloaded and started on channel 2, while the simulated object temperature follows the
// profile and the status line follows the executed lines.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "params/number_text.h"
#include "tests/lut/lut_window_fixture.h"

namespace vkc::test {
namespace {

using namespace std::chrono_literals;

TEST(LutProfile, TheObjectTemperatureFollowsTheExampleProfileOnChannel2) {
  LutWindow window;
  window.connect();
  window.cycle();
  EXPECT_EQ(window.control("label_LUT_Hint2").text(), QStringLiteral("Please set 'Output Enable' to 'Live OFF/ON' on the 'Operation' page"));

  // The user lets the table switch channel 2's output: "Live OFF/ON", then "Write Config".
  Control& outputEnable = window.control("comboBox_PAR_TEC_EN2");
  outputEnable.setSelectedIndex(static_cast<int>(outputEnable.items().indexOf(QStringLiteral("Live OFF/ON"))));
  window.control("button_WriteConfig").click();
  window.cycle();
  window.cycle();
  EXPECT_EQ(window.control("label_LUT_Hint2").text(), QString());

  window.dialogs.path = QStringLiteral(VKC_SOURCE_DIR "/lut/examples/ramp.csv");
  window.control("button_LUT_LoadCSVFile").click();
  ASSERT_EQ(window.info(), QStringLiteral("Lookup Table loaded successfully")) << window.dialogs.messages().size();
  window.control("button_LUT_Download").click();
  window.downloadToEnd();
  ASSERT_EQ(window.info(), QStringLiteral("Download Successful"));
  window.cycle();
  EXPECT_EQ(window.control("label_LUT2_Status").text(), QStringLiteral("Ready (Data Table OK)"));

  window.control("textBox_LUT2_NrOfRep").setText(QStringLiteral("2"));
  window.control("button_LUT2_Start").click();

  const NumberText numbers;
  const auto temperature = [&](int channel) {
    const QString name = QStringLiteral("label_PAR_OBJ%1_TEMPERATURE").arg(channel);
    return numbers.toDouble(window.control(name).text()).value_or(-999.0);
  };
  std::vector<QString> lines;          // the status texts, each as it first appeared
  std::optional<double> atEndOfWait;   // channel 2 when its wait at 40 °C ended
  double highest = 0;
  double channel1Drift = 0;
  for (int step = 0; step < 800; ++step) {
    window.cycle();
    const QString status = window.control("label_LUT2_Status").text();
    if (lines.empty() || lines.back() != status) {
      if (!lines.empty() && lines.back() == QStringLiteral("Executing Line 4")) atEndOfWait = temperature(2);
      lines.push_back(status);
    }
    highest = std::max(highest, temperature(2));
    channel1Drift = std::max(channel1Drift, std::abs(temperature(1) - 25.0));
    if (step > 0 && status == QStringLiteral("Ready (Data Table OK)")) break;
    window.sim.advance(500ms);
  }

  const std::vector<QString> expected = {
      QStringLiteral("Ready (Data Table OK)"), QStringLiteral("Executing Line 3"),  // ramp to 40 in 30 s
      QStringLiteral("Executing Line 4"),                                             // 20 s at 40
      QStringLiteral("Executing Line 6"), QStringLiteral("Executing Line 7"),       // 40 -> 30 -> 40
      QStringLiteral("Executing Line 6"), QStringLiteral("Executing Line 7"),       // and once more
      QStringLiteral("Executing Line 9"),                                             // ramp to 25
      QStringLiteral("Executing Line 10"),                                            // until stable
      QStringLiteral("Ready (Data Table OK)"),
  };
  EXPECT_EQ(lines, expected);
  ASSERT_TRUE(atEndOfWait.has_value());
  EXPECT_NEAR(*atEndOfWait, 40.0, 0.5);
  EXPECT_LT(highest, 41.0);
  EXPECT_NEAR(temperature(2), 25.0, 0.5);
  EXPECT_LT(channel1Drift, 0.5) << "channel 1 runs no table";
}

}  // namespace
}  // namespace vkc::test
