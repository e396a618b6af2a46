// The simulated controller's lookup tables at frame level: pages and the check ("?LT1",
// "?LT2"), and the executor driven through its ZrCom values, down to the thermal model.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "link/crc32_words.h"
#include "sim/options.h"
#include "sim_test_util.h"

namespace vkc::sim::test {
namespace {

using namespace std::chrono_literals;

struct Rec {
  std::uint8_t instruction;
  std::uint32_t field1 = 0;
  std::uint32_t field2 = 0;
};

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
std::uint32_t word(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// The instructions as the CSV names them.
Rec tableStart(std::int32_t id) { return {0, 0, word(id)}; }
Rec tableEnd() { return {0, 1, 0}; }
Rec sinRampTo(bool fromNominal, float to) { return {1, fromNominal ? 1u : 0u, bits(to)}; }
Rec repeatStart() { return {2, 0}; }
Rec repeatEnd() { return {2, 1}; }
Rec linRampTime(std::uint32_t ms, float to) { return {3, ms, bits(to)}; }
Rec status(bool enable) { return {4, enable ? 2u : 0u}; }
Rec waitForever() { return {5, 0}; }
Rec waitTime(std::int32_t ms) { return {5, 1, word(ms)}; }
Rec setFloat(std::uint32_t zr, float v) { return {6, zr, bits(v)}; }
Rec setInt(std::uint32_t zr, std::int32_t v) { return {7, zr, word(v)}; }
Rec tillTempStable() { return {8}; }
Rec setTargetInst(std::int32_t inst) { return {9, 0, word(inst)}; }
Rec eof(std::uint32_t crc) { return {254, 0, crc}; }

// A table closed by its EOF record with the CRC of the records before it.
std::vector<Rec> sealed(std::vector<Rec> records) {
  std::uint32_t crc = kCRC32Start;
  for (const Rec& r : records) {
    crc = CRC32Calc(crc, r.instruction | r.field1 << 8);
    crc = CRC32Calc(crc, r.field2);
  }
  records.push_back(eof(crc));
  return records;
}

// "?LT1" payloads: 32 records a page, each word least significant byte first, the last
// page filled with zero records.
std::vector<std::string> pagesOf(const std::vector<Rec>& records) {
  std::vector<std::string> out;
  for (std::size_t first = 0; first < records.size(); first += 32) {
    std::string p = "?LT1" + hex8(static_cast<std::uint32_t>(first / 32));
    for (std::size_t i = first; i < first + 32; ++i) {
      Rec r = i < records.size() ? records[i] : Rec{0};
      const std::uint32_t words[2] = {r.instruction | r.field1 << 8, r.field2};
      for (std::uint32_t w : words) {
        for (int b = 0; b < 4; ++b) p += hex2((w >> (8 * b)) & 0xFF);
      }
    }
    out.push_back(p);
  }
  return out;
}

std::string vs(std::uint16_t zr, unsigned inst, std::int32_t v) { return "VS" + hex4(zr) + hex2(inst) + hex8(word(v)); }
std::string vr(std::uint16_t zr, unsigned inst) { return "?VR" + hex4(zr) + hex2(inst); }

constexpr std::uint32_t kErrorNumber = 0x01010020;

struct LutFixture : SimFixture {
  LookupTables& lut() { return sim.device().lookupTables(); }

  std::string download(const std::vector<Rec>& records) {
    for (const auto& p : pagesOf(records)) EXPECT_EQ(ask(p).data, "2");
    return ask("?LT2").data;
  }
  void start(unsigned ch, std::int32_t id, std::int32_t repetitions = 1) {
    EXPECT_TRUE(ask(vs(52010, ch, id)).ack);
    EXPECT_TRUE(ask(vs(52012, ch, repetitions)).ack);
    EXPECT_TRUE(ask(vs(52000, ch, 1)).ack);
  }
  void cancel(unsigned ch) { EXPECT_TRUE(ask(vs(52001, ch, 1)).ack); }
  std::int32_t value(std::uint16_t zr, unsigned ch) {
    Reply r = ask(vr(zr, ch));
    EXPECT_TRUE(r.valid && r.data.size() == 8) << r.data;
    return static_cast<std::int32_t>(HexToUl(r.data.data()));
  }
  std::int32_t status(unsigned ch) { return value(52002, ch); }
  std::int32_t index(unsigned ch) { return value(52003, ch); }
  double target(unsigned ch) { return *sim.parameter(0x00020014, ch); }
  double object(unsigned ch) { return *sim.parameter(0x01020058, ch); }
  int deviceError() { return static_cast<int>(*sim.parameter(kErrorNumber, 1)); }
};

// The worked examples of the table format, and tables whose CRC or end is wrong.
TEST(SimLookupTables, TheCheckTakesATableWhoseEofCarriesItsCrc) {
  struct Case {
    const char* what;
    std::vector<Rec> records;
    std::string answer;
    int status;
  };
  const std::vector<Case> cases = {
      {"WAIT;TIME;1000 and EOF", {waitTime(1000), eof(0x8A9FC63D)}, "0", 3},
      {"TILL_TEMP_STABLE and EOF", {tillTempStable(), eof(0x28EDBC5F)}, "0", 3},
      {"EOF alone", {eof(0xFFFFFFFF)}, "0", 3},
      {"a wrong CRC", {waitTime(1000), eof(0x8A9FC63C)}, "3", 1},
      {"no EOF record", {waitTime(1000)}, "3", 1},
      {"33 sub-tables", [] {
         std::vector<Rec> v;
         for (int id = 1; id <= 33; ++id) v.insert(v.end(), {tableStart(id), tableEnd()});
         return sealed(v);
       }(), "0", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LutFixture f;
    EXPECT_EQ(f.status(1), 0);  // nothing since power-up
    EXPECT_EQ(f.download(c.records), c.answer);
    EXPECT_EQ(f.status(1), c.status);
    EXPECT_EQ(f.status(2), c.status);
  }
}

TEST(SimLookupTables, PagesBusyAnswersAndRefusedRequests) {
  LutFixture f;
  // 33 records: pages 0 and 1; the rest of page 1 is zero records behind the EOF.
  std::vector<Rec> records(32, waitTime(10));
  records = sealed(records);
  ASSERT_EQ(records.size(), 33u);
  const auto pages = pagesOf(records);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].size(), 524u);

  f.lut().settings().busyEvery = 2;
  EXPECT_EQ(f.ask(pages[0]).data, "2");
  EXPECT_EQ(f.ask(pages[1]).data, "1");  // busy: the same page again
  EXPECT_EQ(f.ask(pages[1]).data, "2");
  EXPECT_EQ(f.ask("?LT2").data, "1");    // busy: analysing
  EXPECT_EQ(f.status(1), 2);
  EXPECT_EQ(f.ask("?LT2").data, "0");
  EXPECT_EQ(f.status(1), 3);
  EXPECT_EQ(f.lut().memory().end(), 32u);

  const std::string zeros(512, '0');
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"?LT1" + hex8(256) + zeros, "+07"},                 // beyond the 8192 records
      {"?LT1" + hex8(0) + zeros.substr(2), "+04"},         // a byte short
      {"?LT1" + hex8(0) + zeros + "00", "+04"},            // a byte long
      {"?LT1" + hex8(0) + "G" + zeros.substr(1), "+04"},  // not hex
      {"?LT3", "+04"},
      {"?LT2x", "+04"},
  };
  f.lut().settings().busyEvery = 0;
  for (const auto& [payload, answer] : bad) EXPECT_EQ(f.ask(payload).data, answer) << payload.substr(0, 16);
  EXPECT_EQ(f.status(1), 3);  // nothing of it touched the table
}

