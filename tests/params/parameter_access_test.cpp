// Parameter access, the closing steps of a sweep and the simulated controller's catalogue,
// against the in-process simulated controller.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine_fixture.h"
#include "tests/support/scripted_link.h"

namespace vkc::test {
namespace {

// EngineFixture is a base class, so its engine exists by the time this member reference is bound.
// GoogleTest builds a new object for each test, so lost frames, faults and sent payloads do not
// carry over from one test to the next.
class ParameterAccessTest : public ::testing::Test, public EngineFixture {
 protected:
  ParameterAccess& access = engine.access();
};

// The access calls return true on failure and hand the value back through the reference. The first
// read replaces 0x1234 with the word of 25.0f; the second must leave 0x1234 alone, so a caller
// never sees a half-read value.
TEST_F(ParameterAccessTest, AFailedReadLeavesTheValueAndDropsTheConnection) {
  std::uint32_t value = 0x1234;
  ASSERT_FALSE(access.PAR_Get(0x00020014, 1, value));
  EXPECT_EQ(value, sParLimits::floatToWord(25.0f));
  // From here on every frame is lost, whatever its payload.
  frameLink.lose = [](const std::string&) { return true; };
  value = 0x1234;
  EXPECT_TRUE(access.PAR_Get(0x00020014, 1, value));
  EXPECT_EQ(value, 0x1234U);
  EXPECT_FALSE(link.FTDI_Connected);
  EXPECT_EQ(control("label_status").text(), QStringLiteral("Communication error with Device"));
  // With the connection dropped a limit read has no error flag to return, so the invalid type is
  // how the caller learns of the failure.
  EXPECT_EQ(access.PAR_GetLimit(0x00020014, 1).Type, kParTypeInvalid);
}

TEST_F(ParameterAccessTest, ReadsLimitsAndWritesValues) {
  const sParLimits limits = access.PAR_GetLimit(0x00020014, 1);
  EXPECT_EQ(limits.Type, kParTypeFloat);
  EXPECT_EQ(limits.minFloat(), -200.0f);
  EXPECT_EQ(limits.maxFloat(), 400.0f);
  EXPECT_FALSE(access.PAR_Set(0x00020014, 2, sParLimits::floatToWord(33.5f)));
  EXPECT_EQ(sim.parameter(0x00020014, 2), 33.5);
  // PS, then parameter 00020014, instance 02 and the float's bits as hex: 33.5f is 0x42060000.
  EXPECT_EQ(frameLink.sent.back().payload, "PS000200140242060000");
  EXPECT_EQ(frameLink.sent.back().start, '%');
}

// Two bounds end the retries, whichever comes first. Prompt refusals cost only the 1 ms pause, so
// 501 tries take about half a second and the count decides. At 10 ms a try, 200 tries reach 2000
// ms and the time decides.
TEST_F(ParameterAccessTest, AControllerThatRefusesEveryTextWriteIsGivenUpAfter501TriesOrTwoSeconds) {
  struct Case {
    const char* name;
    unsigned msPerAnswer;  // besides the 1 ms pause after each try
    std::size_t tries;
  };
  const Case cases[] = {
      {"prompt refusals", 0, 501},
      // a try every 10 ms: the 200th ends at 2 s
      {"refusals 9 ms after each try", 9, 200},
  };
  for (const Case& c : cases) {
    // A fresh fixture per case, because the slept time, the sent frames and the dropped connection
    // of one case would spoil the next.
    EngineFixture f;
    // Time is computed, not measured: the milliseconds slept so far plus msPerAnswer for each
    // frame sent. The test therefore takes no real two seconds and gives the same counts on a slow
    // machine.
    f.engine.access().setClock([&f, &c] {
      return std::chrono::milliseconds(f.sleeper.totalMs + c.msPerAnswer * f.frameLink.sent.size());
    });
    f.sim.faults().errorPrefix = "VB";
    const std::uint8_t text[] = {'H', 'i', 0};
    EXPECT_TRUE(f.engine.access().Big_PAR_Set(6024, 1, text, sizeof text)) << c.name;
    EXPECT_EQ(f.frameLink.payloadsStartingWith("VB").size(), c.tries) << c.name;
    EXPECT_GE(f.sleeper.totalMs, c.tries) << c.name;
    EXPECT_FALSE(f.link.FTDI_Connected) << c.name;
  }
}

TEST_F(ParameterAccessTest, ATextWriteWithoutAcknowledgementFailsAndEndsTheConnection) {
  // Only the text write is lost; other requests would still be answered, so the dropped connection
  // comes from this write alone.
  frameLink.lose = [](const std::string& payload) { return payload.rfind("VB", 0) == 0; };
  const std::uint8_t text[] = {'H', 'i', 0};
  EXPECT_TRUE(access.Big_PAR_Set(6024, 1, text, sizeof text));
  EXPECT_FALSE(link.FTDI_Connected);
}

TEST_F(ParameterAccessTest, TextsOfFullLengthRoundTrip) {
  // 231 letters and the closing zero make 232 bytes, the full length a text may have here.
  std::vector<std::uint8_t> bytes(231, 'z');
  bytes.push_back(0);
  EXPECT_FALSE(access.Big_PAR_Set(6026, 4, bytes.data(), bytes.size()));
  const std::string sent = frameLink.sent.back().payload;
  // 22 characters of header and two hex digits for each of the 232 bytes: 22 + 464 = 486. In the
  // header 178A is 6026, 04 the instance and E8 the byte count 232.
  EXPECT_EQ(sent.size(), 486U);
  EXPECT_EQ(sent.substr(0, 22), "VB178A040000000000E801");
  EXPECT_EQ(frameLink.sent.back().start, '#');
  BigParBuffer buffer{};
  EXPECT_FALSE(access.BIG_PAR_Get(6026, 4, buffer));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 231), std::string(231, 'z'));
  EXPECT_EQ(buffer[231], 0);
}

