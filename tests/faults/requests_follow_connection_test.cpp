// A request belongs to the connection it was made on, and a remote reply tells what happened to
// it. The real window with its own connection manager and remote interface on the simulated
// controller: the controller stops answering, requests come from the window and from a script,
// and then a controller with another serial number answers at the same address. Every request
// the controller receives is recorded, so the test sees what reached which controller.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/faults/fault_files.h"
#include "tests/faults/fault_window.h"
#include "tests/faults/remote_client.h"
#include "tests/support/file_bytes.h"

namespace vkc::test {
namespace {

constexpr std::uint32_t kSerialNumber = 0x02010001;  // hardware block
constexpr std::uint32_t kTargetTemperature = 0x00020014;
constexpr int kMaxCycles = 600;

// 36.0 as the value word of a set: the target temperature the script asks for.
constexpr char kTargetWord36[] = "42100000";

class RequestsFollowConnection : public ::testing::Test {
 protected:
  RequestsFollowConnection() {
    w_.sim.setLogger([this](char direction, std::string_view bytes) {
      // start, address (2), sequence number (4), payload, CRC (4), carriage return
      if (direction == '<' && bytes.size() > 12) received_.emplace_back(bytes.substr(7, bytes.size() - 12));
    });
    EXPECT_TRUE(w_.sim.setParameter(kSerialNumber, 1, 4711));
    w_.start(port_);
    EXPECT_TRUE(untilConnected());
    EXPECT_TRUE(client_.connect(port_));
  }

  void cycle() {
    w_.cycle();
    if (const std::optional<std::string> reply = client_.reply()) replies_.push_back(*reply);
  }
  template <class Done>
  bool cycleUntil(Done done) {
    for (int i = 0; i < kMaxCycles && !done(); ++i) cycle();
    return done();
  }
  bool untilConnected() {
    return cycleUntil([this] { return w_.connected(); });
  }

  // Sends `request` and cycles until its reply has come; the reply.
  std::string ask(const std::string& request) {
    replies_.clear();
    EXPECT_TRUE(client_.send(request));
    cycleUntil([this] { return !replies_.empty(); });
    return replies_.empty() ? std::string("(no reply)") : replies_.front();
  }

  // The controller stops answering; the tool notices and keeps trying to reconnect.
  void stopController() {
    sim::ArmedFault fault;
    fault.kind = sim::FaultKind::NoAnswer;
    w_.sim.arm(fault);
    EXPECT_TRUE(cycleUntil([this] { return !w_.form.link().gbServiceComOK && !w_.form.link().gbBootloaderComOK; }));
  }

  // Another controller (another serial number) answers at the same address.
  void startAnotherController() {
    ASSERT_TRUE(w_.sim.setParameter(kSerialNumber, 1, 4712));
    w_.sim.faults().armed.reset();
    received_.clear();
    ASSERT_TRUE(untilConnected());
    for (int i = 0; i < 30; ++i) cycle();
  }

