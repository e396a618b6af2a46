#pragma once
// A loopback TCP listener for the connection manager's own connection during a soak: it takes
// every connection and closes its side once the tool has closed its own, so a session that
// reconnects for hours neither fills the listen queue nor piles up sockets.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace vkc::soak {

class AcceptingListener {
 public:
  AcceptingListener() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listen_, 16) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~AcceptingListener() {
    for (const int fd : accepted_) ::close(fd);
    if (listen_ >= 0) ::close(listen_);
  }
  AcceptingListener(const AcceptingListener&) = delete;
  AcceptingListener& operator=(const AcceptingListener&) = delete;

  // 0 when the listener could not be set up.
  std::uint16_t port() const { return port_; }

  // Takes new connections and drops the ones the tool has closed.
  void service() {
    for (int fd; (fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) accepted_.push_back(fd);
    std::erase_if(accepted_, [](int fd) {
      char byte = 0;
      const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))) return false;
      ::close(fd);
      return true;
    });
  }

 private:
  int listen_ = -1;
  std::uint16_t port_ = 0;
  std::vector<int> accepted_;
};

}  // namespace vkc::soak
