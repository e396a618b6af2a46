// The line check of a firmware file: which texts are hex records line by line, and which line
// is named when one is not, with the line ends taken off exactly as the download does.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "firmware/hex_payload.h"
#include "firmware/hex_record_check.h"
#include "link/frame_codec.h"
#include "tests/support/text_source.h"

namespace vkc::test {
namespace {

std::optional<std::uint32_t> badLine(const std::string& text) {
  TextSource source(text);
  return firstLineThatIsNoHexRecord(source);
}

// A record followed by a carriage return and a complete, sealed frame of its own: the
// controller would take the frame as a request from the tool.
std::string smuggledFrame() {
  const std::string payload = "?JT0152";
  const auto frame = BuildRequestFrame('%', 0, static_cast<std::uint32_t>(payload.size()), payload.data(), 0xBEEF);
  return ":0400000001020304F2\r" + std::string(frame->bytes.data(), frame->length);
}

TEST(HexRecordCheck, WhichLineIsNamed) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::uint32_t> bad;
  };
  const Case cases[] = {
      {"an empty file", "", std::nullopt},
      {"records with CR LF", ":10000000AB\r\n:00000001FF\r\n", std::nullopt},
      {"records with LF, lower case, no last line end", ":10000000ab\n:00000001FF", std::nullopt},
      {"empty lines between records", ":0A\n\n\r\n:0B\n", std::nullopt},
      {"carriage returns ending the last line", ":00000001FF\r\r", std::nullopt},
      {"a carriage return inside a line", ":0A\n:0B\r:0C\n", 2},
      {"a carriage return left before CR LF", ":0A\r\r\n", 1},
      {"a sealed frame after a carriage return", ":0A\n" + smuggledFrame() + "\r\n", 2},
      {"no colon", ":0A\n0B\n", 2},
      {"a colon alone", ":\n", 1},
      {"a space after the record", ":0A \n", 1},
      {"a letter that is no hex digit", ":0G\n", 1},
      {"a frame start character", ":0A%\n", 1},
      {"a zero byte", std::string(":0A\n:0\0B\n", 8), 2},
      {"a byte above ASCII", ":0A\n\n:0\xC3\xA4\n", 3},
      {"only the first of two bad lines", "x\ny\n", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(badLine(c.text), c.bad) << c.name;
  }
  EXPECT_EQ(notAHexRecordText(2), "line 2 of the file is not a hex record");
}

// What passes the check can only give payloads the frame codec sends: the two agree on what a
// line is, so no line end the download keeps slips past the check.
TEST(HexRecordCheck, APassedFileGivesOnlySendablePayloads) {
  const std::string texts[] = {":0A\r\n\r\n:0B\r\r", ":0A\n:0B\n:0C", std::string(600, '0').insert(0, ":") + "\n:0D"};
  for (const std::string& text : texts) {
    ASSERT_EQ(badLine(text), std::nullopt);
    TextSource source(text);
    HexPayloadBuilder builder;
    while (!builder.atEnd(source)) {
      const DownloadPayload payload = builder.next(source);
      const auto length = static_cast<std::uint32_t>(payload.text.size());
      EXPECT_TRUE(CheckRequestPayload(payload.text.data(), length).ok()) << payload.text;
    }
  }
}

}  // namespace
}  // namespace vkc::test
