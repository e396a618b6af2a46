// The remote server over real sockets on the loopback interface: one step per call, never
// waiting, one client at a time and the next one after it leaves, bounded input, and a listener
// that cannot be opened reported and tried again. Clients that do not speak the protocol, that
// wait their turn, are gone, idle or leave their replies unread, and clients of other users.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "remote/remote_server.h"

namespace vkc::test {
namespace {

struct ServerFixture : ::testing::Test {
  ServerFixture() { server.setEndpoint(QHostAddress::LocalHost, 0); }

  RemoteServer::Hooks hooks() {
    return {[this](const QString& request, RemoteReply& reply) {
              requests << request;
              busyWhileProcessing << activity.busy();
              if (request == QLatin1String("Raise")) {  // a command that hands work to the cycle
                reply.SeSoTCP_AddTxMessage(QStringLiteral("OK"));
                reply.answerAfterCycle();
                return;
              }
              if (request == QLatin1String("Big")) {
                reply.SeSoTCP_AddTxMessage(QString(kBigReply, QLatin1Char('b')));
                return;
              }
              reply.SeSoTCP_AddTxMessage(request == QLatin1String("Is Connected") ? kOkIfNoComError : request);
            },
            [this] { return connection; },
            [this](const QString& line) { debugLines << line; },
            [this](const QString& text) { status = text; },
            {}};
  }

  // Steps the server until `client` has a whole line, at most `steps` times.
  QByteArray exchange(QTcpSocket& client, const QByteArray& line, int steps = 50) {
    client.write(line);
    client.waitForBytesWritten(1000);
    for (int i = 0; i < steps && !client.canReadLine(); ++i) {
      server.SeSoTCP_Run();
      client.waitForReadyRead(10);
    }
    return client.readLine();
  }

  std::unique_ptr<QTcpSocket> connectClient() {
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(QHostAddress::LocalHost, server.listeningPort());
    EXPECT_TRUE(client->waitForConnected(1000));
    for (int i = 0; i < 20 && server.state() != RemoteServer::WaitingForRequest; ++i) server.SeSoTCP_Run();
    EXPECT_EQ(server.state(), RemoteServer::WaitingForRequest);
    return client;
  }

  // Runs the server `steps` times with the event loop in between, as the window's cycle does.
  void run(int steps) {
    for (int i = 0; i < steps; ++i) {
      server.SeSoTCP_Run();
      QCoreApplication::processEvents();
    }
  }

  // True once the server has closed `client`'s connection (it reads the end of the stream).
  static bool closedByServer(QTcpSocket& client) {
    client.waitForReadyRead(200);
    client.readAll();
    return client.state() != QAbstractSocket::ConnectedState;
  }

  static constexpr qsizetype kBigReply = 8 * 1024 * 1024;

  // Between cycles the event loop alone serves the client, as the window's does.
  QByteArray waitBetweenCycles(QTcpSocket& client, int turns = 200) {
    for (int i = 0; i < turns && !client.canReadLine(); ++i) {
      QCoreApplication::processEvents();
      client.waitForReadyRead(5);
    }
    return client.readLine();
  }

