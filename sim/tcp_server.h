#pragma once
// The simulated controller behind a TCP port, served by a poll loop on a thread of its
// own, so that a test can block its own thread on the tool's requests meanwhile. One
// client at a time: a new connection replaces the previous one, as a device with a single
// socket would. The loop never blocks on a client: sockets are non-blocking, answers wait
// in a bounded buffer, and a client that lets more than kMaxPendingOutput bytes of answers
// pile up unread is dropped.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "sim/guarded_controller.h"

namespace vkc::sim {

class TcpServer : public GuardedController {
 public:
  explicit TcpServer(ControllerOptions options = {});
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Listens on address:port (port 0 picks a free port, see port()) and starts the thread.
  bool start(std::uint16_t port = 50000, const std::string& address = "127.0.0.1", std::string* error = nullptr);
  void stop();
  bool running() const { return thread_.joinable(); }
  std::uint16_t port() const { return port_; }

  std::uint64_t connectionsAccepted() const { return accepted_; }

  static constexpr std::size_t kMaxPendingOutput = 64 * 1024;

 private:
  void loop();
  void acceptClient();
  // Reads what the client sent; false when it hung up or asked to be disconnected.
  bool readClient(short revents);
  void collectOutput();
  void flushOutput();
  void closeClient();

  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int listenFd_ = -1;
  int clientFd_ = -1;
  std::string pending_;  // answers the client has not taken yet
  int wakePipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::atomic<std::uint64_t> accepted_{0};
};

}  // namespace vkc::sim
