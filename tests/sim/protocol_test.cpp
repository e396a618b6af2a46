// Frame-level tests: request bytes in, answer bytes out, per request kind.
#include <gtest/gtest.h>

#include "sim_test_util.h"

namespace vkc::sim::test {
namespace {

// A frame is a start character, two address digits, four sequence digits, the payload, four CRC
// digits and a carriage return. In the first answer 00 is the address, 1234 the sequence of the
// request, 0200 the version 512, 0035 the build 53 and A168 the CRC. The expected bytes are
// written out rather than built with frame(), so an error shared by that helper and the simulator
// would still show.
TEST(SimFraming, ReproducesTheWorkedExample) {
  SimFixture f;
  f.sim.setVersion(512);
  f.sim.setBuild(53);
  EXPECT_EQ(f.send("?VI"), "!00123402000035A168\r");
  // The set "RS" is acknowledged with the echo of its CRC 0x760B.
  f.sim.receive("%001235RS760B\r");
  // An acknowledgement carries no data and no CRC of its own: the four digits after the sequence
  // repeat the CRC of the request.
  EXPECT_EQ(f.sim.takeOutput(), "!001235760B\r");
}

TEST(SimFraming, ControlAndServiceFramesAreBothAnswered) {
  SimFixture f;
  for (char start : {'#', '%'}) {
    Reply r = f.ask("?IF", 0, 7, start);
    ASSERT_TRUE(r.valid) << start;
    EXPECT_EQ(r.sequence, 7);
    EXPECT_EQ(r.data, "4471-VKC SW G01     ");
  }
}

struct DropCase {
  const char* name;
  std::string bytes;
};

TEST(SimFraming, BadFramesAreIgnored) {
  std::string good = frame("?IF");
  std::string badCrc = good;
  // The character before the carriage return is the last CRC digit. Turning 0 into 1 and anything
  // else into 0 gives a different digit whatever the CRC was.
  badCrc[badCrc.size() - 2] = badCrc[badCrc.size() - 2] == '0' ? '1' : '0';
  // A frame that fails here gets silence, while an intact frame with a bad payload gets a "+"
  // error answer. 255 is the broadcast address, at which a query stays unanswered even though its
  // frame is correct.
  const DropCase cases[] = {
      {"bad CRC", badCrc},
      {"too short", "%0012\r"},
      {"no start character", good.substr(1)},
      {"other address", frame("?IF", 3)},
      {"query to broadcast", frame("?IF", 255)},
      {"overlong", "%001234" + std::string(700, 'A') + "0000\r"},
  };
  for (const auto& c : cases) {
    // A new simulator for each case keeps bytes left in the receiver by one case from changing the
    // result of the next.
    SimFixture f;
    f.sim.receive(c.bytes);
    EXPECT_EQ(f.sim.takeOutput(), "") << c.name;
  }
}

TEST(SimFraming, RestartsAtAStartCharacterAndAcceptsLowerCaseCrc) {
  SimFixture f;
  std::string good = frame("?DS");
  // The first start character opens a frame that has no carriage return. The second one has to
  // discard what came before it, or both pieces would be checked as one frame and fail the CRC.
  f.sim.receive("%00garbage" + good);
  EXPECT_TRUE(decode(f.sim.takeOutput()).valid);
  std::string lower = good;
  // The last character is the carriage return, so size() - 5 to size() - 2 are the four CRC
  // digits. The payload keeps its case because the CRC is computed over it.
  for (std::size_t i = lower.size() - 5; i < lower.size() - 1; ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
  f.sim.receive(lower);
  EXPECT_TRUE(decode(f.sim.takeOutput()).valid);
}

TEST(SimFraming, RequestsSplitAcrossCallsAndBatchedInOne) {
  SimFixture f;
  std::string a = frame("?VI", 0, 1);
  std::string b = frame("?DS", 0, 2);
  // Five bytes end inside the sequence number: one start character, two address digits and two of
  // the four sequence digits. The receiver has to keep them until the next call and answer nothing
  // yet.
  f.sim.receive(a.substr(0, 5));
  EXPECT_EQ(f.sim.takeOutput(), "");
  f.sim.receive(a.substr(5) + b);
  std::string out = f.sim.takeOutput();
  // Both answers arrive in one string, so it is cut after the first carriage return. The sequence
  // numbers 1 and 2 then show that the answers keep the order of the requests.
  auto cut = out.find('\r');
  ASSERT_NE(cut, std::string::npos);
  EXPECT_EQ(decode(out.substr(0, cut + 1)).sequence, 1);
  EXPECT_EQ(decode(out.substr(cut + 1)).sequence, 2);
}

TEST(SimFraming, AnswersOnlyItsOwnAddressAndTakesBroadcastSetsSilently) {
  SimFixture f;
  f.sim.setAddress(7);
  // Once the address is 7, a request to 0 gets nothing: 0 is an ordinary address here and not a
  // wildcard.
  EXPECT_EQ(f.send("?IF", 0), "");
  Reply r = f.ask("?IF", 7);
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.address, 7);
  // The silence alone would not tell a broadcast that was carried out from one that was dropped,
  // so the parameter is read back in-process.
  EXPECT_EQ(f.send(psFloat(0x00020014, 1, 40.0f), 255), "");
  EXPECT_FLOAT_EQ(*f.sim.parameter(0x00020014, 1), 40.0f);
}

TEST(SimFraming, UnknownCommandGetsAnErrorAnswer) {
  SimFixture f;
  Reply r = f.ask("?XX");
  ASSERT_TRUE(r.valid);
  // An error answer is a valid frame whose data is "+" and a two-digit code. 01 stands for an
  // unknown command, with or without the leading question mark.
  EXPECT_EQ(r.data, "+01");
  EXPECT_EQ(f.ask("ZZ").data, "+01");
}

// ---- identity ----

TEST(SimIdentity, AnswersAndSettings) {
  SimFixture f;
  f.sim.setIdent("SOMETHING ELSE");
  f.sim.setVersion(509);
  f.sim.setBuild(0x1234);
  f.sim.setBranchId(42);
  f.sim.setUniqueId({1, 2, 3, 0xABCD, 5, 0xFFFF});
  // The answers are fixed-width hex: version 509 is 01FD and is followed by build 1234, branch 42
  // is 002A, and the six words of the identifier take four digits each, leading zeros included.
  struct Case {
    const char* payload;
    const char* data;
  } cases[] = {
      {"?IF", "SOMETHING ELSE"},
      {"?VI", "01FD1234"},
      {"?BI", "002A"},
      {"?ID", "000100020003ABCD0005FFFF"},
  };
  for (const auto& c : cases) {
    Reply r = f.ask(c.payload);
    ASSERT_TRUE(r.valid) << c.payload;
    EXPECT_EQ(r.data, c.data) << c.payload;
  }
  // Version and build are also reachable as parameters, and these have to agree with the "?VI"
  // answer.
  EXPECT_EQ(*f.sim.parameter(0x01010023), 509);
  EXPECT_EQ(*f.sim.parameter(0x01010024), 0x1234);
}

TEST(SimIdentity, SpeedChangeAfterBroadcastAndBackAfterReboot) {
  SimFixture f;
  EXPECT_EQ(f.sim.serialSpeed(), 57600u);
  EXPECT_EQ(f.send("CS000F4240", 255), "");  // 1000000, broadcast: no answer
  EXPECT_EQ(f.sim.serialSpeed(), 1000000u);
  EXPECT_EQ(f.ask("CS00001234").data, "+07");  // not a speed
  // Two digits instead of eight is a malformed request, code 04. The line before has the right
  // length but an unusable value, code 07.
  EXPECT_EQ(f.ask("CS12").data, "+04");
  f.send("RS");
  // The speed set by "CS" does not survive a reboot. Five seconds are enough for the simulator to
  // be back at 57600.
  f.sim.advance(std::chrono::milliseconds(5000));
  EXPECT_EQ(f.sim.serialSpeed(), 57600u);
}

// ---- reset and status ----

TEST(SimSystem, ResetGoesSilentForTheRebootTimeKeepsSettingsRestartsLiveValues) {
  SimFixture f;
  f.sim.setRebootTime(std::chrono::milliseconds(800));
  ASSERT_TRUE(decode(f.send(psFloat(0x00020014, 1, 33.0f))).ack);
  f.sim.setParameter(0x010200DA, 1, 1);  // a live value
  std::string rs = frame("RS", 0, 0x1235);
  f.sim.receive(rs);
  Reply ack = decode(f.sim.takeOutput());
  ASSERT_TRUE(ack.ack);
  // The tool matches an acknowledgement to its request by this CRC, so it must be that of the very
  // frame sent, sequence number included.
  EXPECT_EQ(ack.echoed, frameCrc(rs));
  EXPECT_EQ(f.send("?IF"), "");
  // 700 ms is still inside the 800 ms reboot time. The next step of 150 ms brings the total to 850
  // ms and ends it, but the device then reports booting for a while before it is ready.
  f.sim.advance(std::chrono::milliseconds(700));
  EXPECT_TRUE(f.sim.rebooting());
  EXPECT_EQ(f.send("?IF"), "");
  f.sim.advance(std::chrono::milliseconds(150));
  EXPECT_FALSE(f.sim.rebooting());
  EXPECT_EQ(f.ask("?DS").data, "00");  // booting
  EXPECT_FLOAT_EQ(*f.sim.parameter(0x00020014, 1), 33.0f);
  // The live value set to 1 before the reset is back at 0, whereas the setting checked above kept
  // its 33.0.
  EXPECT_EQ(*f.sim.parameter(0x010200DA, 1), 0);
  f.sim.advance(std::chrono::milliseconds(500));
  EXPECT_EQ(f.ask("?DS").data, "01");  // ready
}

TEST(SimSystem, DeviceStatusFollowsTheDevice) {
  SimFixture f;
  EXPECT_EQ(f.ask("?DS").data, "01");
  f.send(psPayload(0x00020002, 1, 1));  // output on: run
  f.sim.advance(std::chrono::milliseconds(50));
  EXPECT_EQ(f.ask("?DS").data, "02");
  f.send(psFloat(0x00020038, 1, 10.0f));  // upper error threshold below the object: error
  f.sim.advance(std::chrono::milliseconds(50));
  EXPECT_EQ(f.ask("?DS").data, "03");
  // With a grace time the device goes on answering after it has acknowledged the reset, so status
  // 05 can be read. In the reset test above, the query right after the acknowledgement gets
  // nothing.
  f.sim.device().identity().resetGrace = std::chrono::milliseconds(100);
  ASSERT_TRUE(decode(f.send("RS")).ack);
  EXPECT_EQ(f.ask("?DS").data, "05");
  EXPECT_EQ(f.ask("?BC00000001").data, "00000001");  // bootloader activated
  EXPECT_EQ(f.ask("?DS").data, "04");
}

// ---- parameters ----

TEST(SimParameters, ReadWriteAndLimits) {
  SimFixture f;
  Reply r = f.ask(prPayload(0x00020014, 2));
  ASSERT_TRUE(r.valid);
  EXPECT_FLOAT_EQ(HexToFloat(r.data.c_str()), 25.0f);

  std::string set = frame(psFloat(0x00020014, 2, -12.5f));
  f.sim.receive(set);
  Reply ack = decode(f.sim.takeOutput());
  ASSERT_TRUE(ack.ack);
  EXPECT_EQ(ack.echoed, frameCrc(set));
  EXPECT_FLOAT_EQ(*f.sim.parameter(0x00020014, 2), -12.5f);
  // The two instances are stored separately: writing instance 2 leaves instance 1 at its default
  // of 25.
  EXPECT_FLOAT_EQ(*f.sim.parameter(0x00020014, 1), 25.0f);

  Reply lim = f.ask("?PL" + hex8(0x00020014) + "01");
  ASSERT_TRUE(lim.valid);
  // A limits answer is two digits of type, eight for the minimum and eight for the maximum, 18 in
  // total. Type 00 means the limits are floats, 01 that they are integers, as for the selection
  // below, which runs from 0 to 2.
  ASSERT_EQ(lim.data.size(), 18u);
  EXPECT_EQ(lim.data.substr(0, 2), "00");
  EXPECT_LT(HexToFloat(lim.data.c_str() + 2), HexToFloat(lim.data.c_str() + 10));
  Reply ilim = f.ask("?PL" + hex8(0x00020000) + "02");
  EXPECT_EQ(ilim.data, "01" + hex8(0) + hex8(2));
}

TEST(SimParameters, ErrorAnswers) {
  SimFixture f;
  // The code tells what was wrong: 04 the format, 05 the id, 06 a value that cannot be written, 07
  // the value itself, 08 the instance. NaN needs its own case because every ordered comparison
  // with it is false, so a plain range check can let it through. FFFFFFFF is -1 when read as a
  // signed number.
  struct Case {
    const char* name;
    std::string payload;
    const char* answer;
  } cases[] = {
      {"unknown id read", prPayload(0x00020002 + 0x100, 1), "+05"},
      {"instance 0", prPayload(0x00020014, 0), "+08"},
      {"instance 3 of a channel value", prPayload(0x00020014, 3), "+08"},
      {"above maximum", psFloat(0x00020014, 1, 1000.0f), "+07"},
      {"NaN", psPayload(0x00020014, 1, 0x7FC00000), "+07"},
      {"selection outside its list", psPayload(0x00020000, 1, 3), "+07"},
      {"negative selection", psPayload(0x00020000, 1, 0xFFFFFFFF), "+07"},
      {"live value", psFloat(0x01020058, 1, 20.0f), "+06"},
      {"unknown id write", psPayload(0x00990000, 1, 0), "+05"},
      {"short read", "?PR000200140", "+04"},
      {"non-hex", "?PR0002001G01", "+04"},
      {"unknown limits", "?PL" + hex8(0x12345678) + "01", "+05"},
  };
  for (const auto& c : cases) EXPECT_EQ(f.ask(c.payload).data, c.answer) << c.name;
  // Neither refused write to this parameter, 1000.0 or NaN, may leave a trace in the stored value.
  EXPECT_FLOAT_EQ(*f.sim.parameter(0x00020014, 1), 25.0f);
}

TEST(SimParameters, WritableLiveValuesAndAddressChange) {
  SimFixture f;
  EXPECT_TRUE(f.ask(psPayload(0x010100E8, 1, 1)).ack);
  EXPECT_EQ(*f.sim.parameter(0x010100E8), 1);
  EXPECT_TRUE(f.ask(psPayload(0x010100E2, 1, 1)).ack);  // sink filter reset pulse
  EXPECT_EQ(*f.sim.parameter(0x010100E2), 1);
  // The reset flag reads 1 directly after the write and clears itself as simulated time passes,
  // without a second write.
  f.sim.advance(std::chrono::milliseconds(500));
  EXPECT_EQ(*f.sim.parameter(0x010100E2), 0);
  // The acknowledgement of an address change still comes from the old address.
  Reply ack = f.ask(psPayload(0x00010012, 1, 5));
  EXPECT_TRUE(ack.ack);
  EXPECT_EQ(ack.address, 0);
  // From here on the old address is dead, so a tool has to switch to address 5 as soon as it has
  // the acknowledgement.
  EXPECT_EQ(f.send("?IF", 0), "");
  EXPECT_TRUE(f.ask("?IF", 5).valid);
}

TEST(SimParameters, BulkRead) {
  SimFixture f;
  f.sim.setParameter(0x00020014, 1, 11.0);
  f.sim.setParameter(0x00020014, 2, 22.0);
  // After the two-digit hex count come ten digits per entry, eight of id and two of instance. The
  // answer holds eight digits per value in the order asked, here 11.0 and then 22.0.
  std::string req = "?PX02" + hex8(0x00020014) + "01" + hex8(0x00020014) + "02";
  Reply r = f.ask(req);
  ASSERT_TRUE(r.valid);
  ASSERT_EQ(r.data.size(), 16u);
  EXPECT_FLOAT_EQ(HexToFloat(r.data.c_str()), 11.0f);
  EXPECT_FLOAT_EQ(HexToFloat(r.data.c_str() + 8), 22.0f);

  // Hex 32 is 50, the largest count accepted. The request is 5 + 50 * 10 = 505 characters long and
  // the answer 50 * 8 = 400. One entry more, hex 33, is refused as malformed.
  std::string fifty = "?PX32";
  for (int k = 0; k < 50; ++k) fifty += hex8(0x01020058) + "01";
  EXPECT_EQ(fifty.size(), 505u);
  Reply big = f.ask(fifty);
  ASSERT_TRUE(big.valid);
  EXPECT_EQ(big.data.size(), 400u);

  std::string fiftyOne = "?PX33";
  for (int k = 0; k < 51; ++k) fiftyOne += hex8(0x01020058) + "01";
  EXPECT_EQ(f.ask(fiftyOne).data, "+04");
  EXPECT_EQ(f.ask("?PX02" + hex8(0x00020014) + "01").data, "+04");  // count does not match
  EXPECT_EQ(f.ask("?PX01" + hex8(0x00777777) + "01").data, "+05");
}

// ---- ZrCom values ----

TEST(SimZrCom, DeviceTypeHardwareVersionAndSelfTest) {
  SimFixture f;
  f.sim.setParameter(0x02010002, 1, 4412);
  f.sim.setParameter(0x02010000, 1, 250);
  // ZrCom requests take a four-digit hex id and a two-digit instance: 0064 is 100, the device
  // type, and 0065 is 101, the hardware version.
  EXPECT_EQ(f.ask("?VR006401").data, hex8(4412));
  EXPECT_EQ(f.ask("?VR006501").data, hex8(250));
  EXPECT_EQ(f.ask("?VL006401").data, "01" + hex8(0) + hex8(65535));
  Reply meta = f.ask("?VM006501");
  ASSERT_TRUE(meta.valid);
  ASSERT_EQ(meta.data.size(), 38u);
  EXPECT_EQ(meta.data.substr(0, 2), "01");
  // The last eight of the 38 digits hold the current value, so one "?VM" answer gives the value
  // along with its description.
  EXPECT_EQ(meta.data.substr(30, 8), hex8(250));

  // The self-test trigger 6051 runs the measurement self check of the channel.
  EXPECT_TRUE(f.ask("VS17A302" + hex8(1)).ack);
  // The trigger was sent for instance 2, so channel 2 reports a running check and channel 1 stays
  // idle. After 1.5 s of simulated time the flag is down again and the measured current can be
  // compared with the source.
  EXPECT_EQ(*f.sim.parameter(0x010200DA, 2), 1);
  EXPECT_EQ(*f.sim.parameter(0x010200DA, 1), 0);
  f.sim.advance(std::chrono::milliseconds(1500));
  EXPECT_EQ(*f.sim.parameter(0x010200DA, 2), 0);
  EXPECT_NEAR(*f.sim.parameter(0x010200DE, 2), 1000e-6, 20e-6);  // the 1000 uA source

  EXPECT_EQ(f.ask("?VR000101").data, "+05");
  EXPECT_EQ(f.ask("?VR006403").data, "+08");
  // 70000 lies above the upper limit of 65535 that "?VL" reported for this id.
  EXPECT_EQ(f.ask("VS006401" + hex8(70000)).data, "+07");
  EXPECT_TRUE(f.ask("VS006401" + hex8(4461)).ack);
  EXPECT_EQ(*f.sim.parameter(0x02010002), 4461);
}

TEST(SimZrCom, TheQueriesRefuseAMalformedRequestAndAnUnknownIdAlike) {
  SimFixture f;
  // A correct payload has six digits after the command. Five, seven or a non-hex digit give 04
  // before the id matters; a well-formed request for id 0001 gives 05.
  for (const std::string query : {"?VR", "?VL", "?VM"}) {
    EXPECT_EQ(f.ask(query + "00640").data, "+04") << query;    // too short
    EXPECT_EQ(f.ask(query + "0064011").data, "+04") << query;  // too long
    EXPECT_EQ(f.ask(query + "0064G1").data, "+04") << query;   // not hex
    EXPECT_EQ(f.ask(query + "000101").data, "+05") << query;   // no such ZrCom value
  }
}

// ---- display texts ----

std::string vbRead(unsigned zr, unsigned line) { return "?VB" + hex4(zr) + hex2(line) + hex8(0) + hex4(232); }
// Builds a text write. The length field counts the closing zero byte, which is why it is
// text.size() + 1 and why "00" is appended. For 231 characters that gives 22 digits of header and
// 2 * 232 of text, 486 in total.
std::string vbWrite(unsigned zr, unsigned line, const std::string& text) {
  std::string out = "VB" + hex4(zr) + hex2(line) + hex8(0) + hex4(static_cast<std::uint32_t>(text.size() + 1)) + "01";
  for (char c : text) out += hex2(static_cast<std::uint8_t>(c));
  return out + "00";
}
// Decodes a text answer: four digits of byte count, two digits of continuation flag, then two
// digits per byte, which is why the bytes start at offset 6. The result ends at the first zero
// byte, or takes the whole block if there is none.
std::string textOf(const std::string& data) {
  std::size_t n = HexToUi(data.c_str());
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += static_cast<char>(HexToUc(data.c_str() + 6 + 2 * i));
  return out.substr(0, out.find('\0'));
}

TEST(SimDisplayTexts, AllTwelveReadAndWrite) {
  SimFixture f;
  for (unsigned zr = 6024; zr <= 6026; ++zr) {
    for (unsigned line = 1; line <= 4; ++line) {
      // Three ids times four lines make the twelve texts. The braces and semicolons have to come
      // back unchanged, both over the protocol and through displayText().
      std::string text = "L" + std::to_string(line) + " T" + std::to_string(zr) + " {1000;1;3;6}";
      ASSERT_TRUE(f.ask(vbWrite(zr, line, text), 0, 1, '#').ack) << zr << "/" << line;
      Reply r = f.ask(vbRead(zr, line), 0, 2, '#');
      ASSERT_TRUE(r.valid);
      EXPECT_EQ(textOf(r.data), text);
      EXPECT_EQ(f.sim.displayText(static_cast<std::uint16_t>(zr), line), text);
    }
  }
}

TEST(SimDisplayTexts, LengthLimits) {
  SimFixture f;
  // 231 characters and the closing zero byte fill the 232 bytes (hex E8) a text may take. One
  // character more is refused with 07.
  std::string longest(231, 'x');
  std::string payload = vbWrite(6024, 1, longest);
  EXPECT_EQ(payload.size(), 486u);
  EXPECT_TRUE(f.ask(payload).ack);
  Reply r = f.ask(vbRead(6024, 1));
  EXPECT_EQ(r.data.substr(0, 4), "00E8");
  EXPECT_EQ(textOf(r.data), longest);
  EXPECT_EQ(f.ask(vbWrite(6024, 1, std::string(232, 'y'))).data, "+07");
  EXPECT_EQ(f.ask(vbWrite(6027, 1, "x")).data, "+05");
  EXPECT_EQ(f.ask(vbWrite(6024, 5, "x")).data, "+08");
  // A reader that accepts fewer bytes gets fewer, and a continuation flag.
  Reply part = f.ask("?VB" + hex4(6024) + "01" + hex8(0) + hex4(10));
  EXPECT_EQ(part.data.substr(0, 6), "000A01");
}

}  // namespace
}  // namespace vkc::sim::test
