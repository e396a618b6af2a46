// The owner of a connection's other end, as the kernel answers for the exact pair of ends: the
// answer's parser on hand-made answers (rows of other ends, errors, cut and foreign messages),
// and the live answer for our own connections while they stand and once their client closed.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "remote/peer_owner.h"

namespace vkc::test {
namespace {

const SocketAddress kClient{QHostAddress(QStringLiteral("127.0.0.1")), 50000};
const SocketAddress kServer{QHostAddress(QStringLiteral("127.0.0.1")), 7000};
constexpr std::uint32_t kSequence = 42;

void putIpv4(const char* text, __be32 (&words)[4]) {
  std::memset(words, 0, sizeof words);
  const quint32 networkOrder = qToBigEndian(QHostAddress(QString::fromLatin1(text)).toIPv4Address());
  std::memcpy(words, &networkOrder, 4);
}

void putIpv6(const char* text, __be32 (&words)[4]) {
  const Q_IPV6ADDR bytes = QHostAddress(QString::fromLatin1(text)).toIPv6Address();
  std::memcpy(words, bytes.c, 16);
}

// One netlink message of `type` as the kernel sends it: the header, then `body`.
template <typename Body>
QByteArray netlinkMessage(std::uint16_t type, std::uint32_t sequence, const Body& body) {
  struct {
    nlmsghdr header;
    Body body;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = type;
  message.header.nlmsg_seq = sequence;
  message.body = body;
  return QByteArray(reinterpret_cast<const char*>(&message), sizeof message);
}

// One socket row as the kernel sends it, for the client's end `source` to `destination`.
QByteArray row(std::uint8_t family, const char* source, quint16 sourcePort, const char* destination,
               quint16 destinationPort, std::uint8_t state, std::uint32_t uid, std::uint32_t sequence = kSequence) {
  inet_diag_msg socketRow{};
  socketRow.idiag_family = family;
  socketRow.idiag_state = state;
  socketRow.idiag_uid = uid;
  socketRow.id.idiag_sport = qToBigEndian(sourcePort);
  socketRow.id.idiag_dport = qToBigEndian(destinationPort);
  if (family == AF_INET) {
    putIpv4(source, socketRow.id.idiag_src);
    putIpv4(destination, socketRow.id.idiag_dst);
  } else {
    putIpv6(source, socketRow.id.idiag_src);
    putIpv6(destination, socketRow.id.idiag_dst);
  }
  return netlinkMessage(SOCK_DIAG_BY_FAMILY, sequence, socketRow);
}

QByteArray errorMessage(int error, std::uint32_t sequence = kSequence) {
  nlmsgerr answer{};
  answer.error = error;
  return netlinkMessage(NLMSG_ERROR, sequence, answer);
}

TEST(PeerSocketReply, OnlyARowOfTheExactEndsAndOurSequenceCounts) {
  const QByteArray live = row(AF_INET, "127.0.0.1", 50000, "127.0.0.1", 7000, 1, 1000);
  QByteArray cut = live;
  cut.chop(8);
  QByteArray wrongLength = live;
  const std::uint32_t tooLong = static_cast<std::uint32_t>(live.size()) + 4;
  std::memcpy(wrongLength.data(), &tooLong, 4);
  struct Case {
    const char* name;
    QByteArray reply;
    PeerSocket::Lookup lookup;
    std::uint8_t state;
    uid_t uid;
  };
  const Case cases[] = {
      {"a live row", live, PeerSocket::Lookup::Found, 1, 1000},
      {"an orphan after its program closed", row(AF_INET, "127.0.0.1", 50000, "127.0.0.1", 7000, 5, 0),
       PeerSocket::Lookup::Found, 5, 0},
      {"an IPv4 client of a dual-stack socket", row(AF_INET6, "::ffff:127.0.0.1", 50000, "::ffff:127.0.0.1", 7000, 1, 7),
       PeerSocket::Lookup::Found, 1, 7},
      {"a row of another client's port", row(AF_INET, "127.0.0.1", 50001, "127.0.0.1", 7000, 1, 0),
       PeerSocket::Lookup::NotFound, 0, 0},
      {"a listener the lookup fell back to", row(AF_INET, "127.0.0.1", 50000, "0.0.0.0", 0, 10, 0),
       PeerSocket::Lookup::NotFound, 0, 0},
      {"our own end, not the client's", row(AF_INET, "127.0.0.1", 7000, "127.0.0.1", 50000, 1, 0),
       PeerSocket::Lookup::NotFound, 0, 0},
      {"an answer to another question first", row(AF_INET, "127.0.0.1", 50000, "127.0.0.1", 7000, 1, 0, 41) + live,
       PeerSocket::Lookup::Found, 1, 1000},
      {"only an answer to another question", row(AF_INET, "127.0.0.1", 50000, "127.0.0.1", 7000, 1, 0, 41),
       PeerSocket::Lookup::Failed, 0, 0},
      {"no such socket", errorMessage(-ENOENT), PeerSocket::Lookup::NotFound, 0, 0},
      {"the kernel refuses", errorMessage(-EPERM), PeerSocket::Lookup::Failed, 0, 0},
      {"an acknowledgement, then the row", errorMessage(0) + live, PeerSocket::Lookup::Found, 1, 1000},
      {"a row cut short", cut, PeerSocket::Lookup::Failed, 0, 0},
      {"a length beyond the answer", wrongLength, PeerSocket::Lookup::Failed, 0, 0},
      {"nothing", QByteArray(), PeerSocket::Lookup::Failed, 0, 0},
      {"garbage", QByteArray("no netlink message at all"), PeerSocket::Lookup::Failed, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PeerSocket socket = parsePeerSocketReply(c.reply, kClient, kServer, kSequence);
    EXPECT_EQ(socket.lookup, c.lookup) << socket.error.toStdString();
    if (c.lookup == PeerSocket::Lookup::Found) {
      EXPECT_EQ(socket.state, c.state);
      EXPECT_EQ(socket.uid, c.uid);
    }
    if (c.lookup == PeerSocket::Lookup::Failed) EXPECT_FALSE(socket.error.isEmpty());
  }
  // Only the live state is a live connection.
  EXPECT_TRUE(parsePeerSocketReply(live, kClient, kServer, kSequence).established());
  EXPECT_FALSE(parsePeerSocketReply(cases[1].reply, kClient, kServer, kSequence).established());
  EXPECT_EQ(parsePeerSocketReply(cases[1].reply, kClient, kServer, kSequence).stateName(), QStringLiteral("FIN_WAIT2"));
}

TEST(PeerSocketReply, TheQuestionNamesTheClientsEndFirstAndIpv4InItsOwnFamily) {
  struct Case {
    const char* name;
    SocketAddress client;
    SocketAddress ours;
    std::uint8_t family;
  };
  const Case cases[] = {
      {"IPv4", kClient, kServer, AF_INET},
      {"IPv4 seen by a dual-stack listener", {QHostAddress(QStringLiteral("::ffff:127.0.0.1")), 50000},
       {QHostAddress(QStringLiteral("::ffff:127.0.0.1")), 7000}, AF_INET},
      {"IPv6", {QHostAddress(QStringLiteral("::1")), 50000}, {QHostAddress(QStringLiteral("::1")), 7000}, AF_INET6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray request = peerSocketRequest(c.client, c.ours, 9);
    ASSERT_EQ(request.size(), static_cast<qsizetype>(sizeof(nlmsghdr) + sizeof(inet_diag_req_v2)));
    nlmsghdr header;
    inet_diag_req_v2 question;
    std::memcpy(&header, request.constData(), sizeof header);
    std::memcpy(&question, request.constData() + sizeof header, sizeof question);
    EXPECT_EQ(header.nlmsg_seq, 9U);
    EXPECT_EQ(header.nlmsg_flags & NLM_F_DUMP, 0) << "one socket, not a dump of all";
    EXPECT_EQ(question.sdiag_family, c.family);
    EXPECT_EQ(question.sdiag_protocol, IPPROTO_TCP);
    EXPECT_EQ(qFromBigEndian(question.id.idiag_sport), 50000);
    EXPECT_EQ(qFromBigEndian(question.id.idiag_dport), 7000);
  }
}

// A connection of ours through a listener on `listenOn`, with the client's and the server's ends.
struct LiveConnection {
  explicit LiveConnection(const QHostAddress& listenOn, const QHostAddress& connectTo) {
    listening = server.listen(listenOn, 0);
    if (!listening) return;
    client.connectToHost(connectTo, server.serverPort());
    connected = client.waitForConnected(1000) && server.waitForNewConnection(1000);
    if (!connected) return;
    accepted = server.nextPendingConnection();
    clientEnd = {accepted->peerAddress(), accepted->peerPort()};
    serverEnd = {accepted->localAddress(), accepted->localPort()};
  }
  QTcpServer server;
  QTcpSocket client;
  QTcpSocket* accepted = nullptr;
  bool listening = false;
  bool connected = false;
  SocketAddress clientEnd;
  SocketAddress serverEnd;
};

TEST(PeerSocketLookup, OurLiveConnectionIsOursAndAClosedOneIsNoLongerLive) {
  struct Case {
    const char* name;
    QHostAddress listenOn;
    QHostAddress connectTo;
  };
  const Case cases[] = {
      {"IPv4", QHostAddress::LocalHost, QHostAddress::LocalHost},
      {"IPv6", QHostAddress::LocalHostIPv6, QHostAddress::LocalHostIPv6},
      {"IPv4 to a dual-stack listener", QHostAddress::Any, QHostAddress::LocalHost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveConnection connection(c.listenOn, c.connectTo);
    if (!connection.listening) {
      ADD_FAILURE() << "cannot listen on " << c.listenOn.toString().toStdString();
      continue;
    }
    ASSERT_TRUE(connection.connected);
    const PeerSocket live = lookUpPeerSocket(connection.clientEnd, connection.serverEnd);
    ASSERT_EQ(live.lookup, PeerSocket::Lookup::Found) << live.error.toStdString();
    EXPECT_TRUE(live.established()) << live.stateName().toStdString();
    EXPECT_EQ(live.uid, ::geteuid());
    EXPECT_EQ(lookUpPeerSocket({connection.clientEnd.address, 1}, connection.serverEnd).lookup,
              PeerSocket::Lookup::NotFound);
    // Closed by its program while our end still stands: the kernel keeps it, closing.
    connection.client.abort();
    const PeerSocket closed = lookUpPeerSocket(connection.clientEnd, connection.serverEnd);
    EXPECT_FALSE(closed.established()) << closed.stateName().toStdString();
  }
}

}  // namespace
}  // namespace vkc::test
