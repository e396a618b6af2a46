// The Ethernet link against a raw TCP peer in the test: what it reads, what it drops, and
// when it gives up.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "tests/connection/link_fixture.h"

namespace vkc::testing {
namespace {

// A listening socket on a free local port; the test accepts and writes from its own thread.
class RawPeer {
 public:
  RawPeer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listen_, 4);
    socklen_t length = sizeof address;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~RawPeer() {
    if (client_ >= 0) ::close(client_);
    ::close(listen_);
  }
  void accept() { client_ = ::accept(listen_, nullptr, nullptr); }
  void send(const std::string& bytes) { ASSERT_EQ(::send(client_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size())); }
  std::string receive() {
    char buffer[1000];
    const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }
  void hangUp() {
    ::close(client_);
    client_ = -1;
  }
  std::uint16_t port = 0;

 private:
  int listen_ = -1;
  int client_ = -1;
};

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
  peer.send(replyFrame(0, 1, "STALE"));
  settle();
  ASSERT_TRUE(link.takeOver());
  peer.send(replyFrame(0, 2, "FRESH"));
  link.receiveFrame(receiver);
  ASSERT_TRUE(store.USB_FrameReceived);
  EXPECT_STREQ(store.USB_FrameData.data(), "FRESH");
  EXPECT_EQ(commErrors, 0);
}

TEST_F(EthernetLinkTest, OnlyTheFirstOfTwoMessagesInOneReadIsDelivered) {
  connect();
  ASSERT_TRUE(link.takeOver());
  peer.send(replyFrame(0, 1, "ONE") + replyFrame(0, 2, "TWO"));
  settle();
  link.receiveFrame(receiver);
  EXPECT_EQ(store.USB_FrameSequenceNr, 1u);
  store.USB_FrameReceived = false;
  // The second went with the rest of the read; nothing more comes, so the read times out.
  link.receiveFrame(receiver);
  EXPECT_FALSE(store.USB_FrameReceived);
  EXPECT_EQ(commErrors, 1);
}

TEST_F(EthernetLinkTest, ReplySplitOverSeveralReadsIsAssembled) {
  connect();
  ASSERT_TRUE(link.takeOver());
  const std::string reply = replyFrame(0, 7, "SPLIT");
  std::thread writer([&] {
    for (char c : reply) {
      peer.send(std::string(1, c));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  link.receiveFrame(receiver);
  writer.join();
  ASSERT_TRUE(store.USB_FrameReceived);
  EXPECT_STREQ(store.USB_FrameData.data(), "SPLIT");
  EXPECT_EQ(commErrors, 0);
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

TEST_F(EthernetLinkTest, SilentPeerFailsAfterTheReceiveTimeout) {
  connect();
  ASSERT_TRUE(link.takeOver());
  state.ETH_QueryTimeout = 50;
  const auto start = std::chrono::steady_clock::now();
  link.receiveFrame(receiver);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_EQ(commErrors, 1);
  EXPECT_EQ(sleeper.pauses, 0);
}

TEST_F(EthernetLinkTest, SendingWithoutAConnectionRunsTheErrorHandling) {
  link.sendFrame(*BuildRequestFrame('%', 0, 3, "?VI", 1));
  link.receiveFrame(receiver);
  EXPECT_EQ(commErrors, 2);
  EXPECT_FALSE(link.startConnect(""));
}

TEST(EthernetConnection, UnreachableHostStartsANewAttemptEveryTwelfthCycle) {
  // A port nobody listens on: every attempt is refused.
  std::uint16_t port = 0;
  {
    RawPeer closed;
    port = closed.port;
  }
  LinkFixture f;
  EthernetLink unreachable(f.state, f.sleeper, port);
  ConnectionManager manager(f.state, f.controls, f.debug, f.requests, f.usb, unreachable, f.sleeper);
  f.controls["comboBox_ServiceSoftware_Connection"].setSelectedIndex(1);
  f.controls["textBox_Ethernet_IP"].setText("127.0.0.1");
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

TEST(EthernetConnection, HostThatCannotBeResolvedShowsTheDataLinkError) {
  LinkFixture f;
  f.selectLink("Ethernet", "no such host.invalid");
  f.ethSteps(1);
  EXPECT_EQ(f.status(), "Device DataLink Error");
  EXPECT_EQ(f.manager.ethernetState(), ConnectionManager::kEthConnect);
}

}  // namespace
}  // namespace vkc::testing
