// The remote server over real sockets on the loopback interface: one step per call, never
// waiting, one client at a time and the next one after it leaves, bounded input, and a listener
// that cannot be opened reported and tried again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include "remote/remote_server.h"

namespace vkc::test {
namespace {

struct ServerFixture : ::testing::Test {
  ServerFixture() { server.setEndpoint(QHostAddress::LocalHost, 0); }

  RemoteServer::Hooks hooks() {
    return {[this](const QString& request, RemoteReply& reply) {
              requests << request;
              reply.SeSoTCP_AddTxMessage(request == QLatin1String("Is Connected") ? kOkIfNoComError : request);
            },
            [this] { return connection; },
            [this](const QString& line) { debugLines << line; },
            [this](const QString& text) { status = text; }};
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

  QStringList requests;
  QStringList debugLines;
  QString status;
  QString connection = QStringLiteral("OK");
  RemoteServer server{hooks(), 0};
};

TEST_F(ServerFixture, AnswersOneCycleAfterTheRequestAndServesTheNextClientAfterTheFirstLeaves) {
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

TEST_F(ServerFixture, AFloodWithoutLineEndStaysBoundedAndTheClientIsServedAfterwards) {
  server.SeSoTCP_Run();
  auto client = connectClient();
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

}  // namespace
}  // namespace vkc::test
