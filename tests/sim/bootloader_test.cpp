// The simulated controller's bootloader at frame level: the update path of "?BC" and "?BS",
// the Intel HEX checks, the switchable flag errors and the requests it refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "sim/options.h"
#include "sim_test_util.h"

namespace vkc::sim::test {
namespace {

using namespace std::chrono_literals;

// 40 bytes 00..27 as objcopy writes them.
const std::vector<std::string> kSmallFile = {
    ":10000000000102030405060708090A0B0C0D0E0F78",
    ":10001000101112131415161718191A1B1C1D1E1F68",
    ":080020002021222324252627BC",
    ":00000001FF",
};

std::string bc(std::uint32_t command) { return "?BC" + hex8(command); }

// Payloads as the tool builds them: ten lines each, line ends already gone, a length field;
// a payload of fewer than 4 characters is not sent.
std::vector<std::string> payloadsOf(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size(); i += 10) {
    std::string chars;
    for (std::size_t k = i; k < std::min(lines.size(), i + 10); ++k) chars += lines[k];
    if (chars.size() >= 4) out.push_back("?BS" + hex8(static_cast<std::uint32_t>(chars.size())) + chars);
  }
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l;
  return s;
}

struct BootloaderFixture : SimFixture {
  Bootloader& bl() { return sim.device().bootloader(); }

  // Every frame with the next sequence number, as the tool sends them: the bootloader takes
  // a frame repeated with the same number for a retry.
  std::uint16_t nextSequence() { return ++sequence; }

  // The flags of a bootloader answer, or -1 when the answer is no flag word.
  std::int64_t flags(std::string_view payload) {
    Reply r = ask(payload, 0, nextSequence());
    if (!r.valid || r.data.size() != 8 || !isHexField(r.data)) return -1;
    return HexToUl(r.data.data());
  }
  // Command 2 answers once the clear time has passed.
  std::int64_t clearMemory() {
    std::string out = send(bc(2), 0, nextSequence());
    if (bl().settings().clearTime.count() > 0) {
      EXPECT_EQ(out, "");
      sim.advance(bl().settings().clearTime);
      out = sim.takeOutput();
    }
    Reply r = decode(out);
    return r.valid ? static_cast<std::int64_t>(HexToUl(r.data.data())) : -1;
  }
  // The tool's path up to the verification verdict; returns that verdict.
  std::int64_t runToVerdict(const std::vector<std::string>& lines) {
    EXPECT_EQ(flags(bc(1)), 0x1);
    EXPECT_EQ(flags(bc(0)), 0x1);
    EXPECT_EQ(clearMemory(), 0x3);
    EXPECT_EQ(flags(bc(0)), 0x3);
    for (const auto& p : payloadsOf(lines)) EXPECT_EQ(flags(p), 0x3);
    return flags(bc(0));
  }

