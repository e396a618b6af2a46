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

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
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

// While the cycle waits for a controller answer, the server accepts a client and answers the
// requests that need nothing of the controller at once; the first that does is held, with all
// behind it, for the cycle's step. A wait inside the server's own step serves nothing: its
// reply is not out yet.
TEST_F(ServerFixture, InsideAWaitOnlyRequestsThatNeedNothingOfTheControllerAreAnswered) {
  RemoteServer::Hooks withNeeds = hooks();
  RemoteServer* waiting = nullptr;
  const auto process = withNeeds.process;
  withNeeds.process = [&](const QString& request, RemoteReply& reply) {
    // A controller request of this one waits, and its wait serves what it may.
    if (request.startsWith(QLatin1String("Ask"))) waiting->serveWhileWaiting();
    process(request, reply);
  };
  withNeeds.answersFromTool = [](const QString& request) { return request == QLatin1String("Is Connected"); };
  RemoteServer server2(withNeeds, 0);
  waiting = &server2;
  server2.setEndpoint(QHostAddress::LocalHost, 0);
  server2.serveWhileWaiting();
  EXPECT_EQ(server2.state(), RemoteServer::NotListening) << "served before serving was switched on";
  server2.answerBetweenCycles(activity);
  server2.SeSoTCP_Run();
  ASSERT_EQ(server2.state(), RemoteServer::Listening);

  const CycleActivity::Scope cycle(activity);
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, server2.listeningPort());
  ASSERT_TRUE(client.waitForConnected(1000));
  client.write(">Is Connected\r");
  ASSERT_TRUE(client.waitForBytesWritten(1000));
  // A wait's slices, until the request is in.
  for (int i = 0; i < 200 && !client.canReadLine(); ++i) {
    server2.serveWhileWaiting();
    client.waitForReadyRead(5);
  }
  EXPECT_EQ(client.readLine(), QByteArray(">OK\r\n"));

  client.write(">Ask\r>Is Connected\r");
  ASSERT_TRUE(client.waitForBytesWritten(1000));
  for (int i = 0; i < 20; ++i) {
    server2.serveWhileWaiting();
    client.waitForReadyRead(5);
  }
  EXPECT_FALSE(client.canReadLine()) << "a request for the cycle, or one behind it, was answered inside a wait";
  EXPECT_EQ(requests, QStringList{QStringLiteral("Is Connected")});
  server2.SeSoTCP_Run();  // the cycle's step: "Ask" runs, its own wait serves nothing
  EXPECT_TRUE(client.waitForReadyRead(1000));
  EXPECT_EQ(client.readLine(), QByteArray(">Ask\r\n"));
  EXPECT_EQ(requests, (QStringList{QStringLiteral("Is Connected"), QStringLiteral("Ask")}));
  for (int i = 0; i < 200 && !client.canReadLine(); ++i) {
    server2.serveWhileWaiting();
    client.waitForReadyRead(5);
  }
  EXPECT_EQ(client.readLine(), QByteArray(">OK\r\n"));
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


// A client in a child process under `uid` (one no user has, so no account is needed): it
// connects to `address`, sends `request`, and then closes at once or waits up to 3 s for a reply.
// Exit code 0: no reply came; 1: a reply came; 2: it could not connect.
pid_t clientAsUser(uid_t uid, const char* address, quint16 port, const QByteArray& request, bool closeAtOnce) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  // Only system calls from here on: the child of a program with threads.
  if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0) ::_exit(3);
  sockaddr_storage storage{};
  socklen_t length = 0;
  auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (::inet_pton(AF_INET, address, &in4->sin_addr) == 1) {
    in4->sin_family = AF_INET;
    in4->sin_port = htons(port);
    length = sizeof *in4;
  } else if (::inet_pton(AF_INET6, address, &in6->sin6_addr) == 1) {
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    length = sizeof *in6;
  }
  const int fd = ::socket(storage.ss_family, SOCK_STREAM, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&storage), length) != 0) ::_exit(2);
  if (::send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL) != request.size()) ::_exit(2);
  if (closeAtOnce) {
    ::close(fd);
    ::_exit(0);
  }
  pollfd reply{fd, POLLIN, 0};
  char byte = 0;
  const bool answered = ::poll(&reply, 1, 3000) == 1 && ::recv(fd, &byte, 1, 0) == 1;
  ::_exit(answered ? 1 : 0);
}

