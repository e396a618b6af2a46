// The owner of a connection's other end, from the system's socket tables: the row whose local
// end is the client's and whose remote end is ours.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

#include "remote/peer_owner.h"

namespace vkc::test {
namespace {

// As the kernel writes them on a little-endian machine (each 32-bit word of an address in the
// machine's byte order); only the columns up to the uid matter.
const QByteArray kTcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:1B58 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1 1\n"
    "   1: 0100007F:1B58 0100007F:C350 01 00000000:00000000 00:00000000 00000000     0        0 2 1\n"
    "   2: 0100007F:C350 0100007F:1B58 01 00000000:00000000 00:00000000 00000000  1000        0 3 1\n"
    "   3: 0100007F:C351 0100007F:1B58 01 00000000:00000000 00:00000000 00000000 65534        0 4 1\n";
const QByteArray kTcp6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000001000000:D431 00000000000000000000000001000000:1B58 01 00000000:00000000 00:00000000 00000000  1001        0 5 1\n"
    "   1: 0000000000000000FFFF00000100007F:D432 0000000000000000FFFF00000100007F:1B58 01 00000000:00000000 00:00000000 00000000  1002        0 6 1\n";

TEST(PeerOwner, FindsTheRowWithTheClientsEndsInEitherTable) {
  if (QSysInfo::ByteOrder != QSysInfo::LittleEndian) GTEST_SKIP() << "the sample rows are little-endian";
  const SocketAddress server{QHostAddress(QStringLiteral("127.0.0.1")), 7000};
  const SocketAddress server6{QHostAddress(QStringLiteral("::1")), 7000};
  // The table is held by reference. The garbage row is given a string literal, so a temporary
  // QByteArray is bound there; the brace initialization of the array keeps it alive as long as the
  // array itself.
  struct Case {
    const char* name;
    const QByteArray& table;
    SocketAddress client;
    SocketAddress ours;
    std::optional<uid_t> owner;
  };
  // Direction matters: with the two ends exchanged, the third case matches the server's own row
  // (local 1B58, remote C350) and gets its uid 0. The last IPv6 cases show that an IPv4 address
  // and its ::ffff: form count as equal, whichever side is written which way.
  const Case cases[] = {
      {"IPv4 client", kTcp, {QHostAddress(QStringLiteral("127.0.0.1")), 50000}, server, 1000},
      {"another user's IPv4 client", kTcp, {QHostAddress(QStringLiteral("127.0.0.1")), 50001}, server, 65534},
      {"our own end is not the client's", kTcp, server, {QHostAddress(QStringLiteral("127.0.0.1")), 50000}, 0},
      {"no such port", kTcp, {QHostAddress(QStringLiteral("127.0.0.1")), 50002}, server, std::nullopt},
      {"IPv6 client", kTcp6, {QHostAddress(QStringLiteral("::1")), 54321}, server6, 1001},
      {"IPv4 written as IPv6", kTcp6, {QHostAddress(QStringLiteral("::ffff:127.0.0.1")), 54322}, server, 1002},
      {"IPv4 address asked as IPv6", kTcp6, {QHostAddress(QStringLiteral("127.0.0.1")), 54322},
       {QHostAddress(QStringLiteral("::ffff:127.0.0.1")), 7000}, 1002},
      {"garbage", "no table at all\nx y z\n", server, server, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison is between optionals, so a found owner 0 stays distinct from no owner at all.
    EXPECT_EQ(socketOwner(c.table, c.client, c.ours), c.owner);
  }
}

// This one reads the running system's tables. Port 0 lets the system pick a free port, so the test
// cannot collide with another listener.
TEST(PeerOwner, ALoopbackConnectionOfOurOwnBelongsToUs) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, server.serverPort());
  ASSERT_TRUE(client.waitForConnected(1000));
  ASSERT_TRUE(server.waitForNewConnection(1000));
  // The client's port is chosen by the system while connecting, so it can be read only after
  // waitForConnected has succeeded.
  const SocketAddress clientEnd{client.localAddress(), client.localPort()};
  const SocketAddress serverEnd{QHostAddress::LocalHost, server.serverPort()};
  EXPECT_EQ(localPeerOwner(clientEnd, serverEnd), ::geteuid());
  // Same address and server end, but a client port that is not the connection's: a match on the
  // address alone must not be enough.
  EXPECT_EQ(localPeerOwner({clientEnd.address, 1}, serverEnd), std::nullopt);
}

}  // namespace
}  // namespace vkc::test
