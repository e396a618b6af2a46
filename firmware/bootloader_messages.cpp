/*
 * Translates the bootloader's flag word and the update's outcome into text for the user and the
 * remote interface. A table pairs each error bit with its message, and its order decides which
 * message wins when several bits are set. The caller first looks up the message and then has it
 * wrapped into a full report; errors without a flag word get a similar heading but no hex value.
 */
#include "firmware/bootloader_messages.h"

#include <array>

namespace vkc {
namespace {

// One table row: a mask with a single bit set and its message, which is read as Latin-1.
struct FlagMessage {
  std::uint32_t bit;
  const char* text;
};

// The CRC error comes first: a file damaged on the way explains every later complaint.
constexpr std::array kFlagMessages{
    FlagMessage{0x10, "CRC error detected in the downloaded file.\nPlease 'Reset TEC' and try again."},
    FlagMessage{0x20,
                "The Firmware Identification String does not match. The downloaded firmware is not intended for "
                "this device.\nPlease 'Reset TEC'."},
    FlagMessage{0x40, "This firmware is not made for this firmware branch.\nPlease 'Reset TEC'."},
    FlagMessage{0x80, "The firmware is too old for this device.\nPlease 'Reset TEC'."},
    FlagMessage{0x100,
                "AES decryption failure.\nThe code was encrypted with an different key.\nPlease 'Reset TEC'."},
    FlagMessage{0x200,
                "This firmware is too new for the currently installed firmware version.\nPlease check the Software "
                "Release Notes. An intermediate firmware might be needed.\nPlease 'Reset TEC'."},
    FlagMessage{0x400,
                "Unencrypted firmware file detected.\nIt is not possible to install this firmware anymore. Please "
                "contact the manufacturer.\nPlease 'Reset TEC'."},
    FlagMessage{0x800,
                "Feature Firmware Update Limit reached. The downloaded file contains a too old firmware.\nPlease "
                "'Reset TEC'."},
    FlagMessage{0x1000,
                "Feature Firmware Update Limit reached. The downloaded file contains a too new firmware.\nPlease "
                "'Reset TEC'."},
    FlagMessage{0x8,
                "Unspecified error: Click on the 'Help' button to learn more about the possible causes for this "
                "error.\nPlease 'Reset TEC'."},
};

}  // namespace

QString statusName(BootloaderSeSoTcpStatuses status) {
  switch (status) {
    case BootloaderSeSoTcpStatuses::Idle: return QStringLiteral("Idle");
    case BootloaderSeSoTcpStatuses::Running: return QStringLiteral("Running");
    case BootloaderSeSoTcpStatuses::Successful: return QStringLiteral("Successful");
    case BootloaderSeSoTcpStatuses::Error: return QStringLiteral("Error");
  }
  // Reached only by a value that is none of the enumerators, such as one made by a cast.
  return {};
}

std::optional<QString> flagErrorMessage(std::int32_t flags) {
  const auto word = static_cast<std::uint32_t>(flags);
  // The first hit in table order wins, not the lowest bit. Flags 0x18 carry 0x10 and 0x8 and give
  // the CRC message; 0x28 gives the identification message. The unspecified error 0x8 stands last,
  // so it shows only when no listed cause is set. Flags 0x7 hold just progress bits and give
  // nothing.
  for (const FlagMessage& entry : kFlagMessages) {
    if (word & entry.bit) return QString::fromLatin1(entry.text);
  }
  return std::nullopt;
}

// The flag word is made unsigned before formatting, so a set top bit prints as hex digits and not
// as a minus sign. Only the number is upper-cased: 26 ends the report with "Flags: 0x1A".
QString flagErrorText(std::int32_t flags, const QString& message) {
  return QStringLiteral("Firmware Update Error:\n") + message + QStringLiteral("\nFlags: 0x") +
         QString::number(static_cast<std::uint32_t>(flags), 16).toUpper();
}

QString generalErrorText(const QString& message) { return QStringLiteral("Firmware Update Error\n") + message; }

}  // namespace vkc
