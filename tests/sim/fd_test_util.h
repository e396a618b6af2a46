#pragma once
// Helpers for tests that talk to the simulator over real file descriptors: a TCP client,
// a tty opened raw, reading one message with a time-out.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vkc::sim::test {

// A connected TCP client; `receiveBuffer` > 0 shrinks its receive buffer before connecting.
inline int connectTo(std::uint16_t port, int receiveBuffer = 0) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads one message up to its carriage return; "" on time-out, "EOF" when closed.
inline std::string readMessage(int fd, int timeoutMs = 2000) {
  std::string out;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (::poll(&p, 1, std::max(left, 1)) <= 0) break;
    char c = 0;
    ssize_t n = ::read(fd, &c, 1);
    if (n == 0) return out.empty() ? "EOF" : out;
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return out.empty() ? "EOF" : out;
    }
    out += c;
    if (c == '\r') return out;
  }
  return out;
}

inline void writeAll(int fd, const std::string& s) {
  ASSERT_EQ(::write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size()));
}

inline std::string tempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))).string();
}

inline int openTty(const std::string& path, int extraFlags = 0) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | extraFlags);
  if (fd < 0) return -1;
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  return fd;
}

}  // namespace vkc::sim::test
