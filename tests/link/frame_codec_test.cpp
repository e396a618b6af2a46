/*
 * Checks the text frames of the link in both directions, from building a request to taking a
 * received byte stream apart. A request goes through build(), which turns a refused payload into a
 * marker string, while received bytes go through Feed one at a time into a FrameReceiver and its
 * store. The store keeps a reply frame and an acknowledgement under separate flags, and a set
 * acknowledgement flag holds back the next acknowledgement until the reader clears it. The
 * expected strings are written out in full, so a change of field order, digit count or checksum
 * shows up here.
 */
#include "link/frame_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vkc {
namespace {

// The string is made from the stated length, so it does not depend on an ending zero byte in the
// frame.
std::string build(char start, std::uint8_t address, std::string_view payload, std::uint16_t sequence) {
  auto frame = BuildRequestFrame(start, address, static_cast<std::uint32_t>(payload.size()), payload.data(), sequence);
  return frame ? std::string(frame->bytes.data(), frame->length) : std::string("<refused>");
}

// The receiver is built on the store and writes into it, so the store has to be declared first.
struct Feed {
  ReceivedMessageStore store;
  FrameReceiver receiver{store};
  // Returns how many bytes reported a completed message.
  int bytes(std::string_view data) {
    int completed = 0;
    for (char c : data) completed += receiver.decode_data_frame(static_cast<std::uint8_t>(c));
    return completed;
  }
  std::string data() const { return store.USB_FrameData.data(); }
};

TEST(Crc, CheckValueAndTableEntries) {
  EXPECT_EQ(CalcCRCOver("123456789", 9), 0x31C3);
  // From a zero start, the byte 1 yields the polynomial 0x1021 itself.
  EXPECT_EQ(CalcCRC(0, 1), 0x1021);
  EXPECT_EQ(CalcCRC(0, 255), 0x1EF0);
}

TEST(FrameBuilding, WorkedExampleByteForByte) {
  // The fields are the start character, two hex digits of address, four of sequence number, the
  // payload, four of CRC and a carriage return: % 00 1234 ?VI 9CC7.
  EXPECT_EQ(build('%', 0, "?VI", 0x1234), "%001234?VI9CC7\r");
  EXPECT_EQ(build('%', 0, "RS", 0x1235), "%001235RS760B\r");
  auto frame = BuildRequestFrame('%', 0, 2, "RS", 0x1235);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->crc, 0x760B);
  // The comparison stops before the CRC; it is about upper-case digits and an empty payload being
  // allowed.
  EXPECT_EQ(build('#', 0xAB, "", 0xFFFF).substr(0, 7), "#ABFFFF");
}

TEST(FrameBuilding, PayloadLimit) {
  const std::string longest(kMaxPayloadLength, 'A');
  // 587 payload characters and 12 around them: 1 start, 2 address, 4 sequence, 4 CRC and 1
  // carriage return.
  EXPECT_EQ(build('%', 1, longest, 7).size(), 599u);
  const std::string tooLong(kMaxPayloadLength + 1, 'A');
  EXPECT_EQ(build('%', 1, tooLong, 7), "<refused>");
}

TEST(FrameBuilding, APayloadCanHoldNoFrameOfItsOwn) {
  struct Case {
    std::string payload;
    PayloadFault fault;
    std::size_t position;
  };
  // Positions count from 0. A payload without fault and one that is too long both report position
  // 0. The string with a zero byte needs its length given, or it would end at that byte.
  const Case cases[] = {
      {"?VI", PayloadFault::None, 0},
      {" ~:?+$&'<>|.09AFaf", PayloadFault::None, 0},  // the printable ends and what fields use
      {std::string("?BS\r%00BEEF"), PayloadFault::LineEnd, 3},
      {"?SD\n", PayloadFault::LineEnd, 3},
      {"AB#", PayloadFault::FrameStart, 2},
      {"%", PayloadFault::FrameStart, 0},
      {"!00", PayloadFault::FrameStart, 0},
      {std::string("SD\0X", 4), PayloadFault::NotPrintable, 2},
      {"\t", PayloadFault::NotPrintable, 0},
      {"A\x7F", PayloadFault::NotPrintable, 1},
      {"AB\xC3\xA4", PayloadFault::NotPrintable, 2},
      {std::string(kMaxPayloadLength + 1, 'A'), PayloadFault::TooLong, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    const PayloadCheck check = CheckRequestPayload(c.payload.data(), static_cast<std::uint32_t>(c.payload.size()));
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.position, c.position);
    // The builder has to refuse exactly the payloads in which the check finds a fault.
    EXPECT_EQ(build('%', 0, c.payload, 1) == "<refused>", c.fault != PayloadFault::None);
  }
}

TEST(FieldCodecs, EncodeTable) {
  // The encoders write their digits without an ending zero, and the buffer is used again each
  // time. Each comparison therefore takes just the digits of the last call.
  char out[16] = {};
  AddSlHex(out, -1);
  EXPECT_EQ(std::string(out, 8), "FFFFFFFF");
  AddUiHex(out, 0x12345678);  // only the low 16 bits
  EXPECT_EQ(std::string(out, 4), "5678");
  AddFloatHex(out, 1.0f);
  EXPECT_EQ(std::string(out, 8), "3F800000");
  AddUcHex(out, 0x0A);
  EXPECT_EQ(std::string(out, 2), "0A");
  const std::uint8_t bytes[] = {0x01, 0xFE};
  AddScArrayHex(out, bytes, 2);
  EXPECT_EQ(std::string(out, 4), "01FE");
}