TEST(SimLookupTables, StartsSubTablesReportsTheRecordAndCancels) {
  LutFixture f;
  ASSERT_EQ(f.download(sealed({tableStart(7), waitTime(1000), tableEnd(), tableStart(8), waitForever(), tableEnd()})), "0");

  f.start(1, 7);
  EXPECT_EQ(f.status(1), 4);
  EXPECT_EQ(f.index(1), 1);  // the tool shows "Executing Line 3"
  f.sim.advance(990ms);
  EXPECT_EQ(f.status(1), 4);
  f.sim.advance(20ms);
  EXPECT_EQ(f.status(1), 3);

  f.start(2, 8);
  f.sim.advance(5s);
  EXPECT_EQ(f.status(2), 4);
  EXPECT_EQ(f.index(2), 4);
  f.cancel(2);
  EXPECT_EQ(f.status(2), 3);

  f.start(1, 9);
  EXPECT_EQ(f.status(1), 6);  // no such sub-table
  f.start(1, 0);
  EXPECT_EQ(f.status(1), 6);  // table 0 is the whole table only where there are no sub-tables

  // Start and cancel in one cycle: the run ends before it did anything lasting.
  f.start(2, 8);
  f.cancel(2);
  EXPECT_EQ(f.status(2), 3);

  // A download stops a run: the table it executed is gone.
  f.start(1, 8);
  EXPECT_EQ(f.status(1), 4);
  EXPECT_EQ(f.ask(pagesOf({waitForever()})[0]).data, "2");
  EXPECT_EQ(f.status(1), 1);
}