  QStringList requests;
  QList<bool> busyWhileProcessing;
  CycleActivity activity;
  QStringList debugLines;
  QString status;
  QString connection = QStringLiteral("OK");
  qint64 now = 0;
  RemoteServer server{hooks(), 0};
};

// A plain socket for what Qt's would hide: its own small buffers, a reset instead of a close.
struct RawClient {
  explicit RawClient(quint16 port, int sendBuffer = 0, int receiveBuffer = 0) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sendBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() {
    if (fd >= 0) ::close(fd);
  }
  // Sends what the system takes without waiting, up to `total` bytes; returns how much it took.
  qint64 push(char fill, qint64 total) {
    const QByteArray chunk(64 * 1024, fill);
    qint64 sent = 0;
    while (sent < total) {
      const auto size = static_cast<size_t>(std::min<qint64>(chunk.size(), total - sent));
      const ssize_t n = ::send(fd, chunk.constData(), size, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += n;
    }
    return sent;
  }
  void reset() {
    const linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
    fd = -1;
  }
  int fd = -1;
  bool connected = false;
};

TEST_F(ServerFixture, AnswersTheRequestInItsStepAndServesTheNextClientAfterTheFirstLeaves) {
  server.SeSoTCP_Run();
  ASSERT_EQ(server.state(), RemoteServer::Listening);
  ASSERT_NE(server.listeningPort(), 0);

  auto first = connectClient();
  EXPECT_EQ(exchange(*first, ">Is Connected\r"), QByteArray(">OK\r\n"));
  connection = QStringLiteral("ERROR COM");
  EXPECT_EQ(exchange(*first, "x>Is Connected\r\n"), QByteArray(">ERROR COM\r\n"));
  first->disconnectFromHost();
  first.reset();
  for (int i = 0; i < 20 && server.state() != RemoteServer::Listening; ++i) server.SeSoTCP_Run();
  EXPECT_EQ(server.state(), RemoteServer::Listening);

  auto second = connectClient();
  EXPECT_EQ(exchange(*second, ">Hello\r"), QByteArray(">Hello\r\n"));
  EXPECT_EQ(requests, (QStringList{QStringLiteral("Is Connected"), QStringLiteral("Is Connected"), QStringLiteral("Hello")}));
}

// Between cycles a request is answered at once, on the event thread, without any step of the
// cycle and without time passing; the answer runs as device work, so no cycle starts inside it.
// A request that hands work to the cycle is answered after the cycle's next step.
TEST_F(ServerFixture, BetweenCyclesARequestIsAnsweredAtOnceUnlessItHandsWorkToTheCycle) {
  server.setClock([this] { return now; });
  server.answerBetweenCycles(activity);
  server.SeSoTCP_Run();
  ASSERT_EQ(server.state(), RemoteServer::Listening);

  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, server.listeningPort());
  ASSERT_TRUE(client.waitForConnected(1000));
  client.write(">Is Connected\r");
  EXPECT_EQ(waitBetweenCycles(client), QByteArray(">OK\r\n"));
  client.write(">Get<Get\r");
  EXPECT_EQ(waitBetweenCycles(client), QByteArray(">Get<Get\r\n"));
  EXPECT_EQ(requests, (QStringList{QStringLiteral("Is Connected"), QStringLiteral("Get<Get")}));
  EXPECT_EQ(busyWhileProcessing, (QList<bool>{true, true})) << "a cycle could have started inside the answer";
  EXPECT_FALSE(activity.busy());

  client.write(">Raise\r");
  EXPECT_TRUE(waitBetweenCycles(client, 50).isEmpty()) << "answered before the cycle did its work";
  EXPECT_EQ(requests.size(), 3);
  server.SeSoTCP_Run();
  EXPECT_EQ(waitBetweenCycles(client), QByteArray(">OK\r\n"));
  EXPECT_EQ(now, 0);
}

// A script that sends without waiting: every request is answered, in order, between cycles as
// in the cycle's steps; requests behind one that waits for the cycle wait with it, unread.
TEST_F(ServerFixture, RequestsSentTogetherAreEachAnsweredInOrder) {
  server.answerBetweenCycles(activity);
  server.SeSoTCP_Run();
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, server.listeningPort());
  ASSERT_TRUE(client.waitForConnected(1000));
  QByteArray burst;
  for (int i = 0; i < 10; ++i) burst += ">R" + QByteArray::number(i) + (i % 3 == 0 ? "\r" : i % 3 == 1 ? "\n" : "\r\n");
  client.write(burst);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(waitBetweenCycles(client), ">R" + QByteArray::number(i) + "\r\n");

