// The measurement settings that depend on the controller's ADC, inside the main window against
// the in-process simulated controller: the variant read at connection, the lists each variant
// gets, and "Load Settings" filling both channels for "Write Config".

#include <gtest/gtest.h>

#include "tests/params/engine_fixture.h"
#include "tests/params/german_locale.h"
#include "tests/support/form1_harness.h"

namespace vkc::test {
namespace {

constexpr std::uint32_t kHardwareVersion = 0x02010000;  // ZrCom 101 of the simulated device
constexpr std::uint32_t kDeviceType = 0x02010002;       // ZrCom 100

// Entry 0 is blank and stands for nothing chosen, so a list index is one higher than the parameter
// value: 1500uA has index 8 and is sent as 7. The same value can mean different currents, as 1 is
// 50uA here and 10uA in the ADS1220 list.
const QStringList kAds1247Sources = {"", "OFF", "50uA", "100uA", "250uA", "500uA", "750uA", "1000uA", "1500uA"};
const QStringList kAds1220Sources = {"", "OFF", "10uA", "50uA", "100uA", "250uA", "500uA", "1000uA", "1500uA"};
const QStringList kAds1247Out2 = {"", "OFF", "AIN0 (UB)", "AIN1 (UA)", "AIN2 (IA)", "AIN3"};
// Longer than the ADS1247 list, so a value can exist for one converter and not for the other: 5 is
// "REFP0 (IB)" at index 6, where the ADS1247 list has already ended.
const QStringList kAds1220Out2 = {"", "OFF", "AIN0 (UB)", "AIN1 (UA)", "AIN2", "AIN3 (IA)", "REFP0 (IB)", "REFN0"};

// Both helpers use ASSERT, which needs a void function and leaves just the helper; the calling
// test goes on after a failure.
struct ExpertDefaultsTest : ::testing::Test, Form1Harness {
  // Connects to a controller of that type and hardware version (x 100).
  void connectTo(int deviceType, int hardwareVersion) {
    // Both values must be in the simulator before connect(), because the variant is read while
    // connecting.
    ASSERT_TRUE(sim.setParameter(kDeviceType, 1, deviceType));
    ASSERT_TRUE(sim.setParameter(kHardwareVersion, 1, hardwareVersion));
    connect();
  }
  // Chooses a configuration by its name and clicks "Load Settings".
  void load(const char* name) {
    Control& list = control("comboBox_ExpertTempLoadDefault");
    // A name the list lacks is passed on as -1, and the assertion below then stops before the
    // click.
    list.setSelectedIndex(static_cast<int>(list.items().indexOf(QLatin1String(name))));
    ASSERT_GE(list.selectedIndex(), 0) << name;
    control("button_ExpertTempLoadDefault").click();
  }
  QString chosen(const char* list) { return control(list).selectedItem(); }
};

// All cases run in one window, so each connection after the first also checks that the lists of
// the previous variant are replaced. The rows move from the ADS1247 to the ADS1220 and back, and
// the last one has to empty the lists again.
TEST_F(ExpertDefaultsTest, EachVariantGetsItsListsAndConfigurations) {
  struct Case {
    int deviceType;
    int hardwareVersion;
    QStringList sources;
    QStringList out2;
    QStringList configurations;
    const char* sinkSupply;  // after "Load Settings", or nullptr when nothing is offered
  };
  const Case cases[] = {
      {4415, 299, kAds1247Sources, kAds1247Out2, {"PT100", "PT1000", "NTC56K", "NTC1M", "NTC", "VIN1"}, "3.3"},
      {4415, 300, kAds1220Sources, kAds1220Out2,
       {"PT100", "PT1000", "NTC18K", "NTC39K", "NTC56K", "NTC1M", "NTC", "VIN1", "VIN2"}, "3"},
      {4412, 300, kAds1220Sources, kAds1220Out2,
       {"PT100", "PT1000", "NTC18K", "NTC39K", "NTC56K", "NTC1M", "NTC", "VIN1", "VIN2"}, "3.3"},
      {4410, 100, kAds1247Sources, kAds1247Out2,
       {"PT100", "PT1000", "NTC18K", "NTC39K", "NTC56K", "NTC1M", "NTC", "VIN1"}, "3.3"},
      {4467, 100, kAds1220Sources, kAds1220Out2,
       {"PT100", "PT1000", "NTC18K", "NTC39K", "NTC56K", "NTC1M", "NTC", "VIN1", "VIN2"}, "3"},
      {4471, 300, {}, {}, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.deviceType << " hardware " << c.hardwareVersion);
    connectTo(c.deviceType, c.hardwareVersion);
    EXPECT_TRUE(control("groupBox_ExpertTempLoadDefault").enabled());
    for (const char* list : {"comboBox_TempMeasCh1_ISource", "comboBox_TempMeasCh2_ISource"}) {
      EXPECT_EQ(control(list).items(), c.sources) << list;
    }
    // The last digit of these names is the channel: IOUT21 is IOUT2 of channel 1, IOUT22 that of
    // channel 2.
    for (const char* list : {"comboBox_PAR_TOBJ_IOUT21", "comboBox_PAR_TOBJ_IOUT22"}) {
      EXPECT_EQ(control(list).items(), c.out2) << list;
    }
    EXPECT_EQ(control("comboBox_ExpertTempLoadDefault").items(), c.configurations);
    EXPECT_EQ(control("comboBox_ExpertTempLoadDefault").selectedIndex(), -1);
    // Without a variant there is no PT100 to choose, and load() would fail its own assertion.
    if (!c.sinkSupply) continue;
    load("PT100");
    // The supply comes from the detected hardware, not from the variant alone: 4415 at 300 and
    // 4412 at 300 share the ADS1220 lists, yet get 3 and 3.3.
    EXPECT_EQ(control("textBox_PAR_TSINK_VPS1").text(), QLatin1String(c.sinkSupply));
    EXPECT_EQ(control("textBox_PAR_TSINK_VPS2").text(), QLatin1String(c.sinkSupply));
  }
}

TEST_F(ExpertDefaultsTest, CurrentSourceRowsShowTheirTextsOnALiveConnection) {
  connectTo(4415, 300);
  // The values change after connecting, so the texts expected below for them can only come from
  // the configuration read. Value 1 selects index 2, "10uA", and value 5 of the next parameter
  // selects index 6, "REFP0 (IB)".
  ASSERT_TRUE(sim.setParameter(0x00020064, 2, 1));
  ASSERT_TRUE(sim.setParameter(0x000200D9, 1, 5));
  // The click only requests the read; the next communication cycle carries it out.
  control("button_ReadConfig").click();
  form.CommunicationManagement();
  EXPECT_EQ(control("label_TempMeasCh1_ISource").text(), QStringLiteral("1000uA"));
  EXPECT_EQ(control("label_TempMeasCh2_ISource").text(), QStringLiteral("10uA"));
  EXPECT_EQ(control("label_PAR_TOBJ_IOUT21").text(), QStringLiteral("REFP0 (IB)"));

  // Hardware the tool does not know offers no entries to show a value with.
  connectTo(4471, 300);
  EXPECT_EQ(control("label_TempMeasCh1_ISource").text(), QStringLiteral("ERROR!"));
  EXPECT_EQ(control("label_PAR_TOBJ_IOUT22").text(), QStringLiteral("ERROR!"));
}

TEST_F(ExpertDefaultsTest, FailedReadsCountAsNoVariant) {
  // rfind() with position 0 matches only at the start of the payload, so just the "?VR" requests
  // get lost and the rest of the traffic is answered.
  simLink.lose = [](const std::string& payload) { return payload.rfind("?VR", 0) == 0; };
  connect();
  EXPECT_FALSE(form.link().gbServiceComOK);
  EXPECT_TRUE(control("comboBox_TempMeasCh1_ISource").items().isEmpty());
  EXPECT_TRUE(control("comboBox_ExpertTempLoadDefault").items().isEmpty());
  // The hardware version is not asked for once the device type was not answered.
  EXPECT_EQ(simLink.payloadsStartingWith("?VR006401").size(), 1U);
  // The digits are hexadecimal: 0064 is 100, the device type, and 0065 is 101, the hardware
  // version.
  EXPECT_TRUE(simLink.payloadsStartingWith("?VR006501").empty());
}

// Records the change signals of the window during the load, compares their order, then the
// resulting entries, and at last what a write delivers to the simulated controller.
TEST_F(ExpertDefaultsTest, LoadingPt100FillsBothChannelsInOrderAndWriteConfigSendsIt) {
  connectTo(4415, 300);
  Control& list = control("comboBox_ExpertTempLoadDefault");
  // The choice is made before the signals are connected, so the change of this list itself is not
  // recorded.
  list.setSelectedIndex(static_cast<int>(list.items().indexOf(QStringLiteral("PT100"))));
  QStringList changes;
  for (const auto& control : form.controls().all()) {
    if (control->kind() != ControlKind::TextBox && control->kind() != ControlKind::ComboBox) continue;
    // The lambda runs after the loop has ended, so it captures the plain pointer by value and not
    // the loop variable. Inside the loop that variable also hides the harness's control().
    Control* changed = control.get();
    QObject::connect(changed, &Control::changed, [&changes, changed] { changes.append(changed->name()); });
  }
  control("button_ExpertTempLoadDefault").click();

  // Channel 1 is filled completely before channel 2, with 14 entries each. The comparison covers
  // all 28 names, so an entry that signals twice fails as well as one in the wrong place.
  QStringList expectedOrder;
  for (const char* channel : {"1", "2"}) {
    for (const char* pattern :
         {"comboBox_TempMeasCh%1PGAGain", "comboBox_PAR_TOBJ_PGA_BYPASS%1", "comboBox_TempMeasCh%1_ISource",
          "textBox_PAR_ZR_TOBJ_RV%1", "textBox_PAR_TO%1_ADCADJ_A0", "textBox_PAR_TO%1_ADCADJ_A1",
          "textBox_PAR_TOBJ_RP%1", "comboBox_PAR_TOBJ_IOUT2%1", "comboBox_PAR_TOBJ_MEAS_TYPE%1",
          "comboBox_PAR_TOBJ_SENS_TYPE%1", "textBox_PAR_ZR_TSINK_RV%1", "textBox_PAR_TSINK_VPS%1",
          "textBox_PAR_TS%1_ADCADJ_A0", "textBox_PAR_TS%1_ADCADJ_A1"}) {
      expectedOrder.append(QString::fromLatin1(pattern).arg(QLatin1String(channel)));
    }
  }
  EXPECT_EQ(changes, expectedOrder);

  for (const char* ch : {"1", "2"}) {
    SCOPED_TRACE(ch);
    // chosen() takes a const char*, to which the returned QByteArray converts by itself. The
    // temporary lives until the end of the full expression, so the pointer stays valid during the
    // call.
    auto name = [ch](const char* pattern) { return QString::fromLatin1(pattern).arg(QLatin1String(ch)).toLatin1(); };
    EXPECT_EQ(chosen(name("comboBox_TempMeasCh%1PGAGain")), QStringLiteral("8"));
    EXPECT_EQ(chosen(name("comboBox_PAR_TOBJ_PGA_BYPASS%1")), QStringLiteral("Disabled"));
    EXPECT_EQ(chosen(name("comboBox_TempMeasCh%1_ISource")), QStringLiteral("1500uA"));
    EXPECT_EQ(control(name("textBox_PAR_ZR_TOBJ_RV%1")).text(), QStringLiteral("1500"));
    EXPECT_EQ(control(name("textBox_PAR_TO%1_ADCADJ_A0")).text(), QStringLiteral("0"));
    EXPECT_EQ(control(name("textBox_PAR_TO%1_ADCADJ_A1")).text(), QStringLiteral("1"));
    EXPECT_EQ(control(name("textBox_PAR_TOBJ_RP%1")).text(), QStringLiteral("0"));
    EXPECT_EQ(chosen(name("comboBox_PAR_TOBJ_IOUT2%1")), QStringLiteral("OFF"));
    EXPECT_EQ(chosen(name("comboBox_PAR_TOBJ_MEAS_TYPE%1")), QStringLiteral("Resistance"));
    EXPECT_EQ(chosen(name("comboBox_PAR_TOBJ_SENS_TYPE%1")), QStringLiteral("Pt100"));
    EXPECT_EQ(control(name("textBox_PAR_ZR_TSINK_RV%1")).text(), QStringLiteral("5600"));
    // 3 and not 3.3, because 4415 from hardware version 300 on has the 3 V sink supply.
    EXPECT_EQ(control(name("textBox_PAR_TSINK_VPS%1")).text(), QStringLiteral("3"));
    EXPECT_EQ(control(name("textBox_PAR_TS%1_ADCADJ_A0")).text(), QStringLiteral("0"));
    EXPECT_EQ(control(name("textBox_PAR_TS%1_ADCADJ_A1")).text(), QStringLiteral("1"));
  }

  // Nothing was sent; "Write Config" sends it to both channels.
  ASSERT_TRUE(sim.setParameter(0x00020066, 2, 0));
  // Channel 2's sensor type was just set to 0, so the 1.0 expected below can only come from this
  // write.
  control("button_WriteConfig").click();
  form.CommunicationManagement();
  // If the connection failed, the values below would say nothing about the write, so the test
  // stops here.
  ASSERT_TRUE(form.link().gbServiceComOK);
  for (unsigned ch : {1U, 2U}) {
    SCOPED_TRACE(ch);
    // A list sends a position and a text box its number: the gain shown as 8 arrives as 3 and
    // 1500uA as 7, while 1500 and 3 arrive unchanged.
    EXPECT_EQ(sim.parameter(0x00020062, ch), 3.0);     // PGA gain
    EXPECT_EQ(sim.parameter(0x00020064, ch), 7.0);     // current source
    EXPECT_EQ(sim.parameter(0x00020066, ch), 1.0);     // sensor type Pt100
    EXPECT_EQ(sim.parameter(0x02020011, ch), 1500.0);  // ADC Rs
    EXPECT_EQ(sim.parameter(0x02020017, ch), 3.0);     // sink ADC Vps
  }
}

TEST_F(ExpertDefaultsTest, Vin2IsOfferedOnlyOnAds1220AndSwitchesTheSourcesOff) {
  // Starts below the hardware bound of 4415, so the second connection swaps the ADS1247 for the
  // ADS1220 and VIN2 has to appear with it.
  connectTo(4415, 299);
  EXPECT_FALSE(control("comboBox_ExpertTempLoadDefault").items().contains(QStringLiteral("VIN2")));
  connectTo(4415, 300);
  load("VIN2");
  for (const char* ch : {"1", "2"}) {
    auto name = [ch](const char* pattern) { return QString::fromLatin1(pattern).arg(QLatin1String(ch)).toLatin1(); };
    // OFF is an entry of its own at index 1 and differs from the blank one at index 0, which means
    // that nothing is chosen.
    EXPECT_EQ(chosen(name("comboBox_TempMeasCh%1_ISource")), QStringLiteral("OFF"));
    EXPECT_EQ(chosen(name("comboBox_PAR_TOBJ_IOUT2%1")), QStringLiteral("OFF"));
    EXPECT_EQ(chosen(name("comboBox_PAR_TOBJ_MEAS_TYPE%1")), QStringLiteral("Voltage"));
    EXPECT_EQ(chosen(name("comboBox_PAR_TOBJ_SENS_TYPE%1")), QStringLiteral("Voltage"));
    EXPECT_EQ(control(name("textBox_PAR_ZR_TOBJ_RV%1")).text(), QStringLiteral("10"));
  }
}

// A reconnection to the same converter keeps the loaded sensor set-up whole, so "Write Config"
// after it writes the current source that was loaded, not OFF; another converter gets its lists.
TEST_F(ExpertDefaultsTest, ReconnectionKeepsTheLoadedSourcesUnlessTheConverterChanged) {
  // Two reconnections follow: one that detects the same variant under another type, where the
  // choices must survive, and one that crosses the bound of 4415, where they must go.
  connectTo(4415, 300);
  load("PT100");
  connectTo(4461, 120);  // another device type with the same converter
  for (const char* ch : {"1", "2"}) {
    auto name = [ch](const char* pattern) { return QString::fromLatin1(pattern).arg(QLatin1String(ch)).toLatin1(); };
    EXPECT_EQ(chosen(name("comboBox_TempMeasCh%1_ISource")), QStringLiteral("1500uA")) << ch;
    EXPECT_EQ(chosen(name("comboBox_PAR_TOBJ_IOUT2%1")), QStringLiteral("OFF")) << ch;
  }
  // 0 is OFF, so the 7.0 expected after the write proves that the kept choice was sent.
  ASSERT_TRUE(sim.setParameter(0x00020064, 1, 0));
  control("button_WriteConfig").click();
  form.CommunicationManagement();
  ASSERT_TRUE(form.link().gbServiceComOK);
  EXPECT_EQ(sim.parameter(0x00020064, 1), 7.0);

  // Puts 1500uA and OFF back into the lists, so that index 0 after the next connection means the
  // choice was dropped and not that there was none.
  load("PT100");
  connectTo(4415, 299);  // the ADS1247: its own entries, nothing chosen
  for (const char* list : {"comboBox_TempMeasCh1_ISource", "comboBox_TempMeasCh2_ISource"}) {
    // Keeping the position across converters would change the meaning of a choice: index 2 is 10uA
    // on the ADS1220 but 50uA on the ADS1247.
    EXPECT_EQ(control(list).items(), kAds1247Sources) << list;
    EXPECT_EQ(control(list).selectedIndex(), 0) << list;
  }
  EXPECT_EQ(control("comboBox_PAR_TOBJ_IOUT22").items(), kAds1247Out2);
  EXPECT_EQ(control("comboBox_PAR_TOBJ_IOUT22").selectedIndex(), 0);
}

// After connecting, the configuration list stands at -1. The click must then leave the text boxes
// empty and the lists on their blank entry.
TEST_F(ExpertDefaultsTest, LoadWithoutAChoiceChangesNothing) {
  connectTo(4415, 300);
  control("button_ExpertTempLoadDefault").click();
  EXPECT_TRUE(control("textBox_PAR_ZR_TOBJ_RV1").text().isEmpty());
  EXPECT_EQ(control("comboBox_TempMeasCh1PGAGain").selectedIndex(), 0);
}

// The sink supply is a number the user may edit before writing: it is written as the user's
// locale writes it, or the write would refuse it.
struct ExpertDefaultsGermanTest : ::testing::Test, GermanLocale, Form1Harness {};

TEST_F(ExpertDefaultsGermanTest, SinkSupplyIsWrittenInTheUsersLocaleAndSent) {
  // The locale base is constructed before the window, so the window already formats in German
  // here. Type 4412 has no 3 V sink supply, which gives a value with decimals to format.
  ASSERT_TRUE(sim.setParameter(kDeviceType, 1, 4412));
  connect();
  Control& list = control("comboBox_ExpertTempLoadDefault");
  list.setSelectedIndex(0);
  control("button_ExpertTempLoadDefault").click();
  EXPECT_EQ(control("textBox_PAR_TSINK_VPS1").text(), QStringLiteral("3,3"));
  control("button_WriteConfig").click();
  form.CommunicationManagement();
  // 3.3 has no exact binary form, and as a 32-bit float it is about 5e-8 off, so the comparison
  // needs a tolerance, unlike the whole numbers in the tests above.
  EXPECT_NEAR(*sim.parameter(0x02020017, 2), 3.3, 1e-6);
}

}  // namespace
}  // namespace vkc::test
