/*
 * Reads the JSON table that ties device parameters to the labels and input controls showing them,
 * and checks it strictly while reading. parse takes the selection lists first, because rows refer
 * to them by name and store their index, then reads the rows in order and checks the rules that
 * span several rows. The first fault ends the reading with a message saying where it is, and no
 * partial table is returned. builtIn loads the embedded table once and ends the program if it is
 * faulty; the label lookups work on the finished table.
 */
#include "params/binding_table.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtGlobal>

#include <cmath>
#include <limits>

namespace vkc {
namespace {

// The leading ":/" makes this a Qt resource path, so the table is read from resources and not from
// the disk.
constexpr auto kBuiltInPath = ":/vkc/params/binding_table.json";

// Collects the first fault of a file; parsing stops there.
class TableReader {
 public:
  explicit TableReader(QString* error) : error_(error) {}

  // Returning false lets a check report its fault and leave in one statement. The caller may pass
  // no error string, in which case only the result tells of the failure.
  bool fail(const QString& where, const QString& what) {
    if (error_) *error_ = where + QStringLiteral(": ") + what;
    return false;
  }

  bool readLists(const QJsonObject& object, std::vector<SelectionList>& lists, QHash<QString, int>& index);
  bool readRow(const QJsonValue& value, int position, const QHash<QString, int>& listIndex,
               const std::vector<SelectionList>& lists, BindingRow& row);

 private:
  QString* error_;
};

// JSON numbers arrive as doubles, so 1.5 is refused by the floor test and a missing or quoted
// value by isDouble. Both limits are inclusive, and callers choose them so that the later cast
// fits.
bool isWholeNumber(const QJsonValue& value, double min, double max) {
  if (!value.isDouble()) return false;
  const double number = value.toDouble();
  return std::floor(number) == number && number >= min && number <= max;
}

// The name index and the vector grow together, so the stored number is the list's position. On a
// fault both may be partly filled; parse then drops them.
bool TableReader::readLists(const QJsonObject& object, std::vector<SelectionList>& lists,
                            QHash<QString, int>& index) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    const QString where = QStringLiteral("list \"%1\"").arg(it.key());
    if (!it.value().isObject()) return fail(where, QStringLiteral("is not an object"));
    const QJsonObject list = it.value().toObject();
    SelectionList parsed;
    parsed.name = it.key();
    parsed.filledAtRunTime = list.value(QStringLiteral("runtime")).toBool(false);
    const QJsonValue entries = list.value(QStringLiteral("entries"));
    if (!entries.isArray()) return fail(where, QStringLiteral("has no \"entries\" array"));
    for (const QJsonValue& entry : entries.toArray()) {
      // A value that is not an array converts to an empty one and fails the size test.
      const QJsonArray pair = entry.toArray();
      if (pair.size() != 2 || !isWholeNumber(pair[0], std::numeric_limits<std::int32_t>::min(),
                                              std::numeric_limits<std::int32_t>::max()) ||
          !pair[1].isString()) {
        return fail(where, QStringLiteral("an entry is not [value, \"text\"]"));
      }
      const auto value = static_cast<std::int32_t>(pair[0].toDouble());
      // Values without holes let a position stand for a value: in a list starting at 2, value 4 is
      // entry 2. After 3 only 4 is accepted, so duplicates and descending values are refused too.
      if (!parsed.entries.empty() && value != parsed.entries.back().value + 1) {
        return fail(where, QStringLiteral("entry values must count up by one"));
      }
      parsed.entries.push_back({value, pair[1].toString()});
    }
    // The two flags must be equal: a run-time list is empty and any other list is not. readRow
    // relies on this when it takes the first entry of a fixed list.
    if (parsed.filledAtRunTime != parsed.entries.empty()) {
      return fail(where, QStringLiteral("a list filled at run time has no entries, every other list has some"));
    }
    index.insert(parsed.name, static_cast<int>(lists.size()));
    lists.push_back(std::move(parsed));
  }
  return true;
}

