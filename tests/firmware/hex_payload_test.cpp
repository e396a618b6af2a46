// The download payloads of a firmware file: ten lines each without their line ends, the
// length field, the payloads too short to send, and the frame limit no payload may exceed.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "firmware/hex_payload.h"
#include "tests/support/text_source.h"

namespace vkc::test {
namespace {

std::vector<DownloadPayload> payloadsOf(const std::string& text) {
  TextSource source(text);
  HexPayloadBuilder builder;
  std::vector<DownloadPayload> payloads;
  while (!builder.atEnd(source)) payloads.push_back(builder.next(source));
  return payloads;
}

std::vector<std::string> sentTexts(const std::string& text) {
  std::vector<std::string> sent;
  for (const DownloadPayload& payload : payloadsOf(text)) {
    if (payload.sendable()) sent.push_back(payload.text);
  }
  return sent;
}

std::string record(std::size_t length, char fill) { return ":" + std::string(length - 1, fill); }

TEST(HexPayload, TenLinesOf43CharactersMakeA441CharacterPayload) {
  std::string text;
  std::string expected = "?BS000001AE";
  for (int i = 0; i < 10; ++i) {
    text += record(43, static_cast<char>('A' + i)) + "\r\n";
    expected += record(43, static_cast<char>('A' + i));
  }
  // The tenth line closes the payload whether more follows or not.
  for (const std::string& tail : {std::string(), record(11, 'Z') + "\r\n"}) {
    const std::vector<DownloadPayload> payloads = payloadsOf(text + tail);
    ASSERT_FALSE(payloads.empty());
    EXPECT_EQ(payloads[0].text.size(), 441U);
    EXPECT_EQ(payloads[0].text, expected);
    EXPECT_EQ(payloads.size(), tail.empty() ? 1U : 2U);
  }
}

TEST(HexPayload, CrLfAndLfFilesGiveIdenticalPayloads) {
  std::string crlf;
  std::string lf;
  for (int i = 0; i < 23; ++i) {
    crlf += record(43, static_cast<char>('0' + i % 10)) + "\r\n";
    lf += record(43, static_cast<char>('0' + i % 10)) + "\n";
  }
  // A last line without a line feed is sent as well.
  crlf += ":00000001FF";
  lf += ":00000001FF";
  const std::vector<std::string> fromCrLf = sentTexts(crlf);
  EXPECT_EQ(fromCrLf, sentTexts(lf));
  ASSERT_EQ(fromCrLf.size(), 3U);
  EXPECT_EQ(fromCrLf[2], "?BS0000008C" + record(43, '0') + record(43, '1') + record(43, '2') + ":00000001FF");
}

TEST(HexPayload, LineEndsAndShortPayloads) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> sent;
  };
  const std::vector<Case> cases = {
      {"at most two line-end characters go", "ABCD\r\r\n", {"?BS00000005ABCD\r"}},
      {"a lone CR at the end goes", "ABCD\r", {"?BS00000004ABCD"}},
      {"fewer than 4 characters are not sent", "ABC\n", {}},
      // Ten empty lines fill a payload that is not sent; the next line goes in its own.
      {"empty lines count among the ten", "\n\n\n\n\n\n\n\n\nAB\nCDEF\n", {"?BS00000004CDEF"}},
      {"empty lines add nothing", "AB\n\nCD\n", {"?BS00000004ABCD"}},
      {"an empty file sends nothing", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(sentTexts(c.text), c.sent) << c.name;
}

// Lines of these lengths: every payload keeps to the frame limit and the length field, and the
// controller gets every line character in order.
TEST(HexPayload, NoPayloadExceedsTheFrameAndNothingIsLost) {
  struct Case {
    const char* name;
    std::vector<std::size_t> lengths;
    std::vector<std::size_t> payloadCharacters;  // empty: not checked
  };
  std::mt19937 random(11);
  std::vector<std::size_t> randomLengths;
  for (int i = 0; i < 400; ++i) randomLengths.push_back(4 + random() % 700);
  const std::vector<Case> cases = {
      {"ten lines of 100 close early after five", std::vector<std::size_t>(10, 100), {500, 500}},
      {"the longest record fits once", std::vector<std::size_t>(3, 521), {521, 521, 521}},
      {"a line longer than a payload is split", {1500}, {576, 576, 348}},
      {"a short line before a long one", {5, 1000}, {5, 576, 424}},
      {"random lengths", randomLengths, {}},
  };
  for (const Case& c : cases) {
    std::string text;
    std::string expected;
    for (std::size_t i = 0; i < c.lengths.size(); ++i) {
      const std::string line = record(c.lengths[i], static_cast<char>('A' + i % 26));
      text += line + "\r\n";
      expected += line;
    }
    std::string collected;
    std::vector<std::size_t> characters;
    int counted = 0;
    for (const DownloadPayload& payload : payloadsOf(text)) {
      ASSERT_LE(payload.text.size(), kMaxPayloadLength) << c.name;
      EXPECT_EQ(HexToUl(payload.text.data() + 3), payload.text.size() - 11) << c.name;
      EXPECT_EQ(payload.text.substr(0, 3), "?BS");
      collected += payload.text.substr(11);
      characters.push_back(payload.lineCharacters);
      counted += payload.linesCounted;
    }
    EXPECT_EQ(collected, expected) << c.name;
    // Every line but the last is a step of the progress bar.
    EXPECT_EQ(counted, static_cast<int>(c.lengths.size()) - 1) << c.name;
    if (!c.payloadCharacters.empty()) {
      EXPECT_EQ(characters, c.payloadCharacters) << c.name;
    }
  }
}

TEST(HexPayload, ResetForgetsALineHeldBack) {
  HexPayloadBuilder builder;
  TextSource first(std::string(600, 'A') + "\n");
  builder.next(first);
  EXPECT_FALSE(builder.atEnd(first));  // the rest of the long line waits
  builder.reset();
  TextSource second("BCDE\n");
  EXPECT_EQ(builder.next(second).text, "?BS00000004BCDE");
  EXPECT_TRUE(builder.atEnd(second));
}

}  // namespace
}  // namespace vkc::test