TEST(FieldCodecs, DecodeAcceptsLowerCaseAndReadsJunkAsZero) {
  EXPECT_EQ(HexToUl("deadBEEF"), 0xDEADBEEFu);
  // Digit by digit this is 1, 0, 2, 0: junk counts as a zero in its place and does not end the
  // number.
  EXPECT_EQ(HexToUi("1G2z"), 0x1020u);
  EXPECT_EQ(HexToUc("ff"), 0xFF);
  EXPECT_FLOAT_EQ(HexToFloat("C1200000"), -10.0f);
  EXPECT_EQ(static_cast<std::int32_t>(HexToUl("FFFFFFFE")), -2);
  std::uint8_t bytes[2] = {};
  HexToUcArray("7f80", bytes, 2);
  EXPECT_EQ(bytes[0], 0x7F);
  EXPECT_EQ(bytes[1], 0x80);
}

TEST(Receiver, WorkedExampleReplyAndAcknowledgement) {
  Feed feed;
  // Address 00, sequence 1234, eight data characters, then the CRC A168.
  EXPECT_EQ(feed.bytes("!00123402000035A168\r"), 1);
  EXPECT_TRUE(feed.store.USB_FrameReceived);
  EXPECT_EQ(feed.store.USB_FrameSource, '!');
  EXPECT_EQ(feed.store.USB_FrameAdress, 0);
  EXPECT_EQ(feed.store.USB_FrameSequenceNr, 0x1234u);
  EXPECT_EQ(feed.data(), "02000035");

  // A message without data is an acknowledgement. Its last four digits are not its own CRC but
  // that of the request it answers, here 760B of the "RS" frame above.
  EXPECT_EQ(feed.bytes("!001235760B\r"), 1);
  EXPECT_TRUE(feed.store.USB_AckReceived);
  EXPECT_EQ(feed.store.USB_AckSequenceNr, 0x1235u);
  EXPECT_EQ(feed.store.USB_AckChecksum, 0x760Bu);
}

TEST(Receiver, EdgeCases) {
  struct Case {
    const char* name;
    std::string stream;
    int completed;
    bool frame;
    bool ack;
  };
  const Case cases[] = {
      {"noise and CR before the first start are ignored", "xx\r\r!00123402000035A168\r", 1, true, false},
      {"a start character restarts assembly", "!0012340200!00123402000035A168\r", 1, true, false},
      {"lower-case CRC digits are accepted", "!00123402000035a168\r", 1, true, false},
      {"bad CRC is dropped silently", "!00123402000035A169\r", 0, false, false},
      {"non-hex CRC digit reads as zero and fails", "!00123402000035A16X\r", 0, false, false},
      {"short message is dropped", "!0012\r", 0, false, false},
      {"bytes after a delivered frame are ignored until the next start", "!001235760B\rgarbage\r", 1, false, true},
  };
  for (const auto& c : cases) {
    // A new store and receiver for each case, so neither flags nor a half-read message carry over.
    Feed feed;
    EXPECT_EQ(feed.bytes(c.stream), c.completed) << c.name;
    EXPECT_EQ(feed.store.USB_FrameReceived, c.frame) << c.name;
    EXPECT_EQ(feed.store.USB_AckReceived, c.ack) << c.name;
  }
}

TEST(Receiver, PendingAcknowledgementDropsTheNextOne) {
  Feed feed;
  EXPECT_EQ(feed.bytes("!001235760B\r"), 1);
  EXPECT_EQ(feed.bytes("!001236AAAA\r"), 0);
  EXPECT_EQ(feed.store.USB_AckSequenceNr, 0x1235u);
  feed.store.USB_AckReceived = false;
  // AAAA is accepted because an acknowledgement carries the request's CRC, which the receiver
  // can't judge. Comparing it is left to the reader of the store.
  EXPECT_EQ(feed.bytes("!001236AAAA\r"), 1);
  EXPECT_EQ(feed.store.USB_AckSequenceNr, 0x1236u);
}

TEST(Receiver, OverlongMessageKeepsFirst600AndFailsItsCrc) {
  Feed feed;
  // 707 characters arrive. Of the 600 kept, the last four are read as the CRC, and "5555" does not
  // match.
  std::string overlong = "!001234" + std::string(700, '5');
  EXPECT_EQ(feed.bytes(overlong + "\r"), 0);
  EXPECT_FALSE(feed.store.USB_FrameReceived);
  // The receiver is usable again afterwards.
  EXPECT_EQ(feed.bytes("!00123402000035A168\r"), 1);
}

TEST(Receiver, LongestReplyFitsTheStore) {
  // 589 data characters: the largest frame the 600-byte buffer can hold.
  std::string body = "!001234" + std::string(589, '7');
  // 1 + 2 + 4 + 589 characters and the 4 CRC digits come to 600; the carriage return ends the
  // message without taking up room. AddUiHex writes exactly four characters, so the array needs no
  // space for an ending zero.
  char crc[4];
  AddUiHex(crc, CalcCRCOver(body.data(), body.size()));
  Feed feed;
  EXPECT_EQ(feed.bytes(body + std::string(crc, 4) + "\r"), 1);
  EXPECT_EQ(feed.data().size(), 589u);
}

}  // namespace
}  // namespace vkc
