/*
 * Each settings call reads the port's current termios2, changes only its own bits and writes the
 * whole structure back, so speed, framing and flow control can be set one after another without
 * undoing each other. If the read fails, the call returns false before anything is written.
 * Flushing, the input count and exclusive access are single ioctls that leave the settings alone.
 */
#include "link/serial_termios.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

// <sys/ioctl.h> would pull in the C library's termios definitions, which clash with termios2.
extern "C" int ioctl(int fd, unsigned long request, ...);

namespace vkc::serial {
namespace {

bool get(int fd, termios2& settings) { return ioctl(fd, TCGETS2, &settings) == 0; }
bool set(int fd, const termios2& settings) { return ioctl(fd, TCSETS2, &settings) == 0; }

}  // namespace

bool makeRaw(int fd) {
  termios2 tio{};
  if (!get(fd, tio)) return false;
  tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag |= CREAD | CLOCAL;
  // With VMIN and VTIME both 0, read() returns at once, with 0 bytes when nothing is queued, so a
  // caller that wants to wait must do so before reading.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  return set(fd, tio);
}

bool setSpeed(int fd, std::uint32_t baud) {
  termios2 tio{};
  if (!get(fd, tio)) return false;
  tio.c_cflag &= ~CBAUD;
  // BOTHER occupies the CBAUD field, hence the clearing first; it makes the kernel take the number
  // in c_ospeed instead of a B-constant.
  tio.c_cflag |= BOTHER;
  tio.c_cflag &= ~(CBAUD << IBSHIFT);
  tio.c_cflag |= BOTHER << IBSHIFT;
  tio.c_ispeed = baud;
  tio.c_ospeed = baud;
  return set(fd, tio);
}

bool setCharacteristics(int fd, std::uint8_t dataBits, bool twoStopBits, std::uint8_t parity) {
  termios2 tio{};
  if (!get(fd, tio)) return false;
  tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
  switch (dataBits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    // Any other value, 0 or 9 for example, is not refused but gives 8 data bits.
    default: tio.c_cflag |= CS8; break;
  }
  if (twoStopBits) tio.c_cflag |= CSTOPB;
  // PARODD only picks the kind; PARENB turns parity on. Values other than 1 and 2 leave it off, as
  // cleared above.
  if (parity == 1) tio.c_cflag |= PARENB | PARODD;
  if (parity == 2) tio.c_cflag |= PARENB;
  return set(fd, tio);
}

bool setHardwareFlowControl(int fd, bool on) {
  termios2 tio{};
  if (!get(fd, tio)) return false;
  if (on) {
    tio.c_cflag |= CRTSCTS;
  } else {
    tio.c_cflag &= ~CRTSCTS;
  }
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  return set(fd, tio);
}

bool flushInput(int fd) { return ioctl(fd, TCFLSH, TCIFLUSH) == 0; }
bool flushOutput(int fd) { return ioctl(fd, TCFLSH, TCOFLUSH) == 0; }

bool inputQueueSize(int fd, std::uint32_t& input) {
  int in = 0;
  if (ioctl(fd, TIOCINQ, &in) != 0) return false;
  input = in < 0 ? 0 : static_cast<std::uint32_t>(in);
  return true;
}

bool setExclusive(int fd, bool on) { return ioctl(fd, on ? TIOCEXCL : TIOCNXCL) == 0; }

}  // namespace vkc::serial
