// The ZrCom value requests over the whole ZrCom catalogue: each value answers "?VR", "?VL",
// "?VM" and "VS" exactly as its service parameter answers "?PR", "?PL" and "PS".
#include <gtest/gtest.h>

#include <set>

#include "sim/catalogue.h"
#include "sim_test_util.h"

namespace vkc::sim::test {
namespace {

// Joins the request name, four hex digits of the number and two of the instance: "?VR", 100 and 1
// give "?VR006401". A "VS" write needs its eight value digits appended by the caller.
std::string zr(const char* request, std::uint16_t zrId, unsigned instance) {
  return request + hex4(zrId) + hex2(instance);
}

// The service parameter's answers are the reference, and each ZrCom answer is compared with them
// for every instance.
TEST(SimZrComCatalogue, EveryValueAnswersLikeItsServiceParameter) {
  SimFixture f;  // manual clock: no live value moves between two requests
  for (const ZrComDef& z : zrComCatalogue()) {
    const ParDef* def = findServiceParameter(z.serviceId);
    ASSERT_NE(def, nullptr) << z.zrId;
    for (unsigned inst = 1; inst <= def->instances(); ++inst) {
      const std::string what = std::to_string(z.zrId) + "/" + std::to_string(inst);
      const std::string value = f.ask(prPayload(z.serviceId, inst)).data;
      const std::string limits = f.ask("?PL" + hex8(z.serviceId) + hex2(inst)).data;
      // Error answers such as "+08" have three characters, so this length check keeps two equal
      // errors from passing as equal values.
      ASSERT_EQ(value.size(), 8u) << what;
      EXPECT_EQ(f.ask(zr("?VR", z.zrId, inst)).data, value) << what;
      EXPECT_EQ(f.ask(zr("?VL", z.zrId, inst), 0, 1, '#').data, limits) << what;
      const std::string meta = f.ask(zr("?VM", z.zrId, inst), 0, 1, '#').data;
      // The 38 characters are type (2), access (2), instance count (2), 24 more that are not
      // compared here, and the current value (8) from offset 30.
      ASSERT_EQ(meta.size(), 38u) << what;
      EXPECT_EQ(meta.substr(0, 2), limits.substr(0, 2)) << what;  // type
      EXPECT_EQ(meta.substr(30, 8), value) << what;
      EXPECT_EQ(meta.substr(2, 2), def->writable() ? "03" : "01") << what;
      EXPECT_EQ(meta.substr(4, 2), hex2(def->instances())) << what;
      // Writing the value it has: taken where the parameter is writable, refused where not.
      Reply set = f.ask("VS" + hex4(z.zrId) + hex2(inst) + value);
      if (def->writable()) {
        EXPECT_TRUE(set.ack) << what;
      } else {
        EXPECT_EQ(set.data, "+06") << what;
      }
    }
    // The nearest instances outside the range: for a parameter with two instances these are 0 and
    // 3.
    for (unsigned inst : {0u, def->instances() + 1}) {
      for (const char* query : {"?VR", "?VL", "?VM"}) {
        EXPECT_EQ(f.ask(zr(query, z.zrId, inst)).data, "+08") << query << z.zrId << "/" << inst;
      }
    }
  }
}

// Several parameters have two numbers that must lead to the same place: the target temperature is
// both 3000 and 10020, the device type both 100 and 30002.
TEST(SimZrComCatalogue, ShortNumbersAndCatalogueNumbers) {
  struct Case {
    std::uint16_t zrId;
    std::uint32_t serviceId;
  } cases[] = {
      {100, pid::kDeviceType},          {101, pid::kHardwareVersion},   {1000, pid::kObjectTemp},
      {1010, pid::kTargetTempLive},     {3000, pid::kTargetTemp},       {6051, pid::kSelfTestTrigger},
      {10020, pid::kTargetTemp},        {10157, pid::kFlashSaveOff},    {20088, pid::kObjectTemp},
      {20166, pid::kFlashStatus},       {20226, pid::kSinkFilterReset}, {30002, pid::kDeviceType},
      {30017, pid::kObjAdcRs},
  };
  for (const auto& c : cases) {
    const ZrComDef* z = findZrComParameter(c.zrId);
    ASSERT_NE(z, nullptr) << c.zrId;
    EXPECT_EQ(z->serviceId, c.serviceId) << c.zrId;
  }
  // Every service parameter has its catalogue number, and no number is taken twice.
  for (const ParDef& def : serviceCatalogue()) {
    // A round trip from service id to catalogue number and back, so a parameter without a number
    // or with another's number fails.
    const ZrComDef* z = findZrComParameter(zrComNumberOf(def.id));
    ASSERT_NE(z, nullptr) << std::hex << def.id;
    EXPECT_EQ(z->serviceId, def.id);
  }
  std::set<std::uint16_t> numbers;
  // `insert` gives false in `second` for a number already in the set, which names the duplicate.
  for (const ZrComDef& z : zrComCatalogue()) EXPECT_TRUE(numbers.insert(z.zrId).second) << z.zrId;
  for (std::uint16_t unknown : {0, 99, 9999, 10001, 65535}) EXPECT_EQ(findZrComParameter(unknown), nullptr) << unknown;
}

// Each refusal has its own code: "+04" for a digit that is not hex, "+05" for an unknown number,
// "+07" for a value outside the limits, "+08" for a missing instance.
TEST(SimZrComCatalogue, WritesThroughACatalogueNumberCheckTheLimitsAndTakeEffect) {
  SimFixture f;
  char word[8];
  // Eight digits fill `word` with no room for a terminator, so the length is given whenever a
  // string is made from it.
  AddFloatHex(word, 42.5f);
  ASSERT_TRUE(f.ask(zr("VS", 10020, 2) + std::string(word, 8)).ack);
  EXPECT_FLOAT_EQ(*f.sim.parameter(pid::kTargetTemp, 2), 42.5f);
  // Written as 10020 and read back as 3000, which shows that both numbers reach one stored value.
  EXPECT_EQ(f.ask(zr("?VR", 3000, 2)).data, std::string(word, 8));
  AddFloatHex(word, 1000.0f);
  EXPECT_EQ(f.ask(zr("VS", 10020, 1) + std::string(word, 8)).data, "+07");
  EXPECT_EQ(f.ask(zr("VS", 10000, 1) + hex8(3)).data, "+07");  // input selection 0 to 2
  EXPECT_EQ(f.ask(zr("VS", 10000, 3) + hex8(1)).data, "+08");
  EXPECT_EQ(f.ask(zr("VS", 9999, 1) + hex8(1)).data, "+05");
  EXPECT_EQ(f.ask("VS" + hex4(10000) + "01" + "0000000G").data, "+04");
  // Channel 1 still has its initial target, so the refused 1000.0 left nothing behind.
  EXPECT_FLOAT_EQ(*f.sim.parameter(pid::kTargetTemp, 1), 25.0f);
}

}  // namespace
}  // namespace vkc::sim::test
