// Every parameter the tool's binding table uses exists in the device, with a type, limits
// that contain the default, and for selections exactly the values of their list.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <tuple>
#include <vector>

#include "sim/catalogue.h"
#include "sim_test_util.h"

namespace vkc::sim::test {
namespace {

// Holds the simulator's parameter catalogue against the rows of a JSON binding table.
// bindingTable() parses the JSON once and the tests walk the shared result. Rows of kind 'S' are
// checked through text reads, the others through limit and value queries or directly on the ParDef
// that findServiceParameter returns. The tests that talk to a simulator build their own fixture,
// so a value written in one does not reach the next. An unreadable table leaves nothing to loop
// over, which is why the row count has a test of its own.
struct BindingRow {
  int row;
  char kind;
  unsigned instance;
  std::uint32_t id;
  std::string list;  // selection rows: the name of their list
};

// A list whose entry vector is empty is one filled at run time; the selection test then takes the
// range from its own map.
struct BindingTable {
  std::vector<BindingRow> rows;
  std::map<std::string, std::vector<int>> listValues;  // list name -> entry values in order
};

// The tool's own binding table: the simulator must serve every row of it.
const BindingTable& bindingTable() {
  // The lambda runs once, on the first call, and the table lives until the program ends, so
  // references into it stay valid.
  static const BindingTable table = [] {
    BindingTable t;
    QFile file(QStringLiteral(VKC_SOURCE_DIR "/params/binding_table.json"));
    // A failed open returns an empty table instead of throwing; BindingTableIsThere then reports 0
    // rows.
    if (!file.open(QIODevice::ReadOnly)) return t;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject lists = root.value("lists").toObject();
    for (auto it = lists.begin(); it != lists.end(); ++it) {
      std::vector<int> values;
      // Only element 0 of an entry, its value, is kept. The array order is kept too, because the
      // selection test takes front() and back() as the limits.
      for (const auto& entry : it.value().toObject().value("entries").toArray()) values.push_back(entry.toArray().at(0).toInt());
      t.listValues[it.key().toStdString()] = values;
    }
    for (const auto& v : root.value("rows").toArray()) {
      const QJsonObject o = v.toObject();
      BindingRow r;
      r.row = o.value("n").toInt();
      // front() needs a non-empty string, so a row must have its kind.
      r.kind = o.value("kind").toString().toStdString().front();
      r.instance = static_cast<unsigned>(o.value("inst").toInt());
      const QJsonValue id = o.value("id");
      // The id may be a hex string or a plain number: "00020014" and 131092 give the same id. Text
      // that is not hex becomes 0.
      r.id = id.isString() ? id.toString().toUInt(nullptr, 16) : static_cast<std::uint32_t>(id.toInt());
      r.list = o.value("list").toString().toStdString();
      t.rows.push_back(r);
    }
    return t;
  }();
  return table;
}

// The count is exact, so adding or removing a row means changing it here as well.
TEST(SimCatalogue, BindingTableIsThere) { ASSERT_EQ(bindingTable().rows.size(), 391u); }

TEST(SimCatalogue, EveryBindingRowAnswersLimitsAndValue) {
  SimFixture f;
  for (const auto& r : bindingTable().rows) {
    if (r.kind == 'S') continue;
    Reply lim = f.ask("?PL" + hex8(r.id) + hex2(r.instance));
    ASSERT_TRUE(lim.valid) << "row " << r.row;
    // The answer is 2 hex digits of type, 8 of minimum and 8 of maximum: 2 + 8 + 8 = 18. The size
    // is asserted first because the reads below start at offsets 2 and 10.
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
      // Integers are compared as signed, so that FFFFFFFF counts as -1 and not as the largest
      // value.
      auto v = static_cast<std::int32_t>(word);
      EXPECT_GE(v, static_cast<std::int32_t>(HexToUl(lim.data.c_str() + 2))) << "row " << r.row;
      EXPECT_LE(v, static_cast<std::int32_t>(HexToUl(lim.data.c_str() + 10))) << "row " << r.row;
    }
    if (r.kind == 'C') {
      EXPECT_EQ(type, 1u) << "selection row " << r.row << " must be an integer";
    }
  }
}

TEST(SimCatalogue, TextRowsAnswerDisplayTextReads) {
  SimFixture f;
  for (const auto& r : bindingTable().rows) {
    if (r.kind != 'S') continue;
    Reply t = f.ask("?VB" + hex4(r.id) + hex2(r.instance) + hex8(0) + hex4(232), 0, 1, '#');
    ASSERT_TRUE(t.valid) << "row " << r.row;
    // A refusal is an error code such as "+07", so a leading '+' means that no text came back.
    EXPECT_NE(t.data.front(), '+') << "row " << r.row;
  }
}

TEST(SimCatalogue, SelectionsTakeExactlyTheValuesOfTheirLists) {
  // Lists the tool fills at run time from the hardware variant: the widest variant.
  const std::map<std::uint32_t, std::pair<int, int>> runtimeLists = {{0x00020064, {0, 7}}, {0x000200D9, {0, 6}}};
  SimFixture f;
  for (const auto& r : bindingTable().rows) {
    if (r.kind != 'C') continue;
    int lo = 0;
    int hi = 0;
    // at() throws on a list name the table does not have, which fails the test instead of passing
    // as an empty list.
    const auto& values = bindingTable().listValues.at(r.list);
    if (values.empty()) {
      ASSERT_TRUE(runtimeLists.contains(r.id)) << "row " << r.row;
      std::tie(lo, hi) = runtimeLists.at(r.id);
    } else {
      lo = values.front();
      hi = values.back();
      // The device knows only a minimum and a maximum, so the values must have no gaps: 0, 1, 3
      // would stop at k = 2, where 2 is expected.
      for (std::size_t k = 0; k < values.size(); ++k) ASSERT_EQ(values[k], lo + static_cast<int>(k)) << r.list;
    }
    Reply lim = f.ask("?PL" + hex8(r.id) + hex2(r.instance));
    // A list from 0 to 7 must answer "01" + "00000000" + "00000007".
    EXPECT_EQ(lim.data, "01" + hex8(static_cast<std::uint32_t>(lo)) + hex8(static_cast<std::uint32_t>(hi))) << "row " << r.row;
    EXPECT_TRUE(f.ask(psPayload(r.id, r.instance, static_cast<std::uint32_t>(hi))).ack) << "row " << r.row;
    // One step outside either end is refused. With lo = 0 the lower probe is sent as FFFFFFFF, so
    // this also shows that the device compares signed.
    EXPECT_EQ(f.ask(psPayload(r.id, r.instance, static_cast<std::uint32_t>(hi + 1))).data, "+07") << "row " << r.row;
    EXPECT_EQ(f.ask(psPayload(r.id, r.instance, static_cast<std::uint32_t>(lo - 1))).data, "+07") << "row " << r.row;
  }
}

TEST(SimCatalogue, ClassesAndWritability) {
  SimFixture f;
  for (const auto& r : bindingTable().rows) {
    if (r.kind == 'S') continue;
    const ParDef* def = findServiceParameter(r.id);
    // Asserted, not expected, because the lines below dereference the pointer.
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
