/*
 * Registers three remote commands that list, read and enter settings by the label key of their
 * binding row. Registration resolves each row to its controls once, and the command handlers share
 * that lookup for as long as they stay registered. A read takes what the label control holds,
 * while a write goes through the row's input control by the row's kind. Failures come back either
 * as a thrown RemoteCommandFailure or as an error text returned as the reply.
 */
#include "remote/setting_commands.h"

#include <QHash>

#include <memory>

#include "controls/control.h"
#include "feature/feature_context.h"
#include "params/binding_table.h"
#include "params/remote_entries.h"

namespace vkc {
namespace {

struct BoundSetting {
  const BindingRow* row;
  Control* label;
  Control* input;  // nullptr for a value the controller only reports
};

using Settings = QHash<QString, BoundSetting>;

// The returned reference points into the hash, so the hash must not change while a handler uses
// it.
const BoundSetting& settingOf(const Settings& settings, const QStringList& fields) {
  const QString& key = remoteField(fields, 1);
  const auto found = settings.constFind(key);
  if (found == settings.constEnd()) {
    throw RemoteCommandFailure(QStringLiteral("no setting has the key \"%1\" (List Settings names them)")
                                   .arg(key));
  }
  return found.value();
}

// The entry of a selection list by its text, or by the controller's number for it.
QString chooseEntry(ParameterEngine& params, const BoundSetting& setting, const QString& value) {
  Control& combo = *setting.input;
  // Text is tried first, so an entry whose own text is a number wins over the same number read as
  // a controller value.
  if (combo.items().indexOf(value) < 0) {
    bool whole = false;
    const int number = value.toInt(&whole);
    // Widened to 64 bits so that an extreme number cannot overflow here. With offset 5, the value
    // "5" gives entry 1 and "7" gives entry 3.
    const qint64 entry = static_cast<qint64>(number) - setting.row->offset + 1;
    // Entry 0 is the empty "no change" entry, never a value.
    if (!whole || entry < 1 || entry >= combo.items().size()) return QStringLiteral("Error value not available");
    return SeSoTCP_SetComboBox(params, combo, combo.items().at(static_cast<qsizetype>(entry)));
  }
  return SeSoTCP_SetComboBox(params, combo, value);
}

}  // namespace

void addSettingCommands(FeatureContext& context, const BindingTable& table) {
  auto settings = std::make_shared<Settings>();
  auto keys = std::make_shared<QStringList>();
  for (const BindingRow& row : table.rows()) {
    Control* input = row.hasInput() ? &context.control(row.input) : nullptr;
    // Keeps the row's address, so the table's rows must outlive the commands.
    settings->insert(row.label, BoundSetting{&row, &context.control(row.label), input});
    keys->append(row.label);
  }
  ParameterEngine* params = &context.params;
  const RemoteCommands* numbers = &context.remoteCommands;

  context.remoteCommands.add(QStringLiteral("List Settings"), RemoteNeed::toolOnly(),
                             [keys](const QStringList&) { return keys->join(QLatin1Char('|')); });
  context.remoteCommands.add(QStringLiteral("Get Setting"), RemoteNeed::toolOnly(), [settings, numbers](const QStringList& fields) {
    const BoundSetting& setting = settingOf(*settings, fields);
    // A number as read, in full (the label rounds it to its decimals); a selection or a text as
    // the label shows it.
    if (setting.row->kind != RowKind::Numeric) return remoteReplyField(setting.label->text());
    return numbers->replyNumber(SeSoTCP_ReadLabel(*setting.label));
  });
  context.remoteCommands.add(QStringLiteral("Set Setting"), RemoteNeed::cycle(), [settings, numbers, params](const QStringList& fields) {
    const BoundSetting& setting = settingOf(*settings, fields);
    QString value = remoteField(fields, 2);
    // A request starts after the last ">" of its line, so a value can carry that character only as
    // "$3E".
    value.replace(QStringLiteral("$3E"), QStringLiteral(">"));
    // Must come before the switch, where every case dereferences the input.
    if (!setting.input) {
      throw RemoteCommandFailure(QStringLiteral("\"%1\" is a value the controller reports; it has no input")
                                     .arg(setting.row->label));
    }
    switch (setting.row->kind) {
      case RowKind::Numeric: {
        const std::optional<QString> typed = numbers->typedNumber(value);
        if (!typed) return QStringLiteral("Error value out of Range");
        return SeSoTCP_SetTextBox(*params, *setting.input, *typed);
      }
      case RowKind::Text: return SeSoTCP_SetTextBox(*params, *setting.input, value);
      case RowKind::Selection: return chooseEntry(*params, setting, value);
    }
    return QStringLiteral("Error value not available");
  });
}

}  // namespace vkc
