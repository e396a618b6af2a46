#pragma once
// The simulated controller on a serial line: a new pseudo-terminal (with a symlink that
// the tool can be pointed at) or an existing tty. The line starts at the device's initial
// speed; after a speed change ("CS") and after a reboot the termios speed follows the
// device. Runs its poll loop on a thread of its own, like TcpServer.

#include <atomic>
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

 private:
  bool startThread(std::string* error);
  void loop();
  void applySpeed(std::uint32_t speed);
  void writeAll(const std::string& bytes);

  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int fd_ = -1;         // the end we read and write
  int termiosFd_ = -1;  // the end whose termios carries the line speed
  int slaveKeep_ = -1;  // pty: our own handle on the slave, so the tool may close and reopen it
  int wakePipe_[2] = {-1, -1};
  std::string linkPath_;
  std::string deviceName_;
  std::atomic<std::uint32_t> appliedSpeed_{0};
};

// termios speed constant for a baud rate (0 when there is none).
unsigned speedConstant(std::uint32_t baud);

}  // namespace vkc::sim
