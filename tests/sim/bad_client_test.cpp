// Clients that misbehave on the transport: one that never reads its answers, one that
// connects and says nothing. Neither may keep the simulator from serving the next client
// or from stopping.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <utility>

#include "fd_test_util.h"
#include "sim/serial_link.h"
#include "sim/tcp_server.h"
#include "sim_test_util.h"

namespace vkc::sim::test {
namespace {

using namespace std::chrono_literals;

// A display-text read: 21 bytes of request, about 480 bytes of answer.
std::string bigAnswerRequest(std::uint16_t seq = 1) {
  return frame("?VB" + hex4(6024) + "01" + hex8(0) + hex4(232), 0, seq, '#');
}

// Sends requests with big answers and never reads, until the peer drops the connection
// (true) or `limit` has passed (false).
bool floodWithoutReading(int fd, std::chrono::milliseconds limit) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  const std::string request = bigAnswerRequest();
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    ssize_t n = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    if (n >= 0) continue;  // a partial frame is dropped by the simulator at the next start character
    if (errno == EPIPE || errno == ECONNRESET) return true;
    if (errno != EAGAIN && errno != EINTR) return false;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, 20);
    if (p.revents & (POLLERR | POLLHUP)) return true;
  }
  return false;
}

// Stops a server on another thread. True when stop() returned within a generous bound; when
// it hangs, `unblock` runs so that the test can still end.
template <class Server>
bool stopsWithoutHanging(Server& server, const std::function<void()>& unblock) {
  std::promise<void> done;
  std::future<void> stopped = done.get_future();
  std::thread stopper([&] {
    server.stop();
    done.set_value();
  });
  const bool prompt = stopped.wait_for(3s) == std::future_status::ready;
  if (!prompt) unblock();
  stopper.join();
  return prompt;
}

TEST(SimBadClient, AClientThatNeverReadsIsDroppedAndTheNextOneIsServed) {
  TcpServer server;
  ASSERT_TRUE(server.start(0));
  int lazy = connectTo(server.port(), 4096);
  ASSERT_GE(lazy, 0);
  EXPECT_TRUE(floodWithoutReading(lazy, 20s)) << "the client that never reads was not dropped";

  int next = connectTo(server.port());
  ASSERT_GE(next, 0);
  writeAll(next, frame("?IF"));
  EXPECT_TRUE(decode(readMessage(next)).valid) << "the next client was not served";
  // Closing a socket with unread data resets the connection, which ends a blocked send.
  EXPECT_TRUE(stopsWithoutHanging(server, [&] { ::close(std::exchange(lazy, -1)); }));
  if (lazy >= 0) ::close(lazy);
  ::close(next);
}

TEST(SimBadClient, ASilentNewClientDoesNotHoldUpTheServer) {
  TcpServer server;
  ASSERT_TRUE(server.start(0));
  int first = connectTo(server.port());
  writeAll(first, frame("?IF"));
  ASSERT_TRUE(decode(readMessage(first)).valid);

  // Held at its lock, the poll loop sees the first client's request and the new connection
  // in one poll; the new client then says nothing.
  int silent = -1;
  {
    auto hold = server.lock();
    std::this_thread::sleep_for(250ms);
    writeAll(first, frame("?VI"));
    silent = connectTo(server.port());
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_GE(silent, 0);
  std::this_thread::sleep_for(200ms);

  int third = connectTo(server.port());
  ASSERT_GE(third, 0);
  writeAll(third, frame("?IF"));
  EXPECT_TRUE(decode(readMessage(third)).valid) << "a silent client held up the server";
  EXPECT_TRUE(stopsWithoutHanging(server, [&] { ::shutdown(silent, SHUT_RDWR); }));
  for (int fd : {first, silent, third}) ::close(fd);
}

TEST(SimBadClient, ATerminalNobodyReadsDoesNotHoldUpTheLine) {
  const std::string link = tempPath("vkc-sim-unread-pty");
  SerialServer server;
  std::string error;
  ASSERT_TRUE(server.startPty(link, &error)) << error;
  int fd = openTty(link, O_NONBLOCK);
  ASSERT_GE(fd, 0);
  // Far more answer bytes than the terminal holds, none of them read.
  const std::string request = bigAnswerRequest();
  const auto end = std::chrono::steady_clock::now() + 2s;
  for (int i = 0; i < 2000 && std::chrono::steady_clock::now() < end;) {
    if (::write(fd, request.data(), request.size()) > 0) {
      ++i;
    } else {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 20);
    }
  }
  std::this_thread::sleep_for(300ms);

  // The tool throws away what it did not read and asks again: its answer comes.
  ::tcflush(fd, TCIFLUSH);
  writeAll(fd, frame("?IF", 0, 0x7777));
  bool answered = false;
  for (int k = 0; k < 400 && !answered; ++k) {
    std::string message = readMessage(fd, 1000);
    if (message.empty() || message == "EOF") break;
    answered = decode(message).sequence == 0x7777;
  }
  EXPECT_TRUE(answered);

  std::atomic<bool> draining{true};
  std::thread drain;
  EXPECT_TRUE(stopsWithoutHanging(server, [&] {
    drain = std::thread([&] {
      char buffer[4096];
      while (draining) {
        if (::read(fd, buffer, sizeof buffer) <= 0) std::this_thread::sleep_for(1ms);
      }
    });
  }));
  draining = false;
  if (drain.joinable()) drain.join();
  ::close(fd);
}

}  // namespace
}  // namespace vkc::sim::test
