/*
 * Turns the JSON text of converters, variants and device rules into an ExpertDefaultsTable, and
 * looks up in it which variant a controller has. ExpertTableReader checks the column order first,
 * then fills the variants, then the rules. That order matters because a rule may only name a
 * variant whose configurations are already loaded. The first fault stops the reading, and parse
 * then drops the half-filled table, so callers get a complete table or none. builtIn does this
 * once for the compiled-in file; detect then walks the rules in file order.
 */
#include "params/expert_defaults_table.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vkc {
namespace {

// The ":/" prefix makes QFile read from the Qt resources linked into the program, so no file on
// disk is needed.
constexpr auto kBuiltInPath = ":/vkc/params/expert_defaults.json";
// Selection values index short lists; a larger one is a typing error in the file.
constexpr std::int32_t kMaxSelectionValue = 255;

// The fields of a configuration row, in the order the data file must list them.
const QStringList kColumns = {QStringLiteral("name"),        QStringLiteral("PgaGain"),
                              QStringLiteral("PgaBypass"),   QStringLiteral("CurrentSource"),
                              QStringLiteral("CurrentOut2"), QStringLiteral("Rv"),
                              QStringLiteral("Rp"),          QStringLiteral("MeasType"),
                              QStringLiteral("SensorType")};

// Compares exactly, including case and blanks. AdcVariant::None has no name here, so a file can
// neither fill its slot nor name it in a rule, and its lists stay empty.
std::optional<AdcVariant> variantNamed(const QString& name) {
  if (name == QLatin1String("ADS1247 3V")) return AdcVariant::ADS1247A3V;
  if (name == QLatin1String("ADS1247 5V")) return AdcVariant::ADS1247A5V;
  if (name == QLatin1String("ADS1220")) return AdcVariant::ADS1220;
  return std::nullopt;
}

// Accepts a JSON number only, so the text "3" is refused, and so is 3.5, because its floor 3
// differs from it. A value written as 3.0 passes as 3.
std::optional<std::int32_t> wholeNumber(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  // The range must be checked before the cast, since converting a double outside the 32-bit range
  // to an integer is undefined in C++.
  if (std::floor(number) != number || number < std::numeric_limits<std::int32_t>::min() ||
      number > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(number);
}

}  // namespace

// Reads the file; the first fault ends the reading with a message naming where it is.
class ExpertTableReader {
 public:
  explicit ExpertTableReader(QString* error) : error_(error) {}

  // Returns false so that a caller can report and leave in one statement. A null error pointer is
  // allowed and drops the text.
  bool fail(const QString& where, const QString& what) {
    if (error_) *error_ = where + QStringLiteral(": ") + what;
    return false;
  }

  bool read(const QJsonObject& root, ExpertDefaultsTable& table) {
    QStringList columns;
    for (const QJsonValue& column : root.value(QStringLiteral("columns")).toArray()) columns.append(column.toString());
    // Rows are plain arrays read by position, so a file with its columns swapped would load wrong
    // values unnoticed. A missing "columns" entry gives an empty list and fails here too.
    if (columns != kColumns) {
      return fail(QStringLiteral("columns"), QStringLiteral("must be ") + kColumns.join(QStringLiteral(", ")));
    }
    const QJsonObject converters = root.value(QStringLiteral("converters")).toObject();
    const QJsonObject variants = root.value(QStringLiteral("variants")).toObject();
    // QJsonObject iterates its keys in sorted order, so with several faulty variants the one
    // reported is the first by name, not by place in the file.
    for (auto it = variants.begin(); it != variants.end(); ++it) {
      if (!readVariant(it.key(), it.value(), converters, table)) return false;
    }
    const QJsonValue rules = root.value(QStringLiteral("deviceTypes"));
    if (!rules.isArray()) return fail(QStringLiteral("deviceTypes"), QStringLiteral("is not a list"));
    for (qsizetype i = 0; i < rules.toArray().size(); ++i) {
      if (!readRule(i, rules.toArray().at(i), table)) return false;
    }
    return true;
  }