// The kind is settled early because the form of the ID, the input control and the numeric or
// selection fields depend on it. On a fault the row is left partly filled and must not be used.
bool TableReader::readRow(const QJsonValue& value, int position, const QHash<QString, int>& listIndex,
                          const std::vector<SelectionList>& lists, BindingRow& row) {
  const QString where = QStringLiteral("row %1").arg(position);
  if (!value.isObject()) return fail(where, QStringLiteral("is not an object"));
  const QJsonObject object = value.toObject();

  // Passing the position as both limits demands exactly that number, so a row that is missing,
  // repeated or moved shows up at once.
  if (!isWholeNumber(object.value(QStringLiteral("n")), position, position)) {
    return fail(where, QStringLiteral("\"n\" must be %1 (rows are listed in sweep order)").arg(position));
  }
  row.order = position;

  const QString kind = object.value(QStringLiteral("kind")).toString();
  if (kind == QLatin1String("N")) {
    row.kind = RowKind::Numeric;
  } else if (kind == QLatin1String("C")) {
    row.kind = RowKind::Selection;
  } else if (kind == QLatin1String("S")) {
    row.kind = RowKind::Text;
  } else {
    return fail(where, QStringLiteral("\"kind\" must be \"N\", \"C\" or \"S\""));
  }

  if (!isWholeNumber(object.value(QStringLiteral("inst")), 1, 255)) {
    return fail(where, QStringLiteral("\"inst\" must be a number from 1 to 255"));
  }
  // The range check above keeps the number within eight bits.
  row.inst = static_cast<std::uint8_t>(object.value(QStringLiteral("inst")).toInt());

  const QJsonValue id = object.value(QStringLiteral("id"));
  if (row.kind == RowKind::Text) {
    // Text rows give their ID as a plain JSON number, the other kinds as a hexadecimal string.
    if (!isWholeNumber(id, 0, 65535)) return fail(where, QStringLiteral("\"id\" must be a ZrCom ID from 0 to 65535"));
    row.parId = static_cast<std::uint32_t>(id.toInt());
  } else {
    const QString text = id.toString();
    bool ok = false;
    // Without the "0x" prefix ok stays false and the ID is refused. The length of 10 is the prefix
    // and eight digits, so "0x000003E8" is accepted as 1000 and "0x3E8" is not.
    const qulonglong parsed = text.startsWith(QLatin1String("0x")) ? text.mid(2).toULongLong(&ok, 16) : 0;
    if (!ok || text.size() != 10 || parsed > 0xFFFFFFFFULL) {
      return fail(where, QStringLiteral("\"id\" must be a service parameter ID written \"0x\" and 8 hex digits"));
    }
    row.parId = static_cast<std::uint32_t>(parsed);
  }

  row.label = object.value(QStringLiteral("label")).toString();
  // A missing label reads as an empty string and fails here too.
  if (!row.label.startsWith(QLatin1String("label"))) return fail(where, QStringLiteral("\"label\" must name a label"));

  const QString input = object.value(QStringLiteral("input")).toString();
  const QString expected = row.kind == RowKind::Selection ? QStringLiteral("cb") : QStringLiteral("tb");
  if (input == expected) {
    if (!row.label.startsWith(QLatin1String("label_"))) {
      return fail(where, QStringLiteral("a label with an input control must start with \"label_\""));
    }
    const QString prefix = row.kind == RowKind::Selection ? QStringLiteral("comboBox_") : QStringLiteral("textBox_");
    // The input's name is derived, not stored: the six characters of "label_" are replaced by the
    // prefix, so a numeric row with label_PAR_X gets textBox_PAR_X. The file therefore depends on
    // the two controls sharing the rest of their name.
    row.input = prefix + row.label.mid(6);
  } else if (!(input == QLatin1String("-") && row.kind == RowKind::Numeric)) {
    return fail(where, QStringLiteral("\"input\" must be \"%1\"%2").arg(expected,
                       row.kind == RowKind::Numeric ? QStringLiteral(" or \"-\"") : QString()));
  }

  if (row.kind == RowKind::Numeric) {
    const QJsonValue factor = object.value(QStringLiteral("factor"));
    // The type is tested first, so that a missing factor is refused as well.
    if (!factor.isDouble() || factor.toDouble() == 0.0) {
      return fail(where, QStringLiteral("\"factor\" must be a number other than 0"));
    }
    row.factor = factor.toDouble();
    if (!isWholeNumber(object.value(QStringLiteral("dec")), -1, 15)) {
      return fail(where, QStringLiteral("\"dec\" must be -1 (general format) or 0 to 15"));
    }
    row.nbDeci = object.value(QStringLiteral("dec")).toInt();
  } else if (row.kind == RowKind::Selection) {
    // The limits keep the offset within a 32-bit integer.
    if (!isWholeNumber(object.value(QStringLiteral("offset")), -1e9, 1e9)) {
      return fail(where, QStringLiteral("\"offset\" must be a whole number"));
    }
    row.offset = object.value(QStringLiteral("offset")).toInt();
    const QString list = object.value(QStringLiteral("list")).toString();
    if (!listIndex.contains(list)) return fail(where, QStringLiteral("\"list\" names no list: \"%1\"").arg(list));
    row.list = listIndex.value(list);
    const SelectionList& entries = lists[static_cast<std::size_t>(row.list)];
    // Together with the rule that entries count up by one, this makes an entry's position equal
    // its value minus the offset. A list filled at run time has no first entry to compare yet.
    if (!entries.filledAtRunTime && entries.entries.front().value != row.offset) {
      return fail(where, QStringLiteral("\"offset\" %1 differs from the first value of list \"%2\"").arg(row.offset).arg(list));
    }
  }

  // An empty caption is accepted; only a missing one, or one that is not a string, is a fault.
  if (!object.value(QStringLiteral("caption")).isString()) return fail(where, QStringLiteral("\"caption\" is missing"));
  row.caption = object.value(QStringLiteral("caption")).toString();

  const QJsonArray page = object.value(QStringLiteral("page")).toArray();
  for (const QJsonValue& name : page) row.page.append(name.toString());
  // A "page" that is not an array gives an empty list, and a name that is not a string gives an
  // empty name, so both end up here.
  if (row.page.isEmpty() || row.page.contains(QString())) {
    return fail(where, QStringLiteral("\"page\" must be a list of page names, outermost first"));
  }

  row.logName = object.value(QStringLiteral("log")).toString();
  // This agrees with the monitor history, whose handler skips rows that have an input control.
  if (!row.logName.isEmpty() && (row.kind != RowKind::Numeric || row.hasInput())) {
    return fail(where, QStringLiteral("only read-only numeric rows are logged"));
  }
  // The default applies only when "initial" is missing or not a string; an explicit empty text is
  // kept.
  row.initialText = object.value(QStringLiteral("initial"))
                        .toString(row.hasInput() ? QStringLiteral("?") : QStringLiteral("NA"));

  const QString block = object.value(QStringLiteral("block")).toString();
  if (block == QLatin1String("calibration")) {
    row.block = RowBlock::Calibration;
  } else if (block == QLatin1String("hardware")) {
    row.block = RowBlock::Hardware;
  } else if (block == QLatin1String("address")) {
    row.block = RowBlock::DeviceAddress;
  } else if (!block.isEmpty()) {
    // An absent or empty block is allowed and leaves the row's default in place.
    return fail(where, QStringLiteral("\"block\" must be \"calibration\", \"hardware\" or \"address\""));
  }
  return true;
}

}  // namespace