  std::uint16_t sequence = 0;
};

struct VersionCase {
  std::uint16_t installed;
  std::uint16_t offered;
};

class SimBootloaderUpdate : public ::testing::TestWithParam<VersionCase> {};

// A serviced controller and update-only ones take the same path and come back with the
// version the update installs.
TEST_P(SimBootloaderUpdate, ActivateClearDownloadVerifyBootAndComeBack) {
  BootloaderFixture f;
  f.sim.setVersion(GetParam().installed);
  f.bl().settings().installVersion = GetParam().offered;
  f.bl().settings().clearTime = 5s;

  EXPECT_EQ(f.flags(bc(1)), 0x1);
  EXPECT_EQ(f.ask("?DS").data, "04");
  // Clearing holds its answer back for the clear time.
  EXPECT_EQ(f.send(bc(2), 0, f.nextSequence()), "");
  f.sim.advance(4999ms);
  EXPECT_EQ(f.sim.takeOutput(), "");
  f.sim.advance(1ms);
  EXPECT_EQ(decode(f.sim.takeOutput()).data, "00000003");
  EXPECT_EQ(f.flags(bc(0)), 0x3);
  for (const auto& p : payloadsOf(kSmallFile)) EXPECT_EQ(f.flags(p), 0x3);
  EXPECT_EQ(f.flags(bc(0)), 0x7);
  EXPECT_EQ(f.bl().collectedText(), joined(kSmallFile));

  EXPECT_EQ(f.flags(bc(4)), 0x7);
  EXPECT_FALSE(f.ask("?VI").valid);  // installing: silent
  f.sim.advance(1000ms);
  EXPECT_EQ(f.ask("?VI").data.substr(0, 4), hex4(GetParam().offered));
  f.sim.advance(300ms);  // past the start-up phase
  EXPECT_EQ(f.ask("?DS").data, "01");
  EXPECT_EQ(f.flags(bc(0)), 0x0);
  EXPECT_EQ(f.bl().collectedText(), joined(kSmallFile));  // kept for inspection until the next clear
}

INSTANTIATE_TEST_SUITE_P(Versions, SimBootloaderUpdate,
                         ::testing::Values(VersionCase{512, 513}, VersionCase{509, 512}, VersionCase{70, 510}));

// A file made by a standard tool, sent the way the tool sends it, arrives as its lines
// without their line ends; the 441-character payload of ten 43-character lines included.
TEST(SimBootloader, CollectsAnObjcopyFileLineForLine) {
  if (std::system("command -v objcopy >/dev/null 2>&1") != 0) GTEST_SKIP() << "objcopy not installed";
  const auto dir = std::filesystem::temp_directory_path() / ("vkc-bl-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::mt19937 rng(7);
    std::ofstream bin(dir / "fw.bin", std::ios::binary);
    for (int i = 0; i < 3000; ++i) bin.put(static_cast<char>(rng()));
  }
  const std::string cmd = "objcopy -I binary -O ihex " + (dir / "fw.bin").string() + " " + (dir / "fw.hex").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::vector<std::string> lines;
  std::ifstream hex(dir / "fw.hex", std::ios::binary);
  for (std::string line; std::getline(hex, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::filesystem::remove_all(dir);
  ASSERT_GT(lines.size(), 20u);
  ASSERT_EQ(lines[0].size(), 43u);
  const auto payloads = payloadsOf(lines);
  EXPECT_EQ(payloads[0].size(), 441u);
  EXPECT_EQ(payloads[0].substr(0, 11), "?BS000001AE");

  BootloaderFixture f;
  f.bl().settings().clearTime = 0ms;
  EXPECT_EQ(f.runToVerdict(lines), 0x7);
  EXPECT_EQ(f.bl().collectedText(), joined(lines));
}

// Each record is judged by its own checksum once it is complete, wherever the payloads
// split the text; the file must end with the end record.
TEST(SimBootloader, RecordChecks) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::int64_t payloadFlags;  // answer to the (last) payload
    std::int64_t verdict;
  };
  const std::vector<Case> cases = {
      {"a good file", kSmallFile, 0x3, 0x7},
      {"a record with a wrong checksum", {":10000000000102030405060708090A0B0C0D0E0F79", ":00000001FF"}, 0x13, 0x13},
      {"a non-hex digit", {":1000000000010203040506070809GA0B0C0D0E0F78", ":00000001FF"}, 0x13, 0x13},
      {"text between records", {":080020002021222324252627BC", "x", ":00000001FF"}, 0x13, 0x13},
      {"a record after the end record", {":00000001FF", ":080020002021222324252627BC"}, 0x13, 0x13},
      {"no end record", {":080020002021222324252627BC"}, 0x3, 0x13},
      {"an unknown record type", {":00000006FA", ":00000001FF"}, 0x13, 0x13},
      {"lower-case digits", {":080020002021222324252627bc", ":00000001ff"}, 0x3, 0x7},
      {"data across a 64 KiB boundary and a start address",
       {":08FFF8000001020304050607E5", ":020000040001F9", ":080000000001020304050607DC", ":0400000500000000F7",
        ":00000001FF"},
       0x3, 0x7},
      {"overlapping records", {":0800100010111213141516174C", ":080014001415161718191A1B28", ":00000001FF"}, 0x13, 0x13},
      {"a repeated record", {":0800100010111213141516174C", ":0800100010111213141516174C", ":00000001FF"}, 0x13, 0x13},
      {"a hole", {":0800100010111213141516174C", ":080020002021222324252627BC", ":00000001FF"}, 0x13, 0x13},
      {"an extended segment address", {":020000021000EC", ":0800100010111213141516174C", ":00000001FF"}, 0x13, 0x13},
      {"a start segment address", {":0400000300000000F9", ":00000001FF"}, 0x13, 0x13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BootloaderFixture f;
    f.bl().settings().clearTime = 0ms;
    EXPECT_EQ(f.flags(bc(1)), 0x1);
    EXPECT_EQ(f.clearMemory(), 0x3);
    EXPECT_EQ(f.flags(bc(0)), 0x3);
    std::int64_t last = -1;
    for (const auto& p : payloadsOf(c.lines)) last = f.flags(p);
    EXPECT_EQ(last, c.payloadFlags);
    EXPECT_EQ(f.flags(bc(0)), c.verdict);
    EXPECT_EQ(f.flags(bc(4)) & 0x8, c.verdict == 0x7 ? 0 : 0x8);  // boot only after a good verdict
  }
}

// A download frame the tool sends again because the answer was lost is answered again and
// not taken twice; the same lines in a new frame are new data, and repeat addresses.
TEST(SimBootloader, ARepeatedDownloadFrameIsAnsweredAgainNotTakenTwice) {
  BootloaderFixture f;
  f.bl().settings().clearTime = 0ms;
  const auto flagsOf = [&f](const std::string& payload, std::uint16_t sequence) -> std::int64_t {
    const Reply r = decode(f.send(payload, 0, sequence));
    return r.valid ? static_cast<std::int64_t>(HexToUl(r.data.data())) : -1;
  };
  const std::string first = payloadsOf({kSmallFile[0], kSmallFile[1]})[0];
  const std::string rest = payloadsOf({kSmallFile[2], kSmallFile[3]})[0];
  EXPECT_EQ(f.flags(bc(1)), 0x1);
  EXPECT_EQ(f.clearMemory(), 0x3);
  EXPECT_EQ(f.flags(bc(0)), 0x3);
  EXPECT_EQ(flagsOf(first, 1), 0x3);
  EXPECT_EQ(flagsOf(first, 1), 0x3);
  EXPECT_EQ(flagsOf(rest, 2), 0x3);
  EXPECT_EQ(flagsOf(rest, 2), 0x3);
  EXPECT_EQ(f.bl().collectedText(), joined(kSmallFile));
  EXPECT_EQ(f.flags(bc(0)), 0x7);

  // The first status query after a clear says "cleared"; its repetition must say so too,
  // not give the verdict on a download that has not begun.
  EXPECT_EQ(f.flags(bc(1)), 0x1);
  EXPECT_EQ(f.clearMemory(), 0x3);
  EXPECT_EQ(flagsOf(bc(0), 100), 0x3);
  EXPECT_EQ(flagsOf(bc(0), 100), 0x3);
  EXPECT_EQ(flagsOf(first, 101), 0x3);
  EXPECT_EQ(flagsOf(first, 102), 0x13);
}

TEST(SimBootloader, RecordsSplitAcrossPayloadsAndAnEmptyDownload) {
  BootloaderFixture f;
  f.bl().settings().clearTime = 0ms;
  const std::string text = joined(kSmallFile);
  EXPECT_EQ(f.flags(bc(1)), 0x1);
  EXPECT_EQ(f.clearMemory(), 0x3);
  EXPECT_EQ(f.flags(bc(0)), 0x3);
  for (std::size_t at = 0; at < text.size(); at += 17) {
    std::string piece = text.substr(at, 17);
    EXPECT_EQ(f.flags("?BS" + hex8(static_cast<std::uint32_t>(piece.size())) + piece), 0x3) << at;
  }
  EXPECT_EQ(f.flags(bc(0)), 0x7);

  // An empty file: the tool sends no payload and asks for the verdict right after the clear.
  EXPECT_EQ(f.runToVerdict({}), 0x13);
  EXPECT_EQ(f.bl().collectedText(), "");
}

// A flag error shows from its stage on; all 32 bits set answer a command and a payload alike.
TEST(SimBootloader, InjectedFlagErrors) {
  struct Case {
    std::uint32_t flags;
    BootloaderErrorStage stage;
    std::int64_t activate, clear, firstPayload, verdict;
  };
  const std::vector<Case> cases = {
      {0x20, BootloaderErrorStage::Verify, 0x1, 0x3, 0x3, 0x23},
      {0x1000, BootloaderErrorStage::Verify, 0x1, 0x3, 0x3, 0x1003},
      {0x18, BootloaderErrorStage::Verify, 0x1, 0x3, 0x3, 0x1B},
      {0x8, BootloaderErrorStage::Activate, 0x9, 0xB, 0xB, 0xB},
      {0x200, BootloaderErrorStage::Clear, 0x1, 0x203, 0x203, 0x203},
      {0x100, BootloaderErrorStage::Download, 0x1, 0x3, 0x103, 0x103},
      {0xFFFFFFFF, BootloaderErrorStage::Activate, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
      {0xFFFFFFFF, BootloaderErrorStage::Download, 0x1, 0x3, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " stage " << static_cast<int>(c.stage));
    BootloaderFixture f;
    f.bl().settings().clearTime = 0ms;
    f.bl().settings().errorFlags = c.flags;
    f.bl().settings().errorStage = c.stage;
    EXPECT_EQ(f.flags(bc(1)), c.activate);
    EXPECT_EQ(f.clearMemory(), c.clear);
    f.flags(bc(0));
    const auto payloads = payloadsOf(kSmallFile);
    EXPECT_EQ(f.flags(payloads[0]), c.firstPayload);
    EXPECT_EQ(f.flags(bc(0)), c.verdict);
    f.flags(bc(4));
    EXPECT_TRUE(f.ask("?VI").valid);  // an error never boots
  }
}

TEST(SimBootloader, RefusesRequestsOutOfOrderAndMalformed) {
  BootloaderFixture f;
  f.bl().settings().clearTime = 0ms;
  // Out of order: the unspecified error flag.
  EXPECT_EQ(f.flags(bc(2)), 0x8);                     // clear before activation
  EXPECT_EQ(f.flags(payloadsOf(kSmallFile)[0]), 0x8);  // download before clearing
  EXPECT_EQ(f.flags(bc(4)), 0x8);                     // boot without a verified download
  EXPECT_TRUE(f.ask("?VI").valid);
  // A new activation starts afresh.
  EXPECT_EQ(f.flags(bc(1)), 0x1);
  EXPECT_EQ(f.runToVerdict(kSmallFile), 0x7);
  EXPECT_EQ(f.flags(payloadsOf(kSmallFile)[0]) & 0x8, 0x8);  // download after the verdict

  struct Bad {
    std::string payload;
    std::string answer;
  };
  const std::vector<Bad> bad = {
      {"?BC00000003", "+07"},        // no such command
      {"?BC0000000", "+04"},         // short number
      {"?BC0000000G", "+04"},        // not hex
      {"?BS00000005:00", "+04"},     // length field larger than the text
      {"?BS00000002:0000", "+04"},   // smaller
      {"?BS0000000X:00", "+04"},     // not hex
      {"?BS0000", "+04"},            // no room for the field
  };
  for (const auto& b : bad) EXPECT_EQ(f.ask(b.payload).data, b.answer) << b.payload;
}

TEST(SimBootloader, AResetLeavesTheBootloaderWithoutInstalling) {
  BootloaderFixture f;
  f.bl().settings().clearTime = 0ms;
  EXPECT_EQ(f.runToVerdict(kSmallFile), 0x7);
  EXPECT_EQ(f.ask("?DS").data, "04");
  EXPECT_TRUE(f.ask("RS").ack);
  f.sim.advance(1300ms);  // reboot and start-up phase
  EXPECT_EQ(f.ask("?DS").data, "01");
  EXPECT_EQ(f.ask("?VI").data.substr(0, 4), hex4(512));
  EXPECT_EQ(f.flags(bc(0)), 0x0);
}

TEST(SimBootloaderOptions, ParseAndAppearInTheHelp) {
  auto r = parseOptions({"--clear-time", "12000", "--install-version", "5.15", "--bootloader-error", "0x20@download"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(*r.options.clearTimeMs, 12000u);
  EXPECT_EQ(*r.options.installVersion, 515);
  EXPECT_EQ(r.options.bootloaderErrorFlags, 0x20u);
  EXPECT_EQ(r.options.bootloaderErrorStage, BootloaderErrorStage::Download);
  r = parseOptions({"--bootloader-error", "FFFFFFFF"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.bootloaderErrorFlags, 0xFFFFFFFFu);
  EXPECT_EQ(r.options.bootloaderErrorStage, BootloaderErrorStage::Verify);
  for (const char* bad : {"0", "0x", "zz", "0x20@later", "100000000"}) {
    EXPECT_NE(parseOptions({"--bootloader-error", bad}).error, "") << bad;
  }
  EXPECT_NE(parseOptions({"--install-version", "x"}).error, "");
  EXPECT_NE(parseOptions({"--clear-time", "-1"}).error, "");
  for (const char* opt : {"--clear-time", "--install-version", "--bootloader-error"}) {
    EXPECT_NE(usageText().find(opt), std::string::npos) << opt;
  }
}

}  // namespace
}  // namespace vkc::sim::test
