#include "remote/parameter_commands.h"

#include <QHash>

#include <memory>

#include "controls/control.h"
#include "feature/feature_context.h"
#include "params/remote_entries.h"
#include "remote/remote_names.h"

namespace vkc {
namespace {

const QString kNotSupported = QStringLiteral("Error Parameter not supported");

}  // namespace

void addParameterCommands(FeatureContext& context, const RemoteNameTables& names) {
  // Every control is looked up now, so a name whose control the window lacks stops the start-up.
  auto controls = std::make_shared<QHash<QString, Control*>>();
  for (const SettableName& entry : names.settable()) {
    if (entry.kind != SettableKind::Trigger) controls->insert(entry.control, &context.control(entry.control));
  }
  for (const ReadableName& entry : names.readable()) controls->insert(entry.label, &context.control(entry.label));

  ParameterEngine* params = &context.params;
  RequestGate* gate = &context.requestGate;
  const RemoteCommands* numbers = &context.remoteCommands;
  context.remoteCommands.add(QStringLiteral("Set Parameter"), RemoteNeed::cycle(), [&names, controls, params, gate, numbers](const QStringList& fields) {
    const QString& name = remoteField(fields, 1);
    QString value = remoteField(fields, 2);
    value.replace(QStringLiteral("$3E"), QStringLiteral(">"));
    const SettableName* entry = names.findSettable(name);
    if (!entry) return kNotSupported;
    switch (entry->kind) {
      case SettableKind::TextBox: {
        // A number the window would misread is not typed at all.
        const std::optional<QString> typed = numbers->typedNumber(value);
        if (!typed) return QStringLiteral("Error value out of Range");
        return SeSoTCP_SetTextBox(*params, *controls->value(entry->control), *typed);
      }
      case SettableKind::ComboBox: return SeSoTCP_SetComboBox(*params, *controls->value(entry->control), value);
      case SettableKind::Trigger: break;
    }
    // A trigger acts on the controller: without a connection it is refused, as a failed request.
    if (!gate->raise(entry->flag)) return kOkIfNoComError;
    return kOkIfCarriedOut;
  });
  context.remoteCommands.add(QStringLiteral("Get Parameter"), RemoteNeed::toolOnly(), [&names, controls, numbers](const QStringList& fields) {
    const ReadableName* entry = names.findReadable(remoteField(fields, 1));
    return entry ? numbers->replyNumber(SeSoTCP_ReadLabel(*controls->value(entry->label))) : kNotSupported;
  });
}

}  // namespace vkc
