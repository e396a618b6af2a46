/*
 * Serves the controller on a pseudo-terminal or an existing tty from one poll thread. Bytes read
 * gather in input_, handleInput() passes them to the controller in pieces that end at a carriage
 * return, and the answers go through pending_ to the line. When the controller's speed changes,
 * further input is held until finishSpeedChange() has seen the earlier answers leave or has given
 * up on them. controller_ is used under mutex_ while the thread runs; input_, pending_ and
 * wantedSpeed_ then belong to the loop thread. Descriptors are opened before that thread starts
 * and closed after it is joined.
 */
#include "sim/serial_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vkc::sim {

unsigned speedConstant(std::uint32_t baud) {
  switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    // Zero is also B0, which asks a terminal to hang up, so callers test for it before setting a
    // speed.
    default: return 0;
  }
}

namespace {

// How long a speed change waits for the answers before it to leave the line.
constexpr auto kSpeedChangeWait = std::chrono::seconds(2);

bool makeRaw(int fd, std::uint32_t baud) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  ::cfmakeraw(&t);
  // Ignores the modem control lines and enables the receiver; the flags cleared next leave one
  // stop bit, no parity and no hardware flow control.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
  // A baud rate without a constant leaves the terminal at its present speed and is not a failure.
  if (unsigned s = speedConstant(baud)) {
    ::cfsetispeed(&t, s);
    ::cfsetospeed(&t, s);
  }
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

SerialServer::SerialServer(ControllerOptions options) : GuardedController(options) {}

SerialServer::~SerialServer() { stop(); }

bool SerialServer::startPty(const std::string& linkPath, std::string* error) {
  auto fail = [&](const std::string& what) {
    // The message is built first, because the closes below may change errno.
    if (error) *error = what + ": " + std::strerror(errno);
    if (fd_ >= 0) ::close(fd_);
    if (slaveKeep_ >= 0) ::close(slaveKeep_);
    fd_ = slaveKeep_ = termiosFd_ = -1;
    return false;
  };
  fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return fail("posix_openpt");
  if (::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) return fail("grantpt/unlockpt");
  const char* name = ::ptsname(fd_);
  if (!name) return fail("ptsname");
  deviceName_ = name;
  // While this handle is open, the master does not report a hang-up when the tool closes its end.
  slaveKeep_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slaveKeep_ < 0) return fail("open " + deviceName_);
  termiosFd_ = slaveKeep_;
  makeRaw(slaveKeep_, controller_.serialSpeed());
  makeRaw(fd_, controller_.serialSpeed());
  struct stat st{};
  // lstat looks at the link itself, so a link left behind whose target is gone is still found and
  // replaced, while anything that is not a link is refused.
  if (::lstat(linkPath.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      errno = EEXIST;
      return fail("'" + linkPath + "' exists and is not a symlink");
    }
    ::unlink(linkPath.c_str());
  }
  if (::symlink(name, linkPath.c_str()) != 0) return fail("symlink " + linkPath);
  // Recorded only once the link exists, so stop() removes only a link that was made here.
  linkPath_ = linkPath;
  return startThread(error);
}

bool SerialServer::startDevice(const std::string& device, std::string* error) {
  fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    if (error) *error = "open " + device + ": " + std::strerror(errno);
    return false;
  }
  deviceName_ = device;
  termiosFd_ = fd_;
  if (!makeRaw(fd_, controller_.serialSpeed())) {
    if (error) *error = device + " is not a terminal: " + std::strerror(errno);
    ::close(fd_);
    fd_ = termiosFd_ = -1;
    return false;
  }
  return startThread(error);
}

// Equal speeds mean that no change is waiting, so both start from the controller's speed. The
// buffers are emptied so that a restart carries nothing over.
bool SerialServer::startThread(std::string* error) {
  if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    if (error) *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  appliedSpeed_ = controller_.serialSpeed();
  wantedSpeed_ = appliedSpeed_;
  input_.clear();
  pending_.clear();
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  stopping_ = false;
  thread_ = std::thread([this] { loop(); });
  return true;
}

void SerialServer::stop() {
  if (thread_.joinable()) {
    // Set before the wake byte is written, so that the loop finds it true when the pipe ends its
    // wait.
    stopping_ = true;
    char b = 1;
    [[maybe_unused]] auto n = ::write(wakePipe_[1], &b, 1);
    thread_.join();
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
    wakePipe_[0] = wakePipe_[1] = -1;
  }
  if (!linkPath_.empty()) ::unlink(linkPath_.c_str());
  linkPath_.clear();
  if (slaveKeep_ >= 0) ::close(slaveKeep_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = slaveKeep_ = termiosFd_ = -1;
}

void SerialServer::applySpeed(std::uint32_t speed) {
  if (speed == appliedSpeed_) return;
  termios t{};
  if (termiosFd_ >= 0 && ::tcgetattr(termiosFd_, &t) == 0) {
    if (unsigned s = speedConstant(speed)) {
      ::cfsetispeed(&t, s);
      ::cfsetospeed(&t, s);
      ::tcsetattr(termiosFd_, TCSANOW, &t);  // the answers before it have left (finishSpeedChange)
    }
  }
  // Updated even when the terminal has no such speed; otherwise the two speeds would stay
  // different and input would be held for good.
  appliedSpeed_ = speed;
}

// The new bytes are kept even when the old ones go: with 16000 waiting and 500 more, 16500 exceeds
// 16384, so only the 500 remain. The caller holds mutex_, which note() needs.
void SerialServer::queueOutput(std::string bytes) {
  if (bytes.empty()) return;
  if (pending_.size() + bytes.size() > kMaxPendingOutput) {
    // Nobody reads the line: what still waits, here and in the terminal, is stale.
    pending_.clear();
    // On a pseudo-terminal the unread answers sit in the slave's input queue, on a real tty in its
    // own output queue.
    if (slaveKeep_ >= 0) {
      ::tcflush(slaveKeep_, TCIFLUSH);
    } else {
      ::tcflush(fd_, TCOFLUSH);
    }
    controller_.note("unread answers thrown away: nobody reads the line");
  }
  pending_ += bytes;
}

void SerialServer::flushOutput() {
  while (!pending_.empty()) {
    ssize_t n = ::write(fd_, pending_.data(), pending_.size());
    if (n > 0) {
      pending_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // When the line is merely full the rest stays in pending_, and the loop then polls for
      // POLLOUT.
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) pending_.clear();  // the line is gone
      return;
    }
  }
}