  client.write(">Raise\r>Is Connected\r>Is Connected\r>Is Connected\r");
  EXPECT_TRUE(waitBetweenCycles(client, 50).isEmpty()) << "answered before the cycle did its work";
  EXPECT_EQ(requests.size(), 11) << "a request behind the waiting one ran before it was answered";
  server.SeSoTCP_Run();
  EXPECT_EQ(waitBetweenCycles(client), QByteArray(">OK\r\n"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(waitBetweenCycles(client), QByteArray(">OK\r\n")) << i;
  EXPECT_EQ(requests.size(), 14);
}

// A message box inside device work runs an event loop: a request that arrives then is not
// touched until the cycle's own step, which answers it; the box's loop starts nothing.
TEST_F(ServerFixture, ARequestArrivingDuringDeviceWorkWaitsForTheCyclesStep) {
  server.answerBetweenCycles(activity);
  server.SeSoTCP_Run();
  QTcpSocket client;
  {
    const CycleActivity::Scope cycle(activity);
    client.connectToHost(QHostAddress::LocalHost, server.listeningPort());
    ASSERT_TRUE(client.waitForConnected(1000));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(server.state(), RemoteServer::Listening) << "accepted inside device work";
    server.SeSoTCP_Run();  // the cycle's step accepts
    ASSERT_EQ(server.state(), RemoteServer::WaitingForRequest);
    client.write(">Is Connected\r");
    EXPECT_TRUE(waitBetweenCycles(client, 50).isEmpty());
    EXPECT_TRUE(requests.isEmpty()) << "read inside device work";
    server.SeSoTCP_Run();
    EXPECT_EQ(waitBetweenCycles(client, 50), QByteArray(">OK\r\n"));
    EXPECT_EQ(busyWhileProcessing, QList<bool>{true});
  }
  // After the cycle the event loop serves again.
  client.write(">Is Connected\r");
  EXPECT_EQ(waitBetweenCycles(client), QByteArray(">OK\r\n"));
  EXPECT_EQ(requests.size(), 2);
}

TEST_F(ServerFixture, AFloodWithoutLineEndStaysBoundedAndTheClientIsServedAfterwards) {
  server.SeSoTCP_Run();
  auto client = connectClient();
  ASSERT_EQ(exchange(*client, ">Is Connected\r"), QByteArray(">OK\r\n"));
  const QByteArray chunk(4096, 'a');
  qsizetype largest = 0;
  for (int sent = 0; sent < 1024 * 1024; sent += chunk.size()) {
    client->write(chunk);
    client->waitForBytesWritten(1000);
    for (int i = 0; i < 4; ++i) {
      server.SeSoTCP_Run();
      largest = std::max(largest, server.buffered());
    }
  }
  EXPECT_LE(largest, RequestReceiver::kMaxBuffered + RemoteServer::kMaxReadPerStep);
  // The flood still queued drains first, a step at a time; then the request is answered.
  EXPECT_EQ(exchange(*client, ">Is Connected\r", 5000), QByteArray(">OK\r\n"));
}

TEST_F(ServerFixture, AListenerThatCannotOpenIsReportedAndTriedAgainWhileTheCycleGoesOn) {
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
  server.setEndpoint(QHostAddress::LocalHost, squatter.serverPort());
  server.SeSoTCP_Run();
  server.SeSoTCP_Run();
  EXPECT_EQ(server.state(), RemoteServer::NotListening);
  EXPECT_TRUE(status.contains(QString::number(squatter.serverPort()))) << status.toStdString();
  EXPECT_EQ(debugLines.filter(QStringLiteral("cannot listen")).size(), 1) << "said once per reason";

  const quint16 port = squatter.serverPort();
  squatter.close();
  server.SeSoTCP_Run();
  EXPECT_EQ(server.state(), RemoteServer::Listening);
  EXPECT_EQ(server.listeningPort(), port);
}

TEST_F(ServerFixture, AConnectionWhoseFirstLineHoldsNoStartMarkerIsClosedBeforeAnythingRuns) {
  struct Case {
    const char* name;
    QByteArray sent;
    const char* debugWords;  // in the one debug line that names the refusal; nullptr: served
  };
  const Case cases[] = {
      {"a browser's POST with a request as its body",
       "POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nContent-Length: 30\r\n\r\n"
       ">Export Config|/tmp/x.ini\r",
       "HTTP request: \"POST /x HTTP/1.1\""},
      {"an HTTP request line that holds a marker", "GET />Is%20Connected HTTP/1.0\r\n\r\n>Is Connected\r",
       "HTTP request"},
      {"a line ended by LF alone", "hello\n>Is Connected\r", "holds no \">\""},
      {"leading text before the marker", "abc>Is Connected\r", nullptr},
      {"two markers", ">x>Is Connected\r", nullptr},
  };
  server.SeSoTCP_Run();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    requests.clear();
    debugLines.clear();
    auto client = connectClient();
    const QByteArray reply = exchange(*client, c.sent, 20);
    if (!c.debugWords) {
      EXPECT_EQ(reply, QByteArray(">OK\r\n"));
      client->disconnectFromHost();
      run(5);
      continue;
    }
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_TRUE(requests.isEmpty()) << requests.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(closedByServer(*client));
    EXPECT_EQ(server.state(), RemoteServer::Listening);
    const QStringList refusals = debugLines.filter(QStringLiteral("does not speak the remote protocol"));
    ASSERT_EQ(refusals.size(), 1) << debugLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(refusals.first().contains(QLatin1String(c.debugWords))) << refusals.first().toStdString();
  }
}

TEST_F(ServerFixture, ConnectionsWaitingForTheirTurnAreNotReadAndADeadOneIsDroppedAtOnce) {
  server.SeSoTCP_Run();
  auto served = connectClient();
  // While one client is served, another sends as much as it can: only the system's buffers,
  // kept small, take anything, however long the window's event loop runs.
  RawClient flooding(server.listeningPort(), 64 * 1024);
  ASSERT_TRUE(flooding.connected);
  ASSERT_EQ(flooding.push('>', 1), 1);
  qint64 taken = 1;
  for (int round = 0; round < 50; ++round) {
    taken += flooding.push('a', 16 * 1024 * 1024);
    run(2);
    served->waitForReadyRead(1);
  }
  EXPECT_LT(taken, 1024 * 1024) << "the waiting connection was read";
  // It then resets its connection; its bytes are still buffered when its turn comes.
  flooding.reset();
  auto next = std::make_unique<QTcpSocket>();
  next->connectToHost(QHostAddress::LocalHost, server.listeningPort());
  ASSERT_TRUE(next->waitForConnected(1000));
  served->disconnectFromHost();
  served.reset();
  int steps = 0;
  next->write(">Is Connected\r");
  next->waitForBytesWritten(1000);
  for (; steps < 200 && !next->canReadLine(); ++steps) {
    run(1);
    next->waitForReadyRead(5);
  }
  EXPECT_EQ(next->readLine(), QByteArray(">OK\r\n"));
  EXPECT_LT(steps, 12) << "the dead connection's buffer was drained first";
}

TEST_F(ServerFixture, AnIdleClientGivesItsPlaceToAWaitingOneAfter30Seconds) {
  server.setClock([this] { return now; });
  server.SeSoTCP_Run();
  auto idle = connectClient();
  // Alone, it may stay as long as it likes.
  now += 10 * RemoteServer::kIdleWhileOthersWaitMs;
  run(3);
  EXPECT_EQ(exchange(*idle, ">Is Connected\r"), QByteArray(">OK\r\n"));

  QTcpSocket waiting;
  waiting.connectToHost(QHostAddress::LocalHost, server.listeningPort());
  ASSERT_TRUE(waiting.waitForConnected(1000));
  now += RemoteServer::kIdleWhileOthersWaitMs - 1;
  run(3);
  EXPECT_EQ(server.state(), RemoteServer::WaitingForRequest);
  EXPECT_FALSE(closedByServer(*idle));
  now += 1;
  run(1);
  EXPECT_TRUE(closedByServer(*idle));
  EXPECT_EQ(debugLines.filter(QStringLiteral("no complete request for 30 s while another client waits")).size(), 1);
  run(2);
  EXPECT_EQ(exchange(waiting, ">Is Connected\r"), QByteArray(">OK\r\n"));
}

TEST_F(ServerFixture, OnlyAClientWhoseRepliesStayUnreadFor5SecondsIsDropped) {
  server.setClock([this] { return now; });
  server.SeSoTCP_Run();
  // A client that reads: a large reply takes many steps to leave, and it is not dropped.
  {
    auto reader = connectClient();
    reader->write(">Big\r");
    reader->waitForBytesWritten(1000);
    qint64 received = 0;
    // Time moves slowly here: the client reads all along, however many steps the reply takes.
    for (int step = 0; step < 4000 && received < kBigReply + 3; ++step) {
      run(1);
      now += 1;
      reader->waitForReadyRead(2);
      received += reader->readAll().size();
    }
    EXPECT_GE(received, kBigReply + 3);
    EXPECT_EQ(server.state(), RemoteServer::WaitingForRequest);
    EXPECT_TRUE(debugLines.filter(QStringLiteral("unread")).isEmpty());
    reader->disconnectFromHost();
    run(3);
  }
  // A client that does not read: it keeps its place for 5 s, and its next request is not read.
  RawClient silent(server.listeningPort(), 0, 16 * 1024);
  run(2);
  ASSERT_EQ(server.state(), RemoteServer::WaitingForRequest);
  requests.clear();
  ASSERT_EQ(::send(silent.fd, ">Big\r", 5, MSG_NOSIGNAL), 5);
  run(3);
  ASSERT_EQ(requests.size(), 1);
  ASSERT_EQ(::send(silent.fd, ">Big\r", 5, MSG_NOSIGNAL), 5);
  for (int step = 0; step < 49; ++step) {
    now += 100;
    run(1);
  }
  EXPECT_EQ(server.state(), RemoteServer::WaitingForRequest);
  EXPECT_EQ(requests.size(), 1) << "a request read while replies pile up";
  now += 200;
  run(1);
  EXPECT_EQ(server.state(), RemoteServer::Listening);
  EXPECT_EQ(debugLines.filter(QStringLiteral("unread for 5 s")).size(), 1) << debugLines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ServerFixture, AClientOfAnotherUserOnThisMachineIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  if (!QFileInfo::exists(QStringLiteral("/usr/bin/setpriv"))) GTEST_SKIP() << "setpriv (util-linux) is missing";
  server.SeSoTCP_Run();
  QProcess other;
  const QString script = QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1 && printf '>Is Connected\\r' >&3 && timeout 5 cat <&3")
                             .arg(server.listeningPort());
  other.start(QStringLiteral("/usr/bin/setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                   QStringLiteral("--clear-groups"), QStringLiteral("/bin/bash"),
                                                   QStringLiteral("-c"), script});
  ASSERT_TRUE(other.waitForStarted(5000));
  for (int i = 0; i < 500 && other.state() != QProcess::NotRunning; ++i) {
    run(1);
    other.waitForFinished(10);
  }
  ASSERT_EQ(other.state(), QProcess::NotRunning);
  EXPECT_TRUE(other.readAllStandardOutput().isEmpty());
  EXPECT_TRUE(requests.isEmpty());
  EXPECT_EQ(debugLines.filter(QStringLiteral("refused: it belongs to another user (uid 65534)")).size(), 1)
      << debugLines.join(QLatin1Char('\n')).toStdString();
  // Our own programs are still served.
  auto own = connectClient();
  EXPECT_EQ(exchange(*own, ">Is Connected\r"), QByteArray(">OK\r\n"));
}

}  // namespace
}  // namespace vkc::test
