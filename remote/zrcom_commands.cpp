#include "remote/zrcom_commands.h"

#include <bit>
#include <limits>
#include <string>

#include "errors/error_catalogue.h"
#include "feature/feature_context.h"
#include "params/parameter_engine.h"

namespace vkc {
namespace {

constexpr std::size_t kMetaDataLength = 38;

// Decimal digits only, from `minimum` to `maximum`. The request carries 16 bits of the parameter
// and 8 of the instance: a larger number is refused, never cut to them and taken for another.
std::uint32_t decimalField(const QStringList& fields, int number, const char* what, std::uint32_t minimum,
                           std::uint32_t maximum) {
  const QString& text = remoteField(fields, number);
  bool ok = !text.isEmpty() && text.size() <= 10;
  for (const QChar c : text) ok = ok && c >= u'0' && c <= u'9';
  const qulonglong value = ok ? text.toULongLong(&ok) : 0;
  if (!ok || value < minimum || value > maximum) {
    throw RemoteCommandFailure(QStringLiteral("field %1 \"%2\" is not %3, a decimal number from %4 to %5")
                                   .arg(number)
                                   .arg(text, QLatin1String(what))
                                   .arg(minimum)
                                   .arg(maximum));
  }
  return static_cast<std::uint32_t>(value);
}

std::uint16_t zrIdField(const QStringList& fields) {
  return static_cast<std::uint16_t>(
      decimalField(fields, 1, "a ZrCom parameter ID", 0, std::numeric_limits<std::uint16_t>::max()));
}

// An instance counts from 1: the controller has no instance 0.
std::uint8_t instanceField(const QStringList& fields) {
  return static_cast<std::uint8_t>(decimalField(fields, 2, "an instance", 1, std::numeric_limits<std::uint8_t>::max()));
}

// The sub-reply of a request the controller refused, or the placeholder for a lost connection.
QString notDone(const ParameterAccess::ZrAnswer& answer) {
  if (answer.failed) return kOkIfNoComError;  // the failed request dropped the connection: "ERROR COM"
  return QStringLiteral("ERROR %1 %2").arg(*answer.errorNumber).arg(remoteReplyField(GetErrorText(*answer.errorNumber)));
}

QString readZrComParameter(ParameterAccess& access, const QStringList& fields) {
  const std::uint16_t parameter = zrIdField(fields);
  const std::uint8_t instance = instanceField(fields);
  std::string answer;
  const ParameterAccess::ZrAnswer asked = access.ZR_AskMetaData(parameter, instance, answer, kMetaDataLength);
  if (asked.failed || asked.errorNumber) return notDone(asked);
  const std::optional<ZrMetaData> meta = ZR_ParseMetaData(answer);
  if (!meta) throw RemoteCommandFailure(QStringLiteral("the controller's reply carries no type and value"));
  switch (meta->type) {
    case 0: return NumberText::formatE(static_cast<double>(std::bit_cast<float>(meta->value)));
    case 1: return QString::asprintf("%d", static_cast<std::int32_t>(meta->value));
    default: return QStringLiteral("Error Parameter Type not supported");
  }
}

// The value word of field 4 as field 3 types it: "INT" a signed 32-bit decimal number, "FLOAT"
// a number in the connection's number format within the range of a 32-bit float.
std::uint32_t valueWord(const QStringList& fields, const RemoteCommands& commands) {
  const QString& type = remoteField(fields, 3);
  const QString& text = remoteField(fields, 4);
  if (type == QLatin1String("INT")) {
    bool ok = !text.isEmpty();
    for (qsizetype i = 0; i < text.size(); ++i) ok = ok && (text[i].isDigit() || (i == 0 && text[i] == u'-'));
    const int value = ok ? text.toInt(&ok) : 0;
    if (!ok) throw RemoteCommandFailure(QStringLiteral("field 4 \"%1\" is not a 32-bit integer").arg(text));
    return static_cast<std::uint32_t>(value);
  }
  if (type == QLatin1String("FLOAT")) {
    const std::optional<float> value = commands.replyNumbers().toFloat(text);
    if (!value) throw RemoteCommandFailure(QStringLiteral("field 4 \"%1\" is not a number").arg(text));
    return std::bit_cast<std::uint32_t>(*value);
  }
  throw RemoteCommandFailure(QStringLiteral("field 3 \"%1\" is neither INT nor FLOAT").arg(type));
}

QString writeZrComParameter(ParameterAccess& access, const RemoteCommands& commands, const QStringList& fields) {
  const std::uint16_t parameter = zrIdField(fields);
  const std::uint8_t instance = instanceField(fields);
  const std::uint32_t word = valueWord(fields, commands);
  const ParameterAccess::ZrAnswer asked = access.ZR_AskValueSet(parameter, instance, word);
  return asked.failed || asked.errorNumber ? notDone(asked) : QStringLiteral("OK");
}

}  // namespace

void addZrComCommands(FeatureContext& context) {
  ParameterAccess* access = &context.params.access();
  const RemoteCommands* commands = &context.remoteCommands;
  context.remoteCommands.add(QStringLiteral("Read ZrComParameter"), RemoteNeed::cycle(),
                             [access](const QStringList& fields) { return readZrComParameter(*access, fields); });
  context.remoteCommands.add(QStringLiteral("Write ZrComParameter"), RemoteNeed::cycle(), [access, commands](const QStringList& fields) {
    return writeZrComParameter(*access, *commands, fields);
  });
}

}  // namespace vkc