  bool receivedStartingWith(const std::string& prefix) const {
    for (const std::string& payload : received_) {
      if (payload.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  bool receivedTarget36() const {
    for (const std::string& payload : received_) {
      if (payload.rfind("PS", 0) == 0 && payload.find(kTargetWord36) != std::string::npos) return true;
    }
    return false;
  }

  Control& control(const char* name) { return w_.control(name); }

  std::uint16_t port_ = RemoteClient::freePort();
  FaultWindow w_;
  RemoteClient client_;
  std::vector<std::string> replies_;
  std::vector<std::string> received_;
};

TEST_F(RequestsFollowConnection, NothingAskedWithoutAConnectionReachesTheNextController) {
  stopController();

  // The window: every button that asks the controller for something is disabled, and a click
  // on it (a script's too) raises nothing.
  for (const char* button : {"button_Reset", "button_ReadConfig", "button_WriteConfig", "button_ParRead",
                             "button_SetAsFloat32Param", "button_ResetDevice", "button_AutoTune_Tuning_Start",
                             "button_AutoTune_Copy", "button_LUT1_Start", "button_LUT2_Cancel",
                             "button_PAR_ADS_SELFT_TRIGGER1", "button_PAR_SINK_FILTER_RESET",
                             "button_FastChartLoadData", "button_Send_zrpar_String"}) {
    EXPECT_FALSE(control(button).enabled()) << button;
    control(button).click();
  }
  EXPECT_EQ(w_.form.flags(), RequestFlags{});

  // A script: refused as failed requests are, and nothing raised.
  EXPECT_EQ(ask("Set Parameter|Temperature Control.CH1 Nominal Temperature.Target Object Temp|36<Write Config"),
            ">OK<ERROR COM");
  EXPECT_EQ(ask("Reset TEC"), ">ERROR COM");
  EXPECT_EQ(ask("Read Config"), ">ERROR COM");
  EXPECT_EQ(ask("Set Parameter|ZR.Sink Temperature Measurement.ResetFilter Start|1"), ">ERROR COM");
  EXPECT_EQ(w_.form.flags(), RequestFlags{});

  startAnotherController();
  EXPECT_FALSE(receivedStartingWith("RS"));
  EXPECT_FALSE(receivedTarget36());
  EXPECT_FALSE(receivedStartingWith("PS010100E2"));  // the sink filter reset
  EXPECT_NE(w_.sim.parameter(kTargetTemperature, 1), 36.0);
  EXPECT_TRUE(control("button_Reset").enabled());
  EXPECT_TRUE(control("button_WriteConfig").enabled());
}

// A later command of the same line breaks the link before the cycle could reset: the reset is
// dropped with its connection, the reply says so, and the next controller is not reset.
TEST_F(RequestsFollowConnection, ARequestDroppedWithItsConnectionIsAnsweredAsFailed) {
  sim::ArmedFault fault;
  fault.kind = sim::FaultKind::NoAnswer;
  fault.prefix = "?VM";  // the read of the line, and nothing before it
  w_.sim.arm(fault);
  EXPECT_EQ(ask("Reset TEC<Read ZrComParameter|3000|1"), ">ERROR COM<ERROR COM");
  EXPECT_EQ(w_.sim.faults().armed->hits, 1U);
  EXPECT_FALSE(w_.form.flags().gbButton_Reset);
  EXPECT_TRUE(control("textBox_debug").text().contains(QStringLiteral("Reset TEC not carried out: the connection was lost")));
  startAnotherController();
  EXPECT_FALSE(receivedStartingWith("RS"));
}

// During a firmware update the service block runs in one cycle out of eleven (and the values'
// reading only every few seconds): the reply of a remote "Write Config" waits for that cycle, and
// a controller lost before it gets no write and the script hears of it.
TEST_F(RequestsFollowConnection, ARemoteWriteDuringAFirmwareUpdateIsAnsweredOnceItWasDone) {
  writeFile(w_.inPath("app.hex"), intelHex(60000));
  w_.dialogs.paths[QStringLiteral("openFileDialog_hex")] = w_.inPath("app.hex");
  control("button_LoadHex").click();
  const auto downloading = [this] {
    return control("label_BootloaderStatus").text() == QLatin1String("Downloading hex file...");
  };

  for (const bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "the controller is lost before the write" : "the controller stays");
    control("button_UpdateDevice").click();
    ASSERT_TRUE(w_.form.flags().gbButton_Bootloader);
    ASSERT_TRUE(cycleUntil(downloading));
    received_.clear();

    control("textBox_PAR_TEMP1_REGUL_NOM").setText(QStringLiteral("36"));
    replies_.clear();
    ASSERT_TRUE(client_.send("Write Config"));
    cycle();  // the request is read at the end of this cycle
    if (lost) stopController();
    ASSERT_TRUE(cycleUntil([this] { return !replies_.empty(); }));
    if (lost) {
      EXPECT_EQ(replies_.front(), ">ERROR COM");
      EXPECT_FALSE(receivedTarget36());
      EXPECT_FALSE(w_.form.flags().gbButton_WriteConfig_Clicked);
      EXPECT_TRUE(control("textBox_debug").text().contains(
          QStringLiteral("Write Config not carried out: the connection was lost")));
      // The controller comes back: the write that was asked on the lost connection stays undone.
      startAnotherController();
      EXPECT_FALSE(receivedTarget36());
    } else {
      // Answered in the cycle that wrote, not before.
      EXPECT_TRUE(receivedTarget36());
      EXPECT_EQ(replies_.front(), ">OK");
      EXPECT_EQ(w_.sim.parameter(kTargetTemperature, 1), 36.0);
      ASSERT_TRUE(cycleUntil([this] { return !w_.form.flags().gbButton_Bootloader; }));
      ASSERT_TRUE(untilConnected());
    }
  }
}

}  // namespace
}  // namespace vkc::test
