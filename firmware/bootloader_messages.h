#pragma once
// The bootloader's status flags and the texts the firmware update reports.

#include <QString>

#include <cstdint>
#include <optional>

namespace vkc {

namespace bootflag {
inline constexpr std::uint32_t kActive = 0x1;    // the update memory may be cleared
inline constexpr std::uint32_t kCleared = 0x2;   // the download may begin
inline constexpr std::uint32_t kVerified = 0x4;  // the boot command may be sent
}  // namespace bootflag

// The outcome of the latest firmware update, as the remote interface reports it.
enum class BootloaderSeSoTcpStatuses { Idle = 0, Running = 1, Successful = 2, Error = 3 };

QString statusName(BootloaderSeSoTcpStatuses status);

// The message of the first error bit set in `flags`, in the order the bits are tested;
// nothing when the flags carry no error (bits above 0x1000 mean nothing to the tool).
std::optional<QString> flagErrorMessage(std::int32_t flags);
// The whole report of a flag error: heading, message and the flag word in hex.
QString flagErrorText(std::int32_t flags, const QString& message);
// The report of an error that is not a flag error.
QString generalErrorText(const QString& message);

}  // namespace vkc
