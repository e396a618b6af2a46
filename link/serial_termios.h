#pragma once
// Line settings of a serial port through the kernel's termios2 interface, which takes any
// speed in baud (1000000 included), not only the classic B-constants. Kept apart because the
// kernel's termios2 header cannot be mixed with the C library's <termios.h>.

#include <cstdint>

namespace vkc::serial {

// Raw mode: no echo, no line editing, no translation, reads return what is there.
bool makeRaw(int fd);
bool setSpeed(int fd, std::uint32_t baud);
// Data bits 5 to 8, two stop bits or one, parity 0 none, 1 odd, 2 even.
bool setCharacteristics(int fd, std::uint8_t dataBits, bool twoStopBits, std::uint8_t parity);
bool setHardwareFlowControl(int fd, bool on);
bool flushInput(int fd);
bool flushOutput(int fd);
// Bytes waiting to be read (TIOCINQ); false on failure.
bool inputQueueSize(int fd, std::uint32_t& input);
// Only this process may open the port until it is closed (TIOCEXCL / TIOCNXCL).
bool setExclusive(int fd, bool on);

}  // namespace vkc::serial
