#pragma once
// The simulated controller on a serial line: a new pseudo-terminal (with a symlink that
// the tool can be pointed at) or an existing tty. The line starts at the device's initial
// speed; after a speed change ("CS") and after a reboot the termios speed follows the
// device. Runs its poll loop on a thread of its own, like TcpServer, and never blocks on the
// line: answers wait in a bounded buffer, and when the tool leaves more than
// kMaxPendingOutput bytes unread, the unread answers are thrown away, as bytes sent on a
// line nobody listens to are lost.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "sim/guarded_controller.h"

namespace vkc::sim {

class SerialServer : public GuardedController {
 public:
  explicit SerialServer(ControllerOptions options = {});
  ~SerialServer();
  SerialServer(const SerialServer&) = delete;
  SerialServer& operator=(const SerialServer&) = delete;

  // Creates a pseudo-terminal and the symlink `linkPath` to its device, then starts.
  bool startPty(const std::string& linkPath, std::string* error = nullptr);
  // Attaches to an existing tty (8N1, raw), then starts.
  bool startDevice(const std::string& device, std::string* error = nullptr);
  void stop();

  const std::string& deviceName() const { return deviceName_; }
  std::uint32_t appliedSpeed() const { return appliedSpeed_; }

  static constexpr std::size_t kMaxPendingOutput = 16 * 1024;

 private:
  bool startThread(std::string* error);
  void loop();
  // Feeds held input to the device one request at a time, until a speed change waits.
  void handleInput();
  void queueOutput(std::string bytes);
  void flushOutput();
  // Applies a waiting speed change once the answers before it have left the line.
  bool finishSpeedChange();
  bool lineDrained() const;
  void applySpeed(std::uint32_t speed);

  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int fd_ = -1;         // the end we read and write
  int termiosFd_ = -1;  // the end whose termios carries the line speed
  int slaveKeep_ = -1;  // pty: our own handle on the slave, so the tool may close and reopen it
  int wakePipe_[2] = {-1, -1};
  std::string linkPath_;
  std::string deviceName_;
  std::atomic<std::uint32_t> appliedSpeed_{0};
  std::string input_;    // read from the line, not yet handled
  std::string pending_;  // answers not yet written to the line
  std::uint32_t wantedSpeed_ = 0;  // != appliedSpeed_ while a speed change waits
  std::chrono::steady_clock::time_point speedDeadline_;
};

// termios speed constant for a baud rate (0 when there is none).
unsigned speedConstant(std::uint32_t baud);

}  // namespace vkc::sim