// What the server did with one client of another user, or with a client of ours that sent its
// request and closed before reading: none of them gets a request run, on any listen address.
TEST_F(ServerFixture, OnlyALiveConnectionOfThisUserGetsItsRequestRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  struct Case {
    const char* name;
    QHostAddress listenOn;
    const char* connectTo;
    uid_t uid;
    bool closeAtOnce;
    const char* debugWords;
  };
  constexpr uid_t kOther = 54321;
  const uid_t us = ::geteuid();
  const Case cases[] = {
      {"another user, waiting for the reply", QHostAddress::LocalHost, "127.0.0.1", kOther, false,
       "refused: it belongs to another user (uid 54321)"},
      {"another user, closing at once", QHostAddress::LocalHost, "127.0.0.1", kOther, true, "no live connection"},
      {"another user over IPv6", QHostAddress::AnyIPv6, "::1", kOther, true, "no live connection"},
      {"another user over IPv4 to a dual-stack listener", QHostAddress::AnyIPv6, "127.0.0.1", kOther, true,
       "no live connection"},
      {"another user over IPv4 to a dual-stack listener, waiting", QHostAddress::AnyIPv6, "127.0.0.1", kOther, false,
       "refused: it belongs to another user (uid 54321)"},
      {"this user, closing at once", QHostAddress::LocalHost, "127.0.0.1", us, true, "no live connection"},
      {"this user over IPv6, closing at once", QHostAddress::AnyIPv6, "::1", us, true, "no live connection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteServer own{hooks(), 0};
    own.setEndpoint(c.listenOn, 0);
    own.SeSoTCP_Run();
    ASSERT_EQ(own.state(), RemoteServer::Listening);
    requests.clear();
    debugLines.clear();
    const pid_t child = clientAsUser(c.uid, c.connectTo, own.listeningPort(), ">Export Config|/tmp/x.ini\r", c.closeAtOnce);
    ASSERT_GT(child, 0);
    int status = 0;
    if (c.closeAtOnce) {
      // Gone before the server looks at it: what it sent waits in the system's buffers.
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      for (int i = 0; i < 20; ++i) own.SeSoTCP_Run();
    } else {
      pid_t ended = 0;
      for (int i = 0; i < 500 && ended == 0; ++i) {
        own.SeSoTCP_Run();
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0) ::usleep(10 * 1000);
      }
      ASSERT_EQ(ended, child);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: it got a reply, 2: it could not connect, 3: it could not change user";
    EXPECT_TRUE(requests.isEmpty()) << requests.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(debugLines.filter(QLatin1String(c.debugWords)).size(), 1) << debugLines.join(QLatin1Char('\n')).toStdString();
    // Our own live programs are still served there.
    QTcpSocket mine;
    mine.connectToHost(QHostAddress::LocalHost, own.listeningPort());
    ASSERT_TRUE(mine.waitForConnected(1000));
    mine.write(">Is Connected\r");
    mine.waitForBytesWritten(1000);
    for (int i = 0; i < 50 && !mine.canReadLine(); ++i) {
      own.SeSoTCP_Run();
      mine.waitForReadyRead(10);
    }
    EXPECT_EQ(mine.readLine(), QByteArray(">OK\r\n"));
  }
}

TEST_F(ServerFixture, AClientThatSendsAndClosesAfterItWasAcceptedGetsNothingRun) {
  server.SeSoTCP_Run();
  auto client = connectClient();
  client->write(">Export Config|/tmp/x.ini\r");
  ASSERT_TRUE(client->waitForBytesWritten(1000));
  client->disconnectFromHost();
  if (client->state() != QAbstractSocket::UnconnectedState) client->waitForDisconnected(1000);
  run(20);
  EXPECT_TRUE(requests.isEmpty()) << requests.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(debugLines.filter(QLatin1String("refused before its request ran")).size(), 1)
      << debugLines.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(server.state(), RemoteServer::Listening);
}

}  // namespace
}  // namespace vkc::test