TEST_F(ParameterAccessTest, AFailedTextReadIsOnlyLogged) {
  control("checkBox_EnableDebugOutput").setChecked(true);
  // Unlike a lost text write, a lost text read returns an error but keeps the connection up.
  frameLink.lose = [](const std::string& payload) { return payload.rfind("?VB", 0) == 0; };
  BigParBuffer buffer{};
  EXPECT_TRUE(access.BIG_PAR_Get(6024, 1, buffer));
  EXPECT_TRUE(link.FTDI_Connected);
  EXPECT_TRUE(control("textBox_debug").text().contains(QStringLiteral("BIG_PAR_Get Error")));
}

TEST_F(ParameterAccessTest, TheDeviceStatusGoesOnTheChannelTheUserChose) {
  // A marker value, so that the check below can tell that the call really filled in a status.
  std::uint8_t status = 0xEE;
  EXPECT_FALSE(access.GetDeviceStatus(status));
  EXPECT_EQ(frameLink.sent.back().start, '%');
  EXPECT_NE(status, 0xEE);
  // With this flag set the same request leaves with the start character # in place of %.
  link.serviceComDisabled = true;
  EXPECT_FALSE(access.GetDeviceStatus(status));
  EXPECT_EQ(frameLink.sent.back().start, '#');
  EXPECT_EQ(frameLink.sent.back().payload, "?DS");
}

TEST_F(ParameterAccessTest, GpioInputBitsShowOnTheirLabels) {
  // Pin 1 is the lowest bit and stands leftmost: 5 is binary 101, so pins 1 and 3 show 1. Text
  // that is no number, or a negative one, puts a question mark on all eight labels, so old pin
  // states do not linger.
  const std::pair<const char*, const char*> cases[] = {
      {"5", "10100000"}, {"255", "11111111"}, {"0", "00000000"}, {"?", "????????"}, {"NA", "????????"}, {"-1", "????????"}};
  for (const auto& [input, pins] : cases) {
    control("label_PAR_PBC_RES_InputState").setText(QString::fromLatin1(input));
    engine.closingSteps().ServiceCom_UpdatePbcResxPins();
    QString shown;
    for (int pin = 1; pin <= 8; ++pin) shown += controls[QStringLiteral("label_PAR_PBC_GPIO%1_InputState").arg(pin)].text();
    EXPECT_EQ(shown, QString::fromLatin1(pins)) << input;
  }
}

TEST_F(ParameterAccessTest, TriggersAreSentOnceAndDroppedWithoutAConnection) {
  control("checkBox_EnableDebugOutput").setChecked(true);
  // The triggers must be cleared even though nothing can be sent; kept, they would act on a
  // controller connected much later.
  link.gbServiceComOK = false;
  adsSelfTest2 = true;
  sinkFilterReset = true;
  engine.closingSteps().run();
  EXPECT_TRUE(frameLink.sent.empty());
  EXPECT_FALSE(adsSelfTest2);
  EXPECT_FALSE(sinkFilterReset);
  EXPECT_TRUE(control("textBox_debug").text().contains(QStringLiteral("Sink filter reset dropped")));
  link.gbServiceComOK = true;
  engine.closingSteps().run();
  EXPECT_TRUE(frameLink.sent.empty()) << "a dropped click must not fire at the next connection";

  adsSelfTest2 = true;  // clicked twice before the sweep: still one request
  sinkFilterReset = true;
  // The first run sends both requests and clears the flags, so the second has nothing to send and
  // the total stays at two.
  engine.closingSteps().run();
  engine.closingSteps().run();
  ASSERT_EQ(frameLink.sent.size(), 2U);
  EXPECT_EQ(frameLink.sent[0].payload, "VS17A30200000001");
  EXPECT_EQ(frameLink.sent[0].start, '%');
  // Parameter 010100E2, instance 01, value 1; the same value is looked up in the simulated
  // controller below.
  EXPECT_EQ(frameLink.sent[1].payload, "PS010100E20100000001");
  EXPECT_FALSE(adsSelfTest2);
  EXPECT_FALSE(sinkFilterReset);
  EXPECT_EQ(sim.parameter(0x010100E2, 1), 1.0);
}

