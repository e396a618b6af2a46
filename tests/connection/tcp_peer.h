#pragma once
// A raw TCP peer on a free loopback port for the Ethernet link tests: the test accepts the
// link's connection and writes to it (from its own thread where the link blocks meanwhile).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "link/ethernet_link.h"

namespace vkc::testing {

class RawPeer {
 public:
  // `address`: "127.0.0.1" or "::1". `backlog` 0 lets one connection wait unaccepted; the
  // listener then ignores further ones, which is how a host that never answers looks.
  explicit RawPeer(const char* address = "127.0.0.1", int backlog = 4) {
    const ResolvedAddress bound = loopback(address, 0);
    listen_ = ::socket(bound.storage.ss_family, SOCK_STREAM, 0);
    if (bound.storage.ss_family == AF_INET6) {
      const int only6 = 1;
      ::setsockopt(listen_, IPPROTO_IPV6, IPV6_V6ONLY, &only6, sizeof only6);
    }
    ::bind(listen_, reinterpret_cast<const sockaddr*>(&bound.storage), bound.length);
    ::listen(listen_, backlog);
    sockaddr_storage actual{};
    socklen_t length = sizeof actual;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&actual), &length);
    port = ntohs(actual.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&actual)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&actual)->sin_port);
  }
  ~RawPeer() {
    if (client_ >= 0) ::close(client_);
    ::close(listen_);
  }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  // A loopback address with a port, as a resolver hands it to the link.
  static ResolvedAddress loopback(const char* address, std::uint16_t port) {
    ResolvedAddress result;
    if (std::string(address).find(':') != std::string::npos) {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&result.storage);
      v6->sin6_family = AF_INET6;
      v6->sin6_port = htons(port);
      ::inet_pton(AF_INET6, address, &v6->sin6_addr);
      result.length = sizeof(sockaddr_in6);
    } else {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&result.storage);
      v4->sin_family = AF_INET;
      v4->sin_port = htons(port);
      ::inet_pton(AF_INET, address, &v4->sin_addr);
      result.length = sizeof(sockaddr_in);
    }
    return result;
  }

  void accept() { client_ = ::accept(listen_, nullptr, nullptr); }
  // False once the link has gone (the connection is closed or reset).
  bool send(const std::string& bytes) {
    return ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  std::string receive() {
    char buffer[1000];
    const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }
  void hangUp() {
    ::close(client_);
    client_ = -1;
  }
  int client() const { return client_; }
  std::uint16_t port = 0;

 private:
  int listen_ = -1;
  int client_ = -1;
};

}  // namespace vkc::testing
