// Every parameter the tool's binding table uses exists in the device, with a type, limits
// that contain the default, and for selections exactly the values of their list.
#include <gtest/gtest.h>

#include <map>

#include "sim/catalogue.h"
#include "sim_test_util.h"

namespace vkc::sim::test {
namespace {

struct BindingRow {
  int row;
  char kind;
  unsigned instance;
  std::uint32_t id;
};

const BindingRow kRows[] = {
#include "binding_rows.inc"
};

TEST(SimCatalogue, BindingTableIsComplete) { EXPECT_EQ(std::size(kRows), 391u); }

TEST(SimCatalogue, EveryBindingRowAnswersLimitsAndValue) {
  SimFixture f;
  for (const auto& r : kRows) {
    if (r.kind == 'S') continue;
    Reply lim = f.ask("?PL" + hex8(r.id) + hex2(r.instance));
    ASSERT_TRUE(lim.valid) << "row " << r.row;
    ASSERT_EQ(lim.data.size(), 18u) << "row " << r.row << ": " << lim.data;
    unsigned type = HexToUc(lim.data.c_str());
    EXPECT_LE(type, 1u) << "row " << r.row;
    Reply val = f.ask("?PR" + hex8(r.id) + hex2(r.instance));
    ASSERT_TRUE(val.valid) << "row " << r.row;
    ASSERT_EQ(val.data.size(), 8u) << "row " << r.row << ": " << val.data;
    std::uint32_t word = HexToUl(val.data.c_str());
    if (type == 0) {
      float v = HexToFloat(val.data.c_str());
      EXPECT_GE(v, HexToFloat(lim.data.c_str() + 2)) << "row " << r.row;
      EXPECT_LE(v, HexToFloat(lim.data.c_str() + 10)) << "row " << r.row;
    } else {
      auto v = static_cast<std::int32_t>(word);
      EXPECT_GE(v, static_cast<std::int32_t>(HexToUl(lim.data.c_str() + 2))) << "row " << r.row;
      EXPECT_LE(v, static_cast<std::int32_t>(HexToUl(lim.data.c_str() + 10))) << "row " << r.row;
    }
    if (r.kind == 'C') EXPECT_EQ(type, 1u) << "selection row " << r.row << " must be an integer";
  }
}

TEST(SimCatalogue, TextRowsAnswerDisplayTextReads) {
  SimFixture f;
  for (const auto& r : kRows) {
    if (r.kind != 'S') continue;
    Reply t = f.ask("?VB" + hex4(r.id) + hex2(r.instance) + hex8(0) + hex4(232), 0, 1, '#');
    ASSERT_TRUE(t.valid) << "row " << r.row;
    EXPECT_NE(t.data.front(), '+') << "row " << r.row;
  }
}

TEST(SimCatalogue, SelectionsTakeExactlyTheValuesOfTheirLists) {
  // identifier -> first and last value of its list
  const std::map<std::uint32_t, std::pair<int, int>> lists = {
      {0x00020000, {0, 2}},  {0x00020002, {0, 3}},  {0x00010010, {0, 2}},  {0x00010028, {0, 1}},
      {0x00020022, {0, 2}},  {0x0002002C, {0, 1}},  {0x0002005E, {0, 1}},  {0x000200BA, {0, 1}},
      {0x00020062, {0, 9}},  {0x000200DB, {0, 1}},  {0x00020064, {0, 7}},  {0x000200D9, {0, 6}},
      {0x000200D7, {0, 1}},  {0x00020066, {0, 3}},  {0x000200FB, {0, 1}},  {0x00010078, {0, 3}},
      {0x00040079, {0, 3}},  {0x0008007F, {0, 23}}, {0x000800E9, {0, 5}},  {0x000800E1, {0, 1}},
      {0x000800F1, {1, 2}},  {0x000200B1, {0, 4}},  {0x00020087, {0, 1}},  {0x00020089, {0, 4}},
      {0x000200AA, {0, 1}},  {0x000200B8, {0, 1}},  {0x000100A0, {0, 1}},  {0x000200BE, {0, 2}},
      {0x000200BC, {0, 2}},  {0x0002009E, {0, 5}},  {0x0001009D, {0, 1}},  {0x000100B7, {0, 1}},
      {0x0001006F, {0, 2}},  {0x02010004, {0, 2}},  {0x000100FD, {0, 1}},  {0x010100E8, {0, 1}},
      {0x010100EB, {0, 1}},
  };
  SimFixture f;
  for (const auto& r : kRows) {
    if (r.kind != 'C') continue;
    auto it = lists.find(r.id);
    ASSERT_NE(it, lists.end()) << "row " << r.row;
    auto [lo, hi] = it->second;
    Reply lim = f.ask("?PL" + hex8(r.id) + hex2(r.instance));
    EXPECT_EQ(lim.data, "01" + hex8(static_cast<std::uint32_t>(lo)) + hex8(static_cast<std::uint32_t>(hi))) << "row " << r.row;
    EXPECT_TRUE(f.ask(psPayload(r.id, r.instance, static_cast<std::uint32_t>(hi))).ack) << "row " << r.row;
    EXPECT_EQ(f.ask(psPayload(r.id, r.instance, static_cast<std::uint32_t>(hi + 1))).data, "+07") << "row " << r.row;
    EXPECT_EQ(f.ask(psPayload(r.id, r.instance, static_cast<std::uint32_t>(lo - 1))).data, "+07") << "row " << r.row;
  }
}

TEST(SimCatalogue, ClassesAndWritability) {
  SimFixture f;
  for (const auto& r : kRows) {
    if (r.kind == 'S') continue;
    const ParDef* def = findServiceParameter(r.id);
    ASSERT_NE(def, nullptr) << "row " << r.row;
    EXPECT_GE(def->instances(), r.instance) << "row " << r.row;
    EXPECT_LE(def->min, def->def) << "row " << r.row;
    EXPECT_GE(def->max, def->def) << "row " << r.row;
  }
  // Live values are read-only except the maker page's test settings and the filter reset.
  for (std::uint32_t id : {0x010100E2u, 0x010100E8u, 0x010100E9u, 0x010100EAu, 0x010100EBu}) {
    EXPECT_TRUE(findServiceParameter(id)->writable()) << std::hex << id;
  }
  EXPECT_FALSE(findServiceParameter(0x01020058)->writable());
  EXPECT_TRUE(findServiceParameter(0x02010001)->writable());
}

}  // namespace
}  // namespace vkc::sim::test