TEST_F(ParameterAccessTest, TheSimulatedControllerKnowsEveryRowOfTheTable) {
  for (const BindingRow& row : engine.table().rows()) {
    // Text rows are read by a 16-bit number through the text call and have no limits to check,
    // hence the early continue.
    if (row.kind == RowKind::Text) {
      BigParBuffer buffer{};
      EXPECT_FALSE(access.BIG_PAR_Get(static_cast<std::uint16_t>(row.parId), row.inst, buffer)) << row.order;
      continue;
    }
    const sParLimits limits = access.PAR_GetLimit(row.parId, row.inst);
    EXPECT_TRUE(limits.isFloat() || limits.isInteger()) << "row " << row.order;
    std::uint32_t value = 0;
    EXPECT_FALSE(access.PAR_Get(row.parId, row.inst, value)) << "row " << row.order;
    // ASSERT and not EXPECT: once a row has dropped the connection, each later row would fail too
    // and bury the one that caused it.
    ASSERT_TRUE(link.FTDI_Connected) << "row " << row.order;
  }
}

// The request layer on a connected Ethernet link where every request is answered with
// `data`, for replies the simulated controller never sends.
struct ScriptedReplies {
  // The member order matters: debug needs controls, and requests needs link, sleeper, debug and
  // the scripted link, so requests is declared last and destroyed first.
  ScriptedReplies() {
    addWindowControls(controls);
    link.ConETH = true;
    link.FTDI_Connected = true;
    requests.setEthernetLink(&scripted);
  }

  std::string data;
  // Runs once per request and reads data at that moment, so a test changes the next reply by
  // assigning data. The address and sequence are copied from the request; only the payload is
  // scripted.
  testing::ScriptedLink scripted{[this](const testing::SentFrame& frame, int) {
    return testing::replyFrame(frame.address(), frame.sequence(), data);
  }};
  ControlModel controls;
  LinkState link;
  DebugOutput debug{controls};
  ScriptedDialogs dialogs;
  CountingSleeper sleeper;
  RequestLayer requests{link, sleeper, [this](const QString& line) { debug.DebugMsg(line); }};
};

// Text replies with a count beyond the buffer, and with a count beyond the bytes the reply carries.
TEST(TextRead, KeepsToTheBufferAndToTheBytesReceived) {
  ScriptedReplies device;
  ParameterAccess access{device.requests, device.debug, device.sleeper};

  // The reply claims FF, that is 255 bytes, and really carries them, so only the buffer's size can
  // stop the copy: 232 letters arrive.
  device.data = "00FF00";
  for (int i = 0; i < 255; ++i) device.data += "41";
  BigParBuffer buffer{};
  ASSERT_FALSE(access.BIG_PAR_Get(6024, 1, buffer));
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 'A'), 232);

  // Claims E8, 232 bytes, but carries four. The buffer still holds the letters of the first read,
  // so it is zeroed; the text then ends after ABCD only if nothing beyond the received bytes is
  // copied.
  device.data = "00E800" "41424344";
  buffer.fill(0);
  ASSERT_FALSE(access.BIG_PAR_Get(6024, 1, buffer));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data())), "ABCD");
}

// A bulk reply with fewer values than asked for.
TEST(BulkRead, ShowsOnlyTheValuesTheReplyCarries) {
  ScriptedReplies device;
  // Set by hand, as no connection sequence runs here.
  device.link.gbServiceComOK = true;
  ParLimitsStore limits{device.dialogs};
  limits.PAR_LimitStoreInitialize();
  const NumberText numbers{QLocale::c()};
  BulkParRegistry bulk{device.requests, limits, numbers};
  std::vector<Control*> labels;
  for (std::uint8_t inst = 1; inst <= 3; ++inst) {
    limits.PAR_LimitStoreSaveNewLimit(0x01040027, inst, {kParTypeInteger, 0, 100000});
    labels.push_back(&device.controls.add(ControlKind::Label, QStringLiteral("label_probe%1").arg(inst)));
    bulk.registerNumeric(inst, 0x01040027, 1, 0, *labels.back());
  }

  device.data = "000000070000000800000009";  // a full reply leaves its values in the receive buffer
  ASSERT_FALSE(bulk.BulkParMultipleValues());
  // Each value takes eight hex digits: 0000000A is 10 and 00000014 is 20. The third value is
  // absent, yet the call still reports success.
  device.data = "0000000A00000014";  // two of three
  // The full reply put a 9 behind this label. Overwriting its text shows whether the short reply
  // leaves the label alone or fills it from the stale 9.
  labels[2]->setText(QStringLiteral("old"));
  ASSERT_FALSE(bulk.BulkParMultipleValues());
  EXPECT_EQ(labels[0]->text(), QStringLiteral("10"));
  EXPECT_EQ(labels[1]->text(), QStringLiteral("20"));
  EXPECT_EQ(labels[2]->text(), QStringLiteral("old"));
}

}  // namespace
}  // namespace vkc::test
