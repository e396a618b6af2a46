/*
 * Turns the controller's answer to "?ID" into dash-separated text for a label. The reply is fully
 * parsed before the label is touched, so a bad one cannot leave half an identifier on display.
 */
#include "remote/unique_id.h"

#include <QStringList>

#include <cctype>

#include "controls/control.h"
#include "controls/debug_output.h"
#include "link/link_state.h"
#include "link/request_layer.h"

namespace vkc {
namespace {

constexpr int kGroups = 6;
constexpr int kGroupDigits = 4;

}  // namespace

std::optional<QString> formatUniqueId(std::string_view reply) {
  // The digit loop reads up to index 23 without checks of its own; characters after the 24th are
  // ignored.
  if (reply.size() < kGroups * kGroupDigits) return std::nullopt;
  QStringList groups;
  for (int group = 0; group < kGroups; ++group) {
    bool ok = false;
    const uint value = QByteArray(reply.data() + group * kGroupDigits, kGroupDigits).toUInt(&ok, 16);
    // toUInt also takes blanks and a sign; only plain digits are an identifier.
    for (int i = 0; i < kGroupDigits; ++i) ok = ok && std::isxdigit(static_cast<unsigned char>(reply[group * kGroupDigits + i]));
    if (!ok) return std::nullopt;
    // Padding puts back the zeros lost in the number: "00ff" parses to 255 and returns as "00FF".
    groups << QStringLiteral("%1").arg(value, kGroupDigits, 16, QLatin1Char('0')).toUpper();
  }
  return groups.join(QLatin1Char('-'));
}

void UpdateUniqueId(RequestLayer& requests, Control& label_UniqueId, DebugOutput& debug) {
  // True means failure here, so the frame is read only after a query that succeeded.
  if (requests.Service_Query(static_cast<std::uint8_t>(requests.state().ServiceSWAddress), 3, "?ID")) {
    requests.CommError();
    return;
  }
  const std::optional<QString> id = formatUniqueId(requests.USB_FrameData());
  if (!id) {
    debug.DebugMsg(QStringLiteral("Unique ID: the controller's reply \"%1\" holds no identifier")
                       .arg(QString::fromLatin1(requests.USB_FrameData())));
    return;
  }
  label_UniqueId.setText(*id);
  label_UniqueId.setTag(*id);
}

}  // namespace vkc
