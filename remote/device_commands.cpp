#include "remote/device_commands.h"

#include <QSettings>

#include <bit>
#include <string>

#include "feature/feature_context.h"
#include "link/link_state.h"
#include "link/request_layer.h"
#include "params/parameter_engine.h"
#include "remote/remote_reply.h"

namespace vkc {
namespace {

constexpr std::uint8_t kFailedLevel = 255;
constexpr std::size_t kMetaDataLength = 38;

std::uint8_t serviceAddress(RequestLayer& requests) {
  return static_cast<std::uint8_t>(requests.state().ServiceSWAddress);
}

std::optional<std::uint8_t> replyByte(const RequestLayer& requests) {
  bool ok = false;
  const uint value = QByteArray(requests.USB_FrameData(), 2).toUInt(&ok, 16);
  return ok ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(value)) : std::nullopt;
}

constexpr std::int32_t kMaxZrComParameter = 65535;
constexpr std::int32_t kMaxInstance = 255;

// Decimal digits only, from `min` to `max`. The request carries 16 bits of the parameter and 8
// of the instance: a larger number would be cut to them and read another value than asked for.
std::int32_t decimalField(const QStringList& fields, int number, const char* what, std::int32_t min, std::int32_t max) {
  const QString& text = remoteField(fields, number);
  bool ok = !text.isEmpty();
  for (const QChar c : text) ok = ok && c >= u'0' && c <= u'9';
  const qint32 value = ok ? text.toInt(&ok) : 0;
  if (!ok || value < min || value > max) {
    throw RemoteCommandFailure(QStringLiteral("field %1 \"%2\" is not %3, a decimal number from %4 to %5")
                                   .arg(number)
                                   .arg(text, QLatin1String(what))
                                   .arg(min)
                                   .arg(max));
  }
  return value;
}

QString SeSoTCP_ReadZrComPar(ParameterAccess& access, std::int32_t parameter, std::int32_t instance) {
  std::string answer;
  if (access.Control_ReadMetaData(static_cast<std::uint16_t>(parameter), static_cast<std::uint8_t>(instance), answer,
                                  kMetaDataLength)) {
    return kOkIfNoComError;  // the failed request dropped the connection: "ERROR COM"
  }
  const std::optional<ZrMetaData> meta = ZR_ParseMetaData(answer);
  if (!meta) throw RemoteCommandFailure(QStringLiteral("the controller's reply carries no type and value"));
  switch (meta->type) {
    case 0: return NumberText::formatE(static_cast<double>(std::bit_cast<float>(meta->value)));
    case 1: return QString::asprintf("%d", static_cast<std::int32_t>(meta->value));
    default: return QStringLiteral("Error Parameter Type not supported");
  }
}

QString getRdpLevel(RequestLayer& requests) {
  const std::uint8_t level = ComGetRdpLevel(requests);
  if (level <= 2) return QStringLiteral("RDP Level %1").arg(level);
  if (level == kFailedLevel) return QStringLiteral("TEC Com Error");
  return QStringLiteral("RDP Level unknown");
}

QString setRdpLevel(RequestLayer& requests, const QSettings& settings, const QString& levelName) {
  static const QStringList kLevels = {QStringLiteral("RDP Level 0"), QStringLiteral("RDP Level 1"),
                                      QStringLiteral("RDP Level 2")};
  const qsizetype level = kLevels.indexOf(levelName);
  if (level < 0) return QStringLiteral("Unknown RDP Level");
  const std::optional<std::uint32_t> code = rdpConfirmationCode(settings);
  if (!code) {
    throw RemoteCommandFailure(
        QStringLiteral("the setting %1 is not a hexadecimal code of up to eight digits").arg(kRdpCodeSetting));
  }
  return ComSetRdpLevel(requests, *code, static_cast<std::uint8_t>(level)) ? QStringLiteral("OK")
                                                                            : QStringLiteral("Set RDP Level not successful!");
}

}  // namespace

std::optional<std::uint32_t> rdpConfirmationCode(const QSettings& settings) {
  const QString text = settings.value(kRdpCodeSetting, QString::number(kDefaultRdpCode, 16).toUpper()).toString();
  bool ok = text.size() >= 1 && text.size() <= 8;
  const std::uint32_t code = ok ? text.toUInt(&ok, 16) : 0;
  return ok ? std::optional<std::uint32_t>(code) : std::nullopt;
}

std::uint8_t ComGetRdpLevel(RequestLayer& requests) {
  if (requests.Service_Query(serviceAddress(requests), 5, "?JT00")) {
    requests.CommError();
    return kFailedLevel;
  }
  return replyByte(requests).value_or(kFailedLevel);
}

bool ComSetRdpLevel(RequestLayer& requests, std::uint32_t code, std::uint8_t level) {
  const QByteArray payload = QByteArrayLiteral("?JT01") + QByteArray::number(code, 16).toUpper().rightJustified(8, '0') +
                             QByteArray::number(level, 16).toUpper().rightJustified(2, '0');
  // Changing the level rewrites option bytes, which takes the controller a while.
  requests.CommSetTimeout(STimeout_Medium);
  const bool failed = requests.Service_Query(serviceAddress(requests), static_cast<std::uint32_t>(payload.size()),
                                             payload.constData());
  // Also after a failure: every later request would otherwise wait the longer time-out.
  requests.CommSetTimeout(STimeout_Normal);
  if (failed) {
    requests.CommError();
    return false;
  }
  return replyByte(requests) == 1;
}

void addDeviceCommands(FeatureContext& context) {
  ParameterAccess* access = &context.params.access();
  RequestLayer* requests = &context.requests;
  const QSettings* settings = &context.settings;
  context.remoteCommands.add(QStringLiteral("Read ZrComParameter"), [access](const QStringList& fields) {
    // An instance counts from 1: the controller has no instance 0.
    return SeSoTCP_ReadZrComPar(*access, decimalField(fields, 1, "a ZrCom parameter ID", 0, kMaxZrComParameter),
                                decimalField(fields, 2, "an instance", 1, kMaxInstance));
  });
  context.remoteCommands.add(QStringLiteral("JTAG RDP"), [requests, settings](const QStringList& fields) {
    const QString& sub = remoteField(fields, 1);
    if (sub == QLatin1String("Get RDP Level")) return getRdpLevel(*requests);
    if (sub == QLatin1String("Set RDP Level")) return setRdpLevel(*requests, *settings, remoteField(fields, 2));
    return QStringLiteral("Error Field 1 Parameter not supported");
  });
}

}  // namespace vkc
