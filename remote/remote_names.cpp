#include "remote/remote_names.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <utility>

namespace vkc {
namespace {

using Flag = bool RequestFlags::*;

// Links the trigger names in the JSON to members of RequestFlags. A new trigger needs a row here
// as well, or parsing refuses the table.
const std::pair<const char*, Flag> kTriggerFlags[] = {
    {"gbButton_AdsSelfTest1_Start", &RequestFlags::gbButton_AdsSelfTest1_Start},
    {"gbButton_AdsSelfTest2_Start", &RequestFlags::gbButton_AdsSelfTest2_Start},
    {"gbButton_SinkFilterReset_Start", &RequestFlags::gbButton_SinkFilterReset_Start},
};

[[noreturn]] void invalid(const QString& what) { throw RemoteNameTables::Invalid(what.toStdString()); }

// A missing key and a value of another type are both refused; an empty array passes and gives an
// empty table.
QJsonArray section(const QJsonObject& root, const char* name) {
  const QJsonValue value = root.value(QLatin1String(name));
  if (!value.isArray()) invalid(QStringLiteral("the table \"%1\" is missing").arg(QLatin1String(name)));
  return value.toArray();
}

QString text(const QJsonObject& row, const char* key, qsizetype index) {
  // toString() gives an empty string for a missing key and for a value that is not a string, so a
  // number such as 5 is refused too.
  const QString value = row.value(QLatin1String(key)).toString();
  if (value.isEmpty()) invalid(QStringLiteral("row %1 has no \"%2\"").arg(index).arg(QLatin1String(key)));
  return value;
}

void checkUnique(QSet<QString>& seen, const QString& name) {
  if (seen.contains(name)) invalid(QStringLiteral("the name \"%1\" occurs twice").arg(name));
  seen.insert(name);
}

// Turns one JSON row into an entry. `index` counts from 0 and serves only the error messages.
SettableName settableRow(const QJsonObject& row, qsizetype index) {
  SettableName entry{text(row, "name", index), text(row, "control", index)};
  const QString kind = text(row, "kind", index);
  if (kind == QLatin1String("text box")) {
    entry.kind = SettableKind::TextBox;
  } else if (kind == QLatin1String("combo box")) {
    entry.kind = SettableKind::ComboBox;
  } else if (kind == QLatin1String("trigger")) {
    entry.kind = SettableKind::Trigger;
    for (const auto& [flagName, flag] : kTriggerFlags) {
      if (entry.control == QLatin1String(flagName)) entry.flag = flag;
    }
    // The flag is still null when no name in kTriggerFlags matched. Refusing the row here lets the
    // command handler use the flag without a test.
    if (!entry.flag) invalid(QStringLiteral("row %1 names the unknown trigger \"%2\"").arg(index).arg(entry.control));
  } else {
    invalid(QStringLiteral("row %1 has the unknown kind \"%2\"").arg(index).arg(kind));
  }
  return entry;
}

}  // namespace

RemoteNameTables RemoteNameTables::parse(const QByteArray& json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  // Text that is not valid JSON gives a null document, so this one test covers both a syntax error
  // and a document of another type.
  if (!document.isObject()) invalid(QStringLiteral("not a JSON object: %1").arg(error.errorString()));
  const QJsonObject root = document.object();
  RemoteNameTables tables;
  QSet<QString> seen;
  const QJsonArray settable = section(root, "settable");
  for (qsizetype i = 0; i < settable.size(); ++i) {
    // An element that is not an object becomes an empty one, which then fails in text() for its
    // missing name.
    tables.settable_.push_back(settableRow(settable[i].toObject(), i));
    checkUnique(seen, tables.settable_.back().name);
  }
  // Names must be unique within a table only; the same name may be both settable and readable.
  seen.clear();
  const QJsonArray readable = section(root, "readable");
  for (qsizetype i = 0; i < readable.size(); ++i) {
    const QJsonObject row = readable[i].toObject();
    tables.readable_.push_back({text(row, "name", i), text(row, "label", i)});
    checkUnique(seen, tables.readable_.back().name);
  }
  return tables;
}

const RemoteNameTables& RemoteNameTables::builtIn() {
  // Initialised at the first call, and by one thread only if several arrive together. If parsing
  // throws, nothing is kept and the next call tries again.
  static const RemoteNameTables tables = [] {
    QFile file(QStringLiteral(":/vkc/remote/remote_names.json"));
    if (!file.open(QIODevice::ReadOnly)) invalid(QStringLiteral("the built-in name tables are missing"));
    return parse(file.readAll());
  }();
  return tables;
}

QHash<QString, QStringList> RemoteNameTables::namesByControl() const {
  QHash<QString, QStringList> names;
  for (const SettableName& entry : settable_)
    if (entry.kind != SettableKind::Trigger) names[entry.control] << entry.name;
  for (const ReadableName& entry : readable_) names[entry.label] << entry.name;
  return names;
}

// The pointer leads into the vector, so it is valid only as long as these tables exist unchanged.
// An unknown name gives null, which callers must test; upper and lower case differ.
const SettableName* RemoteNameTables::findSettable(const QString& name) const {
  for (const SettableName& entry : settable_) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

const ReadableName* RemoteNameTables::findReadable(const QString& name) const {
  for (const ReadableName& entry : readable_) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace vkc
