// The data file of the hardware-dependent measurement defaults: which variant each controller
// gets, and a broken file named by its first fault instead of half-loaded.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

#include "params/expert_defaults_table.h"

namespace vkc {
namespace {

// Each row connects a device type and a hardware version with the variant and sink supply that
// detect() must return. Type 4415 is tried on both sides of its bound: 299 gives ADS1247A5V, 300
// gives ADS1220 with the 3 V sink supply. Types 4464, 0 and -4415 match no rule and end as
// AdcVariant::None.
TEST(ExpertDefaultsTableTest, DeviceTypeAndHardwareVersionGiveTheVariant) {
  const struct {
    int deviceType;
    int hardwareVersion;
    AdcVariant variant;
    bool sinkSupply3V;
  } cases[] = {
      {4410, 0, AdcVariant::ADS1247A3V, false},   {4411, 500, AdcVariant::ADS1247A3V, false},
      {4422, 100, AdcVariant::ADS1247A3V, false}, {4423, 100, AdcVariant::ADS1247A3V, false},
      {4415, 299, AdcVariant::ADS1247A5V, false}, {4415, 300, AdcVariant::ADS1220, true},
      {4415, 0, AdcVariant::ADS1247A5V, false},   {4412, 0, AdcVariant::ADS1220, false},
      {4461, 100, AdcVariant::ADS1220, true},     {4462, 100, AdcVariant::ADS1220, true},
      {4463, 100, AdcVariant::ADS1220, true},     {4466, 100, AdcVariant::ADS1220, true},
      {4467, 100, AdcVariant::ADS1220, true},     {4464, 300, AdcVariant::None, false},
      {0, 0, AdcVariant::None, false},            {-4415, 300, AdcVariant::None, false},
  };
  const ExpertDefaultsTable& table = ExpertDefaultsTable::builtIn();
  for (const auto& c : cases) {
    // The checks in the loop share the same source lines, so the trace is what tells which row
    // failed.
    SCOPED_TRACE(::testing::Message() << c.deviceType << " hardware " << c.hardwareVersion);
    const HardwareVariant found = table.detect(c.deviceType, c.hardwareVersion);
    EXPECT_EQ(found.variant, c.variant);
    EXPECT_EQ(found.sinkSupply3V, c.sinkSupply3V);
  }
  // None is a valid argument for both lookups and yields empty lists, so a caller with unknown
  // hardware needs no separate branch.
  EXPECT_TRUE(table.configurations(AdcVariant::None).empty());
  EXPECT_TRUE(table.currentSources(AdcVariant::None).isEmpty());
  // front() here and [5] below depend on the order of the configurations in the data file. The
  // name is compared before the values, so a reordered file shows up as a wrong name first.
  const ExpertConfiguration& pt100 = table.configurations(AdcVariant::ADS1247A3V).front();
  EXPECT_EQ(pt100.name, QStringLiteral("PT100"));
  EXPECT_EQ(pt100.record.PgaGain, 3);
  EXPECT_EQ(pt100.record.CurrentSource, 6);
  EXPECT_EQ(pt100.record.Rv, 1500);
  EXPECT_EQ(pt100.record.SensorType, 1);
  const ExpertConfiguration& ntc1m = table.configurations(AdcVariant::ADS1220)[5];
  EXPECT_EQ(ntc1m.name, QStringLiteral("NTC1M"));
  EXPECT_EQ(ntc1m.record.Rp, 39000);
}

// Reads the resource anew on each call, so the edit of one case cannot reach the next. EXPECT is
// used because ASSERT cannot stand in a function that returns a value; a failed open is reported
// and gives an empty object.
QJsonObject shippedFile() {
  QFile file(QStringLiteral(":/vkc/params/expert_defaults.json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QJsonDocument::fromJson(file.readAll()).object();
}

// The value reference points into root, so what the callback assigns through it lands in the
// object that is returned.
QJsonObject edited(const QString& key, const std::function<void(QJsonValueRef)>& edit) {
  QJsonObject root = shippedFile();
  edit(root[key]);
  return root;
}

// Replaces one value inside nested objects and arrays, named by its path.
void setAt(QJsonValueRef at, const QStringList& path, const QJsonValue& value) {
  // An exhausted path means that this reference is the target itself, which ends the recursion.
  if (path.isEmpty()) {
    at = value;
    return;
  }
  if (at.isArray()) {
    // toArray() returns a copy, so the changed copy has to be assigned back on every level. For
    // the path {"1", "variant"} the object is stored into the array first and the array into the
    // root after it; without the assignment the edit would be lost.
    QJsonArray array = at.toArray();
    setAt(array[path.first().toInt()], path.mid(1), value);
    at = array;
  } else {
    QJsonObject object = at.toObject();
    // A key the object lacks is created here, which is how the unknown variant "ADS1248" gets into
    // the file.
    setAt(object[path.first()], path.mid(1), value);
    at = object;
  }
}

TEST(ExpertDefaultsTableTest, ABrokenFileNamesItsFirstFault) {
  // Holds eight values, while the negative selection case below edits column 8, the ninth, so this
  // row is too short.
  const QJsonArray shortRow = {"PT100", 3, 0, 6, 0, 1500, 0, 0};
  const struct {
    const char* what;
    QByteArray json;
    const char* error;
  } cases[] = {
      {"not JSON", "{\"variants\": ", "not a JSON object"},
      {"columns swapped",
       QJsonDocument(edited("columns", [](QJsonValueRef v) { setAt(v, {"5"}, QStringLiteral("Rp")); })).toJson(),
       "columns: must be name, PgaGain"},
      {"unknown variant",
       QJsonDocument(edited("variants", [](QJsonValueRef v) { setAt(v, {"ADS1248"}, QJsonObject{}); })).toJson(),
       "variant \"ADS1248\": is not a variant the tool knows"},
      {"short configuration",
       QJsonDocument(edited("variants",
                            [&](QJsonValueRef v) { setAt(v, {"ADS1220", "configurations", "0"}, shortRow); }))
           .toJson(),
       "variant \"ADS1220\": a configuration is not"},
      {"current source beyond the list",
       QJsonDocument(edited("variants",
                            [](QJsonValueRef v) { setAt(v, {"ADS1247 5V", "configurations", "1", "3"}, 8); }))
           .toJson(),
       "\"PT1000\" selects a current source"},
      {"negative selection",
       QJsonDocument(edited("variants",
                            [](QJsonValueRef v) { setAt(v, {"ADS1247 3V", "configurations", "2", "8"}, -1); }))
           .toJson(),
       "\"NTC18K\" selects no list entry"},
      {"converter list missing",
       QJsonDocument(edited("converters", [](QJsonValueRef v) { setAt(v, {"ADS1220", "currentOut2"}, 5); }))
           .toJson(),
       "converter \"ADS1220\" currentOut2: is not a list of texts"},
      {"rule with an unknown variant",
       QJsonDocument(edited("deviceTypes", [](QJsonValueRef v) { setAt(v, {"3", "variant"}, "ADS1220 3V"); }))
           .toJson(),
       "deviceTypes[3]: names no variant"},
      {"hardware bound not a number",
       QJsonDocument(edited("deviceTypes",
                            [](QJsonValueRef v) { setAt(v, {"1", "fromHardwareVersion"}, "3.00"); }))
           .toJson(),
       "deviceTypes[1]: fromHardwareVersion is not a whole number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QString error;
    EXPECT_FALSE(ExpertDefaultsTable::parse(c.json, &error).has_value());
    // Only a part of the message is compared. Indexes in it count from zero like the edit paths:
    // the edit at "3" is reported as deviceTypes[3].
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
  }
  // The counter-check: the unedited file survives the same round trip through QJsonDocument, so
  // the failures above come from the edits and not from the helpers.
  QString error;
  EXPECT_TRUE(ExpertDefaultsTable::parse(QJsonDocument(shippedFile()).toJson(), &error).has_value())
      << error.toStdString();
}

}  // namespace
}  // namespace vkc