void SerialServer::handleInput() {
  // One request at a time, so that a speed change lies between the answers before it and
  // those after it, as on a real line.
  std::size_t used = 0;
  for (;;) {
    // A pass made while a change waits feeds nothing but still collects answers that have become
    // due.
    const bool speedWaits = wantedSpeed_ != appliedSpeed_;
    std::string_view piece;
    if (!speedWaits && used < input_.size()) {
      std::size_t cut = input_.find('\r', used);
      std::size_t end = cut == std::string::npos ? input_.size() : cut + 1;
      piece = std::string_view(input_).substr(used, end - used);
      used = end;
    }
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (!piece.empty()) {
        controller_.receive(piece);
        if (controller_.disconnectRequested()) controller_.connectionOpened();  // a serial line cannot hang up
      }
      queueOutput(controller_.takeOutput());
      // Left alone while a change waits, so the target speed and its deadline belong to the same
      // change.
      if (!speedWaits) wantedSpeed_ = controller_.serialSpeed();
    }
    if (!speedWaits && wantedSpeed_ != appliedSpeed_) speedDeadline_ = std::chrono::steady_clock::now() + kSpeedChangeWait;
    // If the first of two requests changes the speed, the loop ends here and the second stays in
    // input_ until the change is applied.
    if (piece.empty() || used >= input_.size() || wantedSpeed_ != appliedSpeed_) break;
  }
  input_.erase(0, used);
}

bool SerialServer::lineDrained() const {
  if (fd_ != termiosFd_) return true;  // a pseudo-terminal: written is delivered
  int queued = 0;
  // A tty that cannot report its queue counts as drained, so it does not hold up every change
  // until the deadline.
  return ::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued == 0;
}

bool SerialServer::finishSpeedChange() {
  if (wantedSpeed_ == appliedSpeed_) return false;
  const bool late = std::chrono::steady_clock::now() >= speedDeadline_;
  bool held = false;  // an answer the device still holds back (late answer, wire time) is before the change too
  {
    std::lock_guard<std::mutex> guard(mutex_);
    held = controller_.nextOutputDue().has_value();
  }
  // Before the deadline, three things must hold: nothing in pending_, nothing held back by the
  // controller, and nothing queued in the terminal.
  if (!late && !(pending_.empty() && !held && lineDrained())) return false;
  if (!pending_.empty()) {
    // Nobody took the answers before the change in time; they would arrive at the wrong speed.
    pending_.clear();
    if (fd_ == termiosFd_) ::tcflush(fd_, TCOFLUSH);
  }
  applySpeed(wantedSpeed_);
  return true;
}

void SerialServer::loop() {
  usePreciseTimeouts();
  char buffer[4096];
  while (!stopping_) {
    const bool speedWaits = wantedSpeed_ != appliedSpeed_;
    // A tty that finishes sending raises no poll event, so the drain is checked again at least
    // every 10 ms.
    const timespec timeout = toTimespec(speedWaits ? std::min<std::chrono::microseconds>(pollTimeout(), std::chrono::milliseconds(10))
                                                   : pollTimeout());
    // While a speed change waits, later requests stay in the line: they belong to the new speed.
    const short events = static_cast<short>((speedWaits ? 0 : POLLIN) | (pending_.empty() ? 0 : POLLOUT));
    pollfd fds[2] = {{fd_, events, 0}, {wakePipe_[0], POLLIN, 0}};
    int r = ::ppoll(fds, 2, &timeout, nullptr);
    if (r < 0 && errno != EINTR) break;
    if (stopping_) break;
    if (r > 0 && (fds[0].revents & POLLIN)) {
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) input_.append(buffer, static_cast<std::size_t>(n));
    } else if (r > 0 && (fds[0].revents & (POLLHUP | POLLERR))) {
      ::poll(nullptr, 0, 10);  // nobody on the other end right now
    }
    // Runs even when nothing was read, since an answer can fall due merely because time has
    // passed.
    handleInput();
    flushOutput();
    if (finishSpeedChange()) {
      // Requests held in input_ have already left the line, so no poll event would announce them.
      handleInput();
      flushOutput();
    }
  }
}

}  // namespace vkc::sim