 private:
  // The order of the texts is kept because an entry's position is the device value it stands for.
  // An empty list is refused.
  bool readList(const QString& where, const QJsonValue& value, QStringList& out) {
    if (!value.isArray() || value.toArray().isEmpty()) return fail(where, QStringLiteral("is not a list of texts"));
    for (const QJsonValue& entry : value.toArray()) {
      if (!entry.isString()) return fail(where, QStringLiteral("is not a list of texts"));
      out.append(entry.toString());
    }
    return true;
  }

  bool readVariant(const QString& name, const QJsonValue& value, const QJsonObject& converters,
                   ExpertDefaultsTable& table) {
    const QString where = QStringLiteral("variant \"%1\"").arg(name);
    const auto variant = variantNamed(name);
    if (!variant) return fail(where, QStringLiteral("is not a variant the tool knows"));
    // The enum value is the index into the array of four, so a new AdcVariant also needs a larger
    // array and a name in variantNamed.
    ExpertDefaultsTable::Variant& out = table.variants_[static_cast<std::size_t>(*variant)];
    const QString converter = value.toObject().value(QStringLiteral("converter")).toString();
    // A value of the wrong JSON kind turns into an empty object or text here, so the check below
    // catches it together with a missing or unknown converter. Two variants may name the same
    // converter; each then gets its own copy of the lists.
    const QJsonObject lists = converters.value(converter).toObject();
    if (converter.isEmpty() || lists.isEmpty()) return fail(where, QStringLiteral("names no converter"));
    const QString listsWhere = QStringLiteral("converter \"%1\"").arg(converter);
    // The lists have to be filled before the configurations, because readConfiguration checks its
    // selections against their sizes.
    if (!readList(listsWhere + QStringLiteral(" currentSource"), lists.value(QStringLiteral("currentSource")),
                  out.currentSources) ||
        !readList(listsWhere + QStringLiteral(" currentOut2"), lists.value(QStringLiteral("currentOut2")),
                  out.currentOutputs2)) {
      return false;
    }
    const QJsonValue rows = value.toObject().value(QStringLiteral("configurations"));
    if (!rows.isArray()) return fail(where, QStringLiteral("has no configurations list"));
    for (const QJsonValue& row : rows.toArray()) {
      if (!readConfiguration(where, row.toArray(), out)) return false;
    }
    return true;
  }

  bool readConfiguration(const QString& where, const QJsonArray& row, ExpertDefaultsTable::Variant& out) {
    std::array<std::int32_t, 8> numbers{};
    // The row must hold the name and eight numbers, nine entries in total. This size check also
    // keeps the index i - 1 below within the eight places of the array.
    bool ok = row.size() == kColumns.size() && row.at(0).isString() && !row.at(0).toString().isEmpty();
    for (qsizetype i = 1; ok && i < row.size(); ++i) {
      const auto number = wholeNumber(row.at(i));
      ok = number.has_value();
      // The name takes entry 0, so the numbers move down by one: PgaGain, entry 1 of the row,
      // lands in numbers[0], and SensorType, entry 8, in numbers[7].
      if (ok) numbers[static_cast<std::size_t>(i - 1)] = *number;
    }
    if (!ok) return fail(where, QStringLiteral("a configuration is not [\"name\", eight whole numbers]"));
    // The names are bound by position, so their order must stay that of kColumns after "name", and
    // that of the fields of sExpTempDefaults filled further down.
    const auto [gain, bypass, source, out2, rv, rp, measType, sensorType] = numbers;
    const QString name = row.at(0).toString();
    for (const std::int32_t selection : {gain, bypass, measType, sensorType}) {
      if (selection < 0 || selection > kMaxSelectionValue) {
        return fail(where, QStringLiteral("\"%1\" selects no list entry").arg(name));
      }
    }
    // These two are checked against the converter's own lists: with three current sources, 0 to 2
    // pass and 3 is refused. Testing for negative values first keeps a negative number from
    // reaching the later use as a position.
    if (source < 0 || source >= out.currentSources.size() || out2 < 0 || out2 >= out.currentOutputs2.size()) {
      return fail(where, QStringLiteral("\"%1\" selects a current source its converter does not have").arg(name));
    }
    out.configurations.push_back({name, {gain, bypass, source, out2, rv, rp, measType, sensorType}});
    return true;
  }

