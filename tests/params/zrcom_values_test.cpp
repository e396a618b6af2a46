// The ZrCom value requests of parameter access ("?VR", "VS", "?VL", "?VM") against the
// in-process simulated controller: the channel each caller chooses and what a failure does.

#include <gtest/gtest.h>

#include "params/parameter_access.h"
#include "tests/params/answering_link.h"
#include "tests/params/engine_fixture.h"

namespace vkc::test {
namespace {

// The tests call parameter access and compare three things: what the call returns, the frames
// recorded in frameLink.sent, and the state left in the simulated controller or in the connection
// flags. Requests pass through the answering link, which can give a canned reply for a chosen
// payload, so malformed replies can be tried as well as real ones. The value and limit calls
// return true on failure, hence EXPECT_FALSE for success. A failure clears gbServiceComOK, and a
// fault stays set until the test removes it.
constexpr std::uint32_t kTargetTemperature = 0x00020014;  // ZrCom 3000 of the simulated device

struct ZrComValuesTest : ::testing::Test, EngineFixture {
  // The body runs after the members are initialised, so the requests get the address of a finished
  // link.
  ZrComValuesTest() { requests.setEthernetLink(&answering); }

  // The connection as it stands again after a failure dropped it.
  void reconnect() {
    link.FTDI_Connected = true;
    link.gbServiceComOK = true;
    frameLink.sent.clear();
  }

