// The Ethernet link against raw TCP peers in the test: how it connects (host texts, names with
// several addresses, name lookups that are slow or find nothing, none of which may hold up the
// cycle that polls them), what it reads, what it drops, and when it gives up, also against
// peers that trickle, flood or never read.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "tests/connection/link_fixture.h"
#include "tests/connection/tcp_peer.h"

namespace vkc::testing {
namespace {

using namespace std::chrono_literals;

struct EthernetLinkTest : ::testing::Test {
  EthernetLinkTest() {
    link.setCommError([this] {
      ++commErrors;
      link.close();
    });
    state.ETH_QueryTimeout = 500;
  }
  void connect() {
    ASSERT_TRUE(link.startConnect("127.0.0.1"));
    peer.accept();
    for (int i = 0; i < 100 && !link.isConnected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(link.isConnected());
  }
  // Waits until the peer's bytes have surely arrived in the link's socket.
  static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

  RawPeer peer;
  LinkState state;
  CountingSleeper sleeper;
  EthernetLink link{state, sleeper, peer.port};
  ReceivedMessageStore store;
  FrameReceiver receiver{store};
  int commErrors = 0;
};

TEST_F(EthernetLinkTest, BytesSentBeforeTheTakeOverAreDropped) {
  connect();
  ASSERT_TRUE(peer.send(replyFrame(0, 1, "STALE")));
  settle();
  ASSERT_TRUE(link.takeOver());
  ASSERT_TRUE(peer.send(replyFrame(0, 2, "FRESH")));
  link.receiveFrame(receiver);
  ASSERT_TRUE(store.USB_FrameReceived);
  EXPECT_STREQ(store.USB_FrameData.data(), "FRESH");
  EXPECT_EQ(commErrors, 0);
}

TEST_F(EthernetLinkTest, OnlyTheFirstOfTwoMessagesInOneReadIsDelivered) {
  connect();
  ASSERT_TRUE(link.takeOver());
  ASSERT_TRUE(peer.send(replyFrame(0, 1, "ONE") + replyFrame(0, 2, "TWO")));
  settle();
  link.receiveFrame(receiver);
  EXPECT_EQ(store.USB_FrameSequenceNr, 1u);
  store.USB_FrameReceived = false;
  // The second went with the rest of the read; nothing more comes, so the read times out.
  link.receiveFrame(receiver);
  EXPECT_FALSE(store.USB_FrameReceived);
  EXPECT_EQ(commErrors, 1);
}

TEST_F(EthernetLinkTest, ReplyInOneBytePiecesIsAssembled) {
  // More pieces than there are receive passes: only empty reads may count as passes.
  connect();
  ASSERT_TRUE(link.takeOver());
  state.ETH_QueryTimeout = 32000;
  const std::string data(399, 'D');
  const std::string reply = replyFrame(0, 7, data);
  ASSERT_EQ(reply.size(), 411u);
  std::thread writer([&] {
    for (char c : reply) {
      if (!peer.send(std::string(1, c))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  link.receiveFrame(receiver);
  writer.join();
  ASSERT_TRUE(store.USB_FrameReceived);
  EXPECT_EQ(store.USB_FrameData.data(), data);
  EXPECT_EQ(commErrors, 0);
}

// With waiting work, a request's wait is polled in slices with the work run between them: the
// answer the peer sends meanwhile (here from inside the work itself) is still taken, and the
// wait keeps its deadline.
TEST_F(EthernetLinkTest, WaitingWorkRunsBetweenTheSlicesOfAWait) {
  connect();
  ASSERT_TRUE(link.takeOver());
  int served = 0;
  bool answered = false;
  link.setWhileWaiting([&] {
    if (++served == 5 && !answered) answered = peer.send(replyFrame(0, 3, "LATE"));
  });
  link.receiveFrame(receiver);
  ASSERT_TRUE(store.USB_FrameReceived);
  EXPECT_STREQ(store.USB_FrameData.data(), "LATE");
  EXPECT_GE(served, 5);
  EXPECT_EQ(commErrors, 0);

  // A silent peer: the work runs all along, and the wait still ends at its deadline.
  store.USB_FrameReceived = false;
  state.ETH_QueryTimeout = 20;
  served = 0;
  link.receiveFrame(receiver);
  EXPECT_FALSE(store.USB_FrameReceived);
  EXPECT_EQ(commErrors, 1);
  EXPECT_GE(served, 1);
  EXPECT_LE(served, 20);
}

TEST_F(EthernetLinkTest, WritesTheWholeFrameAtOnce) {
  connect();
  ASSERT_TRUE(link.takeOver());
  link.sendFrame(*BuildRequestFrame('%', 0, 3, "?VI", 0x1234));
  EXPECT_EQ(peer.receive(), "%001234?VI9CC7\r");
}

TEST_F(EthernetLinkTest, ClosedConnectionFailsAfterThePasses) {
  connect();
  ASSERT_TRUE(link.takeOver());
  peer.hangUp();
  settle();
  link.receiveFrame(receiver);
  EXPECT_EQ(commErrors, 1);
  EXPECT_EQ(sleeper.pauses, EthernetLink::kReceivePasses);
  EXPECT_FALSE(link.hasSocket());
}

// A peer that writes from its own thread until the link has gone or the test stops it.
struct HostilePeer {
  const char* name;
  std::function<bool(RawPeer&, std::size_t call)> writeSome;  // false: stop writing
};

// Bytes that begin a reply but never end it.
const std::string kEndlessReply = "!00" + std::string(4000, '5');

const HostilePeer kHostilePeers[] = {
    {"silent", [](RawPeer&, std::size_t) {
       std::this_thread::sleep_for(std::chrono::milliseconds(10));
       return true;
     }},
    {"one byte per 200 ms", [](RawPeer& peer, std::size_t call) {
       std::this_thread::sleep_for(std::chrono::milliseconds(200));
       return peer.send(kEndlessReply.substr(call % kEndlessReply.size(), 1));
     }},
    {"endless stream", [](RawPeer& peer, std::size_t) { return peer.send(kEndlessReply); }},
};

TEST_F(EthernetLinkTest, HostilePeerCannotHoldARequestPastItsDeadline) {
  constexpr auto kDeadline = std::chrono::milliseconds(1000);
  for (const HostilePeer& hostile : kHostilePeers) {
    SCOPED_TRACE(hostile.name);
    RawPeer peer;
    EthernetLink link{state, sleeper, peer.port};
    int errors = 0;
    link.setCommError([&] {
      ++errors;
      link.close();
    });
    ASSERT_TRUE(link.startConnect("127.0.0.1"));
    peer.accept();
    for (int i = 0; i < 1000 && !link.isConnected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(link.takeOver());
    state.ETH_QueryTimeout = static_cast<std::uint32_t>(kDeadline.count());
    // Bounded in any case, so that a link that ignores its deadline fails the test instead of
    // hanging it.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      const auto end = std::chrono::steady_clock::now() + 20 * kDeadline;
      for (std::size_t call = 0; !stop && std::chrono::steady_clock::now() < end && hostile.writeSome(peer, call);
           ++call) {
      }
    });
    const int pausesBefore = sleeper.pauses;
    const auto start = std::chrono::steady_clock::now();
    link.sendFrame(*BuildRequestFrame('%', 0, 3, "?VI", 1));
    link.receiveFrame(receiver);
    const auto took = std::chrono::steady_clock::now() - start;
    stop = true;
    link.close();
    writer.join();
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(store.USB_FrameReceived);
    EXPECT_GE(took, kDeadline);
    EXPECT_LT(took, 3 * kDeadline);
    EXPECT_EQ(sleeper.pauses, pausesBefore) << "bytes that arrive are no empty passes";
  }
}

TEST_F(EthernetLinkTest, PeerThatNeverReadsFailsTheSendAtTheDeadline) {
  connect();
  ASSERT_TRUE(link.takeOver());
  state.ETH_QueryTimeout = 200;
  // Should the link wait without a bound, the peer's hang-up after a while ends the wait, and the
  // time taken shows it.
  std::promise<void> done;
  std::thread watchdog([&, finished = done.get_future()] {
    if (finished.wait_for(10s) == std::future_status::timeout) peer.hangUp();
  });
  // Full frames fill the socket buffers of both sides within a few megabytes.
  const auto frame = BuildRequestFrame('%', 0, kMaxPayloadLength, std::string(kMaxPayloadLength, 'P').c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  for (int sends = 0; commErrors == 0 && sends < 100000; ++sends) link.sendFrame(*frame);
  const auto took = std::chrono::steady_clock::now() - start;
  done.set_value();
  watchdog.join();
  EXPECT_EQ(commErrors, 1);
  EXPECT_FALSE(link.hasSocket());
  EXPECT_LT(took, 5s);
}

TEST_F(EthernetLinkTest, SendingWithoutAConnectionRunsTheErrorHandling) {
  link.sendFrame(*BuildRequestFrame('%', 0, 3, "?VI", 1));
  link.receiveFrame(receiver);
  EXPECT_EQ(commErrors, 2);
  EXPECT_FALSE(link.startConnect(""));
}

// ---- Connecting: host texts, names with several addresses, slow and failing lookups ----

struct EthernetConnectTest : ::testing::Test {
  // Polls as the cycle does, with pauses between the checks.
  bool connectsWithin(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (link.isConnected()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  // Which peer the link reached: the one that accepts and then sees the link's frame.
  static bool reached(RawPeer& peer, EthernetLink& link) {
    if (!link.takeOver()) return false;
    link.sendFrame(*BuildRequestFrame('%', 0, 3, "?VI", 1));
    peer.accept();
    return !peer.receive().empty();
  }

  RawPeer peer{"127.0.0.1"};
  LinkState state;
  CountingSleeper sleeper;
  EthernetLink link{state, sleeper, peer.port};
};

TEST_F(EthernetConnectTest, HostTextsReachAListenerOnTheIPv4LoopbackOnly) {
  // A stock system may resolve "localhost" to ::1 first, where nothing listens.
  for (const char* host : {"127.0.0.1", "localhost", "  localhost  ", "[::ffff:127.0.0.1]"}) {
    SCOPED_TRACE(host);
    RawPeer listener("127.0.0.1");
    EthernetLink candidate{state, sleeper, listener.port};
    ASSERT_TRUE(candidate.startConnect(QString::fromLatin1(host)));
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!candidate.isConnected() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(candidate.isConnected());
    EXPECT_TRUE(reached(listener, candidate));
  }
}

TEST_F(EthernetConnectTest, TextsThatCannotNameAHostFailAtOnceWithoutALookup) {
  std::atomic<int> lookups{0};
  link.setResolver([&lookups](const std::string&, std::uint16_t) {
    ++lookups;
    return std::vector<ResolvedAddress>{};
  });
  for (const QString& host : {QString(), QStringLiteral("   "), QStringLiteral("no such host"),
                              QStringLiteral("tab\there"), QString(300, QLatin1Char('a'))}) {
    SCOPED_TRACE(host.toStdString());
    EXPECT_FALSE(link.startConnect(host));
    EXPECT_FALSE(link.isConnected());
  }
  EXPECT_EQ(lookups, 0);
}

TEST_F(EthernetConnectTest, EveryAddressOfANameIsTriedInTurn) {
  // ::1 refuses (nothing listens there), then IPv4 answers.
  std::string askedFor;
  std::promise<void> asked;
  link.setResolver([&, port = peer.port](const std::string& host, std::uint16_t askedPort) {
    askedFor = host + ":" + std::to_string(askedPort);
    asked.set_value();
    return std::vector<ResolvedAddress>{RawPeer::loopback("::1", port), RawPeer::loopback("127.0.0.1", port)};
  });
  ASSERT_TRUE(link.startConnect(QStringLiteral("controller.example")));
  ASSERT_TRUE(connectsWithin(5000ms));
  asked.get_future().wait();
  EXPECT_EQ(askedFor, "controller.example:" + std::to_string(peer.port));
  EXPECT_TRUE(reached(peer, link));
}

TEST_F(EthernetConnectTest, AnAddressThatNeverAnswersDoesNotHoldUpTheNext) {
  // A listener whose only queue place is taken drops further connection requests unanswered.
  RawPeer blackHole("127.0.0.1", 0);
  const ResolvedAddress blackHoleAddress = RawPeer::loopback("127.0.0.1", blackHole.port);
  const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
  const auto* target = reinterpret_cast<const sockaddr*>(&blackHoleAddress.storage);
  ASSERT_EQ(::connect(filler, target, blackHoleAddress.length), 0);
  link.setResolver([&](const std::string&, std::uint16_t) {
    return std::vector<ResolvedAddress>{blackHoleAddress, RawPeer::loopback("127.0.0.1", peer.port)};
  });
  ASSERT_TRUE(link.startConnect(QStringLiteral("controller.example")));
  EXPECT_TRUE(connectsWithin(5000ms));
  EXPECT_TRUE(reached(peer, link));
  ::close(filler);
}

TEST_F(EthernetConnectTest, ASlowLookupHoldsNothingAndIsNotStartedTwice) {
  // The lookup waits until the test lets it go (bounded, so that a link that waits for it
  // fails the test instead of hanging it).
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  auto lookups = std::make_shared<std::atomic<int>>(0);
  link.setResolver([released, lookups, port = peer.port](const std::string&, std::uint16_t) {
    ++*lookups;
    released.wait_for(10s);
    return std::vector<ResolvedAddress>{RawPeer::loopback("127.0.0.1", port)};
  });
  ASSERT_TRUE(link.startConnect(QStringLiteral("slow.example")));
  for (int check = 0; check < 3; ++check) {
    EXPECT_FALSE(link.isConnected());
    EXPECT_FALSE(link.hostNotFound());
  }
  // The connection manager gives the attempt up and starts over while the lookup still runs.
  ASSERT_TRUE(link.startConnect(QStringLiteral("slow.example")));
  EXPECT_FALSE(link.isConnected());
  release->set_value();
  EXPECT_TRUE(connectsWithin(5000ms));
  EXPECT_EQ(*lookups, 1);
}

TEST_F(EthernetConnectTest, UnresolvableNameEndsAsHostNotFound) {
  ASSERT_TRUE(link.startConnect(QStringLiteral("nonexistent.invalid")));
  EXPECT_FALSE(link.isConnected());
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (!link.hostNotFound() && std::chrono::steady_clock::now() < end) {
    EXPECT_FALSE(link.isConnected());
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(link.hostNotFound());
  EXPECT_FALSE(link.isConnected());
  // A new attempt looks the name up again: it may resolve by now.
  ASSERT_TRUE(link.startConnect(QStringLiteral("nonexistent.invalid")));
  EXPECT_FALSE(link.hostNotFound());
}

// ---- The connection manager over the Ethernet link ----

TEST(EthernetConnection, UnreachableHostStartsANewAttemptEveryTwelfthCycle) {
  // A port nobody listens on: every attempt is refused.
  std::uint16_t port = 0;
  {
    RawPeer closed;
    port = closed.port;
  }
  LinkFixture f;
  EthernetLink unreachable(f.state, f.sleeper, port);
  ConnectionManager manager(f.state, f.requests, f.usb, unreachable, f.sleeper);
  manager.setView(&f.view);
  f.settings.link = QStringLiteral("Ethernet");
  f.settings.host = QStringLiteral("127.0.0.1");
  manager.setSettings(f.settings);
  manager.ChangeServiceCommunication();
  EXPECT_EQ(f.status(), "Connecting Ehernet: ...");
  for (int attempt = 0; attempt < 2; ++attempt) {
    manager.ETH_ComManagement();
    EXPECT_EQ(manager.ethernetState(), ConnectionManager::kEthWaitConnection);
    for (int check = 0; check < 11; ++check) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      manager.ETH_ComManagement();
    }
    EXPECT_EQ(manager.ethernetState(), ConnectionManager::kEthConnect);
  }
  EXPECT_EQ(f.status(), "Connecting Ehernet: ...");
  EXPECT_FALSE(f.state.FTDI_Connected);
}

TEST(EthernetConnection, HostTextThatCannotNameAHostShowsTheDataLinkErrorAtOnce) {
  LinkFixture f;
  f.selectLink("Ethernet", "no such host.invalid");
  f.ethSteps(1);
  EXPECT_EQ(f.status(), "Device DataLink Error");
  EXPECT_EQ(f.manager.ethernetState(), ConnectionManager::kEthConnect);
}

TEST(EthernetConnection, HostNameReachesAControllerListeningOnlyOnIPv4) {
  RawPeer controller("127.0.0.1");
  LinkFixture f{controller.port};
  f.selectLink("Ethernet", "localhost");
  for (int step = 0; step < 500 && !f.state.FTDI_Connected; ++step) {
    f.ethSteps(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(f.state.FTDI_Connected);
  EXPECT_EQ(f.status(), "Device DataLink connected");
}

}  // namespace
}  // namespace vkc::testing