TEST(SimLookupTables, AWholeTableRunsAsTableZeroFromItsFirstRecord) {
  LutFixture f;
  ASSERT_EQ(f.download(sealed({waitForever()})), "0");
  f.start(1, 0);
  EXPECT_EQ(f.status(1), 4);
  EXPECT_EQ(f.index(1), 0);  // "Executing Line 2"
  // A reboot loses the table.
  f.sim.rebootNow();
  f.sim.advance(1000ms);
  EXPECT_EQ(f.status(1), 0);
}

// The repetition field runs as often as the start asked: each pass takes 100 ms here.
TEST(SimLookupTables, RepetitionField) {
  struct Case {
    std::int32_t repetitions;
    std::chrono::milliseconds runTime;
  };
  for (const Case c : {Case{1, 150ms}, Case{3, 350ms}, Case{0, 50ms}}) {
    SCOPED_TRACE(c.repetitions);
    LutFixture f;
    ASSERT_EQ(f.download(sealed({waitTime(50), repeatStart(), waitTime(100), repeatEnd()})), "0");
    f.start(1, 0, c.repetitions);
    f.sim.advance(c.runTime - 20ms);
    EXPECT_EQ(f.status(1), 4);
    f.sim.advance(40ms);
    EXPECT_EQ(f.status(1), 3);
    EXPECT_EQ(f.deviceError(), 0);
  }
}

// Misuse raises the device error 180 or 181 and ends the run.
TEST(SimLookupTables, MisuseRaisesTheDeviceErrors) {
  struct Case {
    const char* what;
    std::vector<Rec> records;
    std::int32_t id;
    std::int32_t repetitions;
    int error;
  };
  const std::vector<Case> cases = {
      {"an unknown instruction", {Rec{77}}, 0, 1, 180},
      {"a repetition end without its start", {repeatEnd()}, 0, 1, 181},
      {"a repetition inside a repetition", {repeatStart(), repeatStart(), repeatEnd(), repeatEnd()}, 0, 1, 181},
      {"a negative number of executions", {repeatStart(), repeatEnd()}, 0, -1, 181},
      {"no repetition end to skip to", {repeatStart()}, 0, 0, 181},
      {"a sub-table end in a whole table", {tableEnd()}, 0, 1, 181},
      {"a sub-table without its end", {tableStart(3), waitTime(10)}, 3, 1, 181},
      {"a sub-table start inside a sub-table", {tableStart(3), tableStart(4), tableEnd()}, 3, 1, 181},
      {"STATUS with field 1 = 1", {Rec{4, 1}}, 0, 1, 181},
      {"WAIT with field 1 = 2", {Rec{5, 2}}, 0, 1, 181},
      {"a negative wait", {waitTime(-5)}, 0, 1, 181},
      {"SIN_RAMP_TO with field 1 = 2", {Rec{1, 2, bits(30.0f)}}, 0, 1, 181},
      {"a ramp to no number", {linRampTime(1000, std::nanf(""))}, 0, 1, 181},
      {"a ramp beyond the target's limits", {linRampTime(1000, 1000.0f)}, 0, 1, 181},
      {"SET_INT of an unknown value", {setInt(4999, 1)}, 0, 1, 181},
      {"SET_FLOAT of an integer value", {setFloat(2000, 1.0f)}, 0, 1, 181},
      {"SET_INT out of the value's range", {setInt(2000, 7)}, 0, 1, 181},
      {"SET_INT of a read-only value", {setInt(104, 1)}, 0, 1, 181},
      {"a target instance below 0", {setTargetInst(-1)}, 0, 1, 181},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LutFixture f;
    ASSERT_EQ(f.download(sealed(c.records)), "0");
    f.start(1, c.id, c.repetitions);
    f.sim.advance(30ms);
    EXPECT_EQ(f.deviceError(), c.error);
    EXPECT_EQ(f.status(1), 3);
    EXPECT_EQ(f.ask("?DS").data, "03");
  }
}

