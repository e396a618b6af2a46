#pragma once
// "JTAG RDP": the read-out protection level of the controller's microcontroller, asked and set
// with one controller request each.

#include <QString>

#include <cstdint>
#include <optional>

class QSettings;

namespace vkc {

class FeatureContext;
class RequestLayer;

// The settings key of the confirmation code a protection-level change must carry, as eight
// hexadecimal digits, and its value when the key is not set.
inline const QString kRdpCodeSetting = QStringLiteral("remote/rdpConfirmationCode");
inline constexpr std::uint32_t kDefaultRdpCode = 0x5244504C;

// The code from `settings`; nothing when the stored text is no 32-bit hexadecimal number.
std::optional<std::uint32_t> rdpConfirmationCode(const QSettings& settings);

// "?JT00": the level, or 255 after a failed request (which declares the connection lost).
std::uint8_t ComGetRdpLevel(RequestLayer& requests);
// "?JT01" with the code: whether the controller took the level.
bool ComSetRdpLevel(RequestLayer& requests, std::uint32_t code, std::uint8_t level);

void addDeviceCommands(FeatureContext& context);

}  // namespace vkc
