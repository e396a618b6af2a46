#include "remote/device_commands.h"

#include <QSettings>

#include "feature/feature_context.h"
#include "link/link_state.h"
#include "link/request_layer.h"

namespace vkc {
namespace {

constexpr std::uint8_t kFailedLevel = 255;

std::uint8_t serviceAddress(RequestLayer& requests) {
  return static_cast<std::uint8_t>(requests.state().ServiceSWAddress);
}

// Reads the first two characters of the answer as one hexadecimal byte: "01" gives 1, and text
// that is not hexadecimal gives nothing, which lets callers tell it from a real 0.
std::optional<std::uint8_t> replyByte(const RequestLayer& requests) {
  bool ok = false;
  const uint value = QByteArray(requests.USB_FrameData(), 2).toUInt(&ok, 16);
  return ok ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(value)) : std::nullopt;
}

QString getRdpLevel(RequestLayer& requests) {
  // An answer that is not hexadecimal also yields 255, so it is reported like a failed request; a
  // value such as 3 ends up as unknown.
  const std::uint8_t level = ComGetRdpLevel(requests);
  if (level <= 2) return QStringLiteral("RDP Level %1").arg(level);
  if (level == kFailedLevel) return QStringLiteral("TEC Com Error");
  return QStringLiteral("RDP Level unknown");
}

QString setRdpLevel(RequestLayer& requests, const QSettings& settings, const QString& levelName) {
  // The position in the list is the level number sent to the controller, so the order must stay.
  // Names have to match exactly, including case.
  static const QStringList kLevels = {QStringLiteral("RDP Level 0"), QStringLiteral("RDP Level 1"),
                                      QStringLiteral("RDP Level 2")};
  const qsizetype level = kLevels.indexOf(levelName);
  if (level < 0) return QStringLiteral("Unknown RDP Level");
  // Read before anything is sent: an unusable setting ends the command without a request to the
  // controller.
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
  // The default is turned into text so that it passes through the same parsing as a stored code.
  // Eight digits fill 32 bits; an empty text or nine digits give nothing.
  const QString text = settings.value(kRdpCodeSetting, QString::number(kDefaultRdpCode, 16).toUpper()).toString();
  bool ok = text.size() >= 1 && text.size() <= 8;
  const std::uint32_t code = ok ? text.toUInt(&ok, 16) : 0;
  return ok ? std::optional<std::uint32_t>(code) : std::nullopt;
}

std::uint8_t ComGetRdpLevel(RequestLayer& requests) {
  // The 5 is the length of the payload and must change with it.
  if (requests.Service_Query(serviceAddress(requests), 5, "?JT00")) {
    requests.CommError();
    return kFailedLevel;
  }
  return replyByte(requests).value_or(kFailedLevel);
}

bool ComSetRdpLevel(RequestLayer& requests, std::uint32_t code, std::uint8_t level) {
  // Both numbers are padded to a fixed width, 15 characters in all: code 0x12AB with level 1
  // becomes "?JT01000012AB01".
  const QByteArray payload = QByteArrayLiteral("?JT01") + QByteArray::number(code, 16).toUpper().rightJustified(8, '0') +
                             QByteArray::number(level, 16).toUpper().rightJustified(2, '0');
  // Changing the level rewrites option bytes, which takes the controller a while.
  requests.CommSetTimeout(STimeout_Medium);
  const bool failed = requests.Service_Query(serviceAddress(requests), static_cast<std::uint32_t>(payload.size()),
                                             payload.constData());
  // Also after a failure: every later request would otherwise wait the longer time-out.
  requests.CommSetTimeout(STimeout_Normal);
  // The outcome is kept until here so that the normal time-out is back in place before the error
  // handling runs.
  if (failed) {
    requests.CommError();
    return false;
  }
  // An empty optional never equals 1, so an unreadable answer counts as not successful, just like
  // any byte other than 1.
  return replyByte(requests) == 1;
}

void addDeviceCommands(FeatureContext& context) {
  RequestLayer* requests = &context.requests;
  const QSettings* settings = &context.settings;
  context.remoteCommands.add(QStringLiteral("JTAG RDP"), RemoteNeed::cycle(), [requests, settings](const QStringList& fields) {
    const QString& sub = remoteField(fields, 1);
    if (sub == QLatin1String("Get RDP Level")) return getRdpLevel(*requests);
    if (sub == QLatin1String("Set RDP Level")) return setRdpLevel(*requests, *settings, remoteField(fields, 2));
    return QStringLiteral("Error Field 1 Parameter not supported");
  });
}

}  // namespace vkc