  bool readRule(qsizetype index, const QJsonValue& value, ExpertDefaultsTable& table) {
    const QString where = QStringLiteral("deviceTypes[%1]").arg(index);
    const QJsonObject object = value.toObject();
    ExpertDefaultsTable::Rule rule;
    for (const QJsonValue& type : object.value(QStringLiteral("types")).toArray()) {
      const auto number = wholeNumber(type);
      if (!number) return fail(where, QStringLiteral("a type is not a whole number"));
      rule.types.push_back(*number);
    }
    // A missing "types" entry reads as an empty array and ends here; such a rule could never match
    // a device.
    if (rule.types.empty()) return fail(where, QStringLiteral("has no types"));
    const auto variant = variantNamed(object.value(QStringLiteral("variant")).toString());
    // A variant that the file leaves out, or gives no configurations, has an empty list here, so a
    // rule cannot lead to hardware with nothing to offer.
    if (!variant || table.configurations(*variant).empty()) {
      return fail(where, QStringLiteral("names no variant of the file"));
    }
    rule.result.variant = *variant;
    rule.result.sinkSupply3V = object.value(QStringLiteral("sinkSupply3V")).toBool(false);
    // Each pair ties a key to the member it fills. A missing key leaves that side of the range
    // open, while a key that is present but null or not whole is a fault.
    for (const auto& [key, bound] : {std::pair{"fromHardwareVersion", &rule.fromHardwareVersion},
                                     std::pair{"belowHardwareVersion", &rule.belowHardwareVersion}}) {
      const QJsonValue limit = object.value(QLatin1String(key));
      if (limit.isUndefined()) continue;
      *bound = wholeNumber(limit);
      if (!*bound) return fail(where, QStringLiteral("%1 is not a whole number").arg(QLatin1String(key)));
    }
    table.rules_.push_back(std::move(rule));
    return true;
  }

  QString* error_;
};

const ExpertDefaultsTable& ExpertDefaultsTable::builtIn() {
  // The static local is built at the first call and lives until the program ends, so references to
  // it, such as the one ExpertDefaults keeps, stay valid.
  static const ExpertDefaultsTable table = [] {
    QFile file(QString::fromLatin1(kBuiltInPath));
    QString error = file.errorString();
    std::optional<ExpertDefaultsTable> loaded;
    if (file.open(QIODevice::ReadOnly)) loaded = parse(file.readAll(), &error);
    // qFatal ends the program, so the dereference in the return is reached only with a loaded
    // table.
    if (!loaded) qFatal("built-in expert defaults: %s", qPrintable(error));
    return std::move(*loaded);
  }();
  return table;
}

std::optional<ExpertDefaultsTable> ExpertDefaultsTable::parse(const QByteArray& json, QString* error) {
  QJsonParseError syntax;
  const QJsonDocument document = QJsonDocument::fromJson(json, &syntax);
  // A syntax error yields a null document, so this one test covers broken JSON as well as valid
  // JSON whose top level is an array.
  if (!document.isObject()) {
    if (error) *error = QStringLiteral("not a JSON object: ") + syntax.errorString();
    return std::nullopt;
  }
  ExpertDefaultsTable table;
  if (!ExpertTableReader(error).read(document.object(), table)) return std::nullopt;
  return table;
}

HardwareVariant ExpertDefaultsTable::detect(std::int32_t deviceType, std::int32_t hardwareVersion) const {
  // The first matching rule wins, so a narrow rule has to stand before a wider one for the same
  // type.
  for (const Rule& rule : rules_) {
    if (std::find(rule.types.begin(), rule.types.end(), deviceType) == rule.types.end()) continue;
    if (rule.fromHardwareVersion && hardwareVersion < *rule.fromHardwareVersion) continue;
    // The lower bound is included and the upper one is not: with from 200 and below 299, versions
    // 200 and 298 match and 299 goes on to the next rule. Adjoining ranges can therefore share a
    // number.
    if (rule.belowHardwareVersion && hardwareVersion >= *rule.belowHardwareVersion) continue;
    return rule.result;
  }
  // An unknown device gives AdcVariant::None with the 3 V flag off, which is a normal result and
  // not an error.
  return {};
}

}  // namespace vkc