  AnsweringLink answering{frameLink};
  ParameterAccess& access = engine.access();
};

TEST_F(ZrComValuesTest, ValuesGoOnTheChannelTheCallerChooses) {
  const struct {
    ZrChannel channel;
    char start;
    float written;
  } cases[] = {{ZrChannel::Service, '%', 30.0f}, {ZrChannel::Control, '#', -12.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    // Each pass counts its own two frames, the write and then the read.
    frameLink.sent.clear();
    std::uint32_t value = 0;
    EXPECT_FALSE(access.ZR_ValueSet(3000, 2, sParLimits::floatToWord(c.written), c.channel));
    EXPECT_EQ(sim.parameter(kTargetTemperature, 2), c.written);
    EXPECT_FALSE(access.ZR_ValueGet(3000, 2, value, c.channel));
    EXPECT_EQ(sParLimits::wordToFloat(value), c.written);
    ASSERT_EQ(frameLink.sent.size(), 2U);
    // The ID goes out as four hex digits and the instance as two: 3000 is 0BB8 and instance 2 is
    // 02. The value follows, so only the first eight characters are compared.
    EXPECT_EQ(frameLink.sent[0].payload.substr(0, 8), "VS0BB802");
    EXPECT_EQ(frameLink.sent[1].payload, "?VR0BB802");
    EXPECT_EQ(frameLink.sent[0].start, c.start);
    EXPECT_EQ(frameLink.sent[1].start, c.start);
  }
  // The callers that name no channel are the service features.
  std::uint32_t deviceType = 0;
  EXPECT_FALSE(access.ZR_ValueGet(100, 1, deviceType));
  EXPECT_EQ(frameLink.sent.back().start, '%');
  EXPECT_EQ(deviceType, static_cast<std::uint32_t>(*sim.parameter(0x02010002, 1)));
}

TEST_F(ZrComValuesTest, AFailedReadKeepsTheValueAndDropsTheConnection) {
  const struct {
    const char* what;
    // Held as a function so that a fault starts only in its own pass, not when the table is built.
    std::function<void()> fault;
    std::uint16_t zrId;
  } cases[] = {
      {"no reply", [this] { frameLink.lose = [](const std::string&) { return true; }; }, 3000},
      {"error answer", [this] { sim.faults().errorPrefix = "?VR"; }, 3000},
      {"unknown ID", [] {}, 4464},
      {"reply too short", [this] { answering.answers = {{"?VR0BB801", "3F80"}}; }, 3000},
      {"reply not hexadecimal", [this] { answering.answers = {{"?VR0BB801", "3F80ZZ00"}}; }, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reconnect();
    c.fault();
    // A recognisable start value shows that a failed read leaves the caller's variable alone.
    std::uint32_t value = 0x1234;
    EXPECT_TRUE(access.ZR_ValueGet(c.zrId, 1, value, ZrChannel::Control));
    EXPECT_EQ(value, 0x1234U);
    EXPECT_FALSE(link.gbServiceComOK);
    // Without this clean-up the next row could fail because of the previous row's fault.
    frameLink.lose = {};
    sim.faults().errorPrefix.clear();
    answering.answers.clear();
  }
}

TEST_F(ZrComValuesTest, AWriteThatIsNotAcknowledgedDropsTheConnection) {
  for (ZrChannel channel : {ZrChannel::Service, ZrChannel::Control}) {
    reconnect();
    sim.faults().errorPrefix = "VS";
    EXPECT_TRUE(access.ZR_ValueSet(3000, 1, sParLimits::floatToWord(30.0f), channel));
    EXPECT_FALSE(link.gbServiceComOK);
    sim.faults().errorPrefix.clear();
  }
  // Still the starting value; 30 here would mean that a refused write had been applied.
  EXPECT_EQ(sim.parameter(kTargetTemperature, 1), 25.0);
}

TEST_F(ZrComValuesTest, LimitsOnTheControlChannel) {
  sParLimits limits;
  EXPECT_FALSE(access.ZR_GetLimit(3000, 1, limits));
  EXPECT_EQ(frameLink.sent.back().start, '#');
  EXPECT_EQ(frameLink.sent.back().payload, "?VL0BB801");
  EXPECT_EQ(limits.Type, kParTypeFloat);
  EXPECT_EQ(limits.minFloat(), -200.0f);
  EXPECT_EQ(limits.maxFloat(), 400.0f);

  // A reply without the maximum reads nothing.
  answering.answers = {{"?VL0BB801", "01FFFFFFFF"}};
  EXPECT_TRUE(access.ZR_GetLimit(3000, 1, limits));
  // The type from the successful read above survives the failed one.
  EXPECT_EQ(limits.Type, kParTypeFloat);
  EXPECT_FALSE(link.gbServiceComOK);
}

TEST_F(ZrComValuesTest, MetaDataCarriesTypeAndValue) {
  std::string answer;
  ASSERT_FALSE(access.ZR_AskMetaData(3000, 1, answer, kFrameBufferSize).failed);
  EXPECT_EQ(frameLink.sent.back().start, '#');
  EXPECT_EQ(frameLink.sent.back().payload, "?VM0BB801");
  const auto meta = ZR_ParseMetaData(answer);
  ASSERT_TRUE(meta.has_value());
  EXPECT_EQ(meta->type, kParTypeFloat);
  EXPECT_EQ(meta->value, sParLimits::floatToWord(25.0f));

  // A limit of 10 cuts the answer without failing the request; it is the parser that rejects the
  // fragment.
  ASSERT_FALSE(access.ZR_AskMetaData(3000, 1, answer, 10).failed);
  EXPECT_EQ(answer.size(), 10U);
  EXPECT_FALSE(ZR_ParseMetaData(answer).has_value());

  // 38 hex digits, the last eight being the value: 000000FF gives 0xFF. The variants below are one
  // digit short, hold a non-hex digit, or hold a minus sign, which strtol would accept in "-1".
  const std::string valid = "01030100000000000000FF00000005000000FF";
  ASSERT_TRUE(ZR_ParseMetaData(valid).has_value());
  EXPECT_EQ(ZR_ParseMetaData(valid)->value, 0xFFU);
  EXPECT_FALSE(ZR_ParseMetaData(valid.substr(0, 37)).has_value());
  EXPECT_FALSE(ZR_ParseMetaData("0G" + valid.substr(2)).has_value());
  EXPECT_FALSE(ZR_ParseMetaData(valid.substr(0, 30) + "000000-1").has_value());

  // The controller refuses: its answer, and the connection stands.
  answering.answers = {{"?VM0BB801", "+19"}};
  answer = "kept";
  const ParameterAccess::ZrAnswer refused = access.ZR_AskMetaData(3000, 1, answer, kFrameBufferSize);
  EXPECT_FALSE(refused.failed);
  // The digits after the plus sign are hexadecimal: 19 is 25.
  EXPECT_EQ(refused.errorNumber, std::optional<std::uint8_t>(25));
  EXPECT_EQ(answer, "kept");
  // Unlike ZR_ValueGet, where an error answer drops the connection.
  EXPECT_TRUE(link.gbServiceComOK);

  answering.answers.clear();
  frameLink.lose = [](const std::string&) { return true; };
  const ParameterAccess::ZrAnswer lost = access.ZR_AskMetaData(3000, 1, answer, kFrameBufferSize);
  EXPECT_TRUE(lost.failed);
  // No error number tells a lost reply from a refusal.
  EXPECT_FALSE(lost.errorNumber);
  EXPECT_EQ(answer, "kept");
  EXPECT_FALSE(link.gbServiceComOK);
}

}  // namespace
}  // namespace vkc::test