TEST(SimLookupTables, SetsParametersOnTheChannelOrTheTargetInstance) {
  LutFixture f;
  ASSERT_EQ(f.download(sealed({setFloat(3000, 31.5f), setTargetInst(2), setInt(2000, 1), setFloat(3000, 28.0f),
                               setTargetInst(0), setInt(2000, 3)})),
            "0");
  f.start(1, 0);
  f.sim.advance(20ms);
  EXPECT_EQ(f.status(1), 3);
  EXPECT_EQ(f.deviceError(), 0);
  EXPECT_FLOAT_EQ(f.target(1), 31.5f);
  EXPECT_FLOAT_EQ(f.target(2), 28.0f);
  EXPECT_EQ(*f.sim.parameter(0x00020002, 2), 1);  // output enable of channel 2
  EXPECT_EQ(*f.sim.parameter(0x00020002, 1), 3);
}

// A profile on channel 2 in "Live OFF/ON": the executor ramps the target, and the thermal
// model takes the object temperature along.
TEST(SimLookupTables, TheObjectTemperatureFollowsTheProfile) {
  LutFixture f;
  EXPECT_TRUE(f.ask(vs(2000, 2, 2)).ack);  // output enable "Live OFF/ON"
  ASSERT_EQ(f.download(sealed({status(true), linRampTime(20000, 35.0f), tillTempStable(), sinRampTo(true, 30.0f),
                               waitTime(2000), status(false)})),
            "0");
  f.start(2, 0);
  f.sim.advance(10s);
  EXPECT_EQ(f.status(2), 4);
  EXPECT_EQ(f.index(2), 1);  // the linear ramp
  EXPECT_NEAR(f.target(2), 30.0, 0.1);
  EXPECT_EQ(f.ask("?DS").data, "02");  // the profile switched the output on
  EXPECT_NEAR(f.object(2), 30.0, 2.0);
  EXPECT_NEAR(f.object(1), 25.0, 0.5);  // the other channel stays where it was

  // Stable at 35, then a sine ramp of 5 K at 1 K/s at its steepest: 7.85 s.
  for (int i = 0; i < 12000 && f.index(2) <= 2; ++i) f.sim.advance(10ms);
  ASSERT_EQ(f.index(2), 3);
  EXPECT_NEAR(f.object(2), 35.0, 0.5);
  f.sim.advance(3927ms);
  EXPECT_NEAR(f.target(2), 32.5, 0.05);
  f.sim.advance(4s);
  EXPECT_EQ(f.index(2), 4);  // waiting 2 s
  EXPECT_FLOAT_EQ(f.target(2), 30.0f);
  f.sim.advance(2s);
  EXPECT_EQ(f.status(2), 3);
  EXPECT_EQ(f.ask("?DS").data, "01");  // output off again
  EXPECT_EQ(f.deviceError(), 0);
}

TEST(SimLookupTables, Option) {
  auto r = parseOptions({"--lut-busy-every", "3"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.lutBusyEvery, 3u);
  EXPECT_NE(parseOptions({"--lut-busy-every", "x"}).error, "");
  EXPECT_NE(usageText().find("--lut-busy-every"), std::string::npos);
}

}  // namespace
}  // namespace vkc::sim::test