const BindingTable& BindingTable::builtIn() {
  // A function-local static is initialised once, on first use, even when several threads call at
  // the same time. qFatal does not return, so the table exists when it is moved out.
  static const BindingTable table = [] {
    QString error;
    std::optional<BindingTable> loaded = load(QString::fromLatin1(kBuiltInPath), &error);
    if (!loaded) qFatal("built-in binding table: %s", qPrintable(error));
    return std::move(*loaded);
  }();
  return table;
}

std::optional<BindingTable> BindingTable::load(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return std::nullopt;
  }
  std::optional<BindingTable> table = parse(file.readAll(), error);
  // The path goes in front of the place that parse reported, giving "path: row 3: ..." for a fault
  // in the third row.
  if (!table && error) *error = path + QStringLiteral(": ") + *error;
  return table;
}

std::optional<BindingTable> BindingTable::parse(const QByteArray& json, QString* error) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
  TableReader reader(error);
  if (parseError.error != QJsonParseError::NoError) {
    const int line = static_cast<int>(json.left(parseError.offset).count('\n')) + 1;
    reader.fail(QStringLiteral("line %1").arg(line), parseError.errorString());
    return std::nullopt;
  }
  const QJsonObject root = document.object();
  // If the document's root is not an object, object() is empty and both lookups fail this test.
  if (!root.value(QStringLiteral("lists")).isObject() || !root.value(QStringLiteral("rows")).isArray()) {
    reader.fail(QStringLiteral("table"), QStringLiteral("needs a \"lists\" object and a \"rows\" array"));
    return std::nullopt;
  }

  BindingTable table;
  QHash<QString, int> listIndex;
  if (!reader.readLists(root.value(QStringLiteral("lists")).toObject(), table.lists_, listIndex)) return std::nullopt;

  QSet<QString> labels;
  const QJsonArray rows = root.value(QStringLiteral("rows")).toArray();
  for (int i = 0; i < rows.size(); ++i) {
    BindingRow row;
    if (!reader.readRow(rows[i], i + 1, listIndex, table.lists_, row)) return std::nullopt;
    const QString where = QStringLiteral("row %1").arg(row.order);
    // Labels are unique, so findByLabel can stop at its first match.
    if (labels.contains(row.label)) {
      reader.fail(where, QStringLiteral("label %1 is bound twice").arg(row.label));
      return std::nullopt;
    }
    // Comparing with the previous row is enough: once a text row has been stored, any other kind
    // after it is refused.
    if (!table.rows_.empty() && table.rows_.back().kind == RowKind::Text && row.kind != RowKind::Text) {
      reader.fail(where, QStringLiteral("text rows must come last, after every numeric and selection row"));
      return std::nullopt;
    }
    labels.insert(row.label);
    // The row is moved from here, so its label has to be recorded before this line.
    table.rows_.push_back(std::move(row));
  }
  return table;
}

// Searches from the front and returns null for an unknown label. The pointer refers to a row
// inside the table and is valid only as long as the table is.
const BindingRow* BindingTable::findByLabel(const QString& label) const {
  for (const BindingRow& row : rows_) {
    if (row.label == label) return &row;
  }
  return nullptr;
}

// An unknown label gives an empty caption instead of a fault. The first call may load the built-in
// table.
QString builtInRowCaption(const QString& label) {
  const BindingRow* row = BindingTable::builtIn().findByLabel(label);
  return row ? row->caption : QString();
}

}  // namespace vkc
