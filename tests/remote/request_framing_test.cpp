// Request lines out of what a client sends, and the reply lines made of the commands' answers.
#include <gtest/gtest.h>

#include "feature/remote_commands.h"
#include "remote/remote_reply.h"
#include "remote/request_receiver.h"

namespace vkc::test {
namespace {

struct Framing {
  const char* name;
  std::vector<QByteArray> segments;
  std::optional<QString> request;  // after the last segment
  QString remaining;               // what waits for more data
};

TEST(RequestReceiver, FindsTheRequestBetweenTheLastStartMarkerAndTheLineEnd) {
  const Framing cases[] = {
      {"plain", {">Is Connected\r"}, QStringLiteral("Is Connected"), {}},
      {"garbage before the marker", {"abc>Is Connected\r"}, QStringLiteral("Is Connected"), {}},
      {"two markers: the last counts", {">Get Parameter>Is Connected\r"}, QStringLiteral("Is Connected"), {}},
      {"split over segments", {">Is Con", "nec", "ted\r"}, QStringLiteral("Is Connected"), {}},
      {"empty request", {">\r"}, QString(), {}},
      {"the rest of the read goes with the request", {">Is Connected\r\n>Reset TEC\r"}, QStringLiteral("Is Connected"), {}},
      {"no line end yet", {">Is Connected"}, std::nullopt, QStringLiteral(">Is Connected")},
      {"a line without a marker is dropped", {"junk\r"}, std::nullopt, {}},
      {"a request after a dropped line", {"junk\r\n>Is Connected\r"}, QStringLiteral("Is Connected"), {}},
      {"a marker after the line end is not the line's", {"Is Connected\r>x"}, std::nullopt, QStringLiteral(">x")},
      {"bytes outside ASCII read as ?", {QByteArray(">Set Parameter|a|\xC3\xA4\xFF\r")},
       QStringLiteral("Set Parameter|a|???"), {}},
  };
  for (const Framing& c : cases) {
    SCOPED_TRACE(c.name);
    RequestReceiver receiver;
    RequestReceiver::Result result;
    for (const QByteArray& segment : c.segments) {
      EXPECT_FALSE(result.request) << "a request before the last segment";
      result = receiver.receive(segment);
    }
    EXPECT_EQ(result.request, c.request);
    EXPECT_EQ(receiver.buffered(), c.remaining.size());
  }
}

TEST(RequestReceiver, TextWithoutALineEndStaysWithinTheBoundAndLaterRequestsAreServed) {
  RequestReceiver receiver;
  const QByteArray chunk(1024, 'a');
  bool dropped = false;
  for (int i = 0; i < 1024; ++i) {  // 1 MiB without a CR
    const RequestReceiver::Result result = receiver.receive(chunk);
    dropped = dropped || result.droppedOverlong;
    ASSERT_FALSE(result.request);
    ASSERT_LE(receiver.buffered(), RequestReceiver::kMaxBuffered + chunk.size());
  }
  EXPECT_TRUE(dropped);
  EXPECT_EQ(receiver.receive(">Is Connected\r").request, QStringLiteral("Is Connected"));
}

struct ReplyCase {
  const char* name;
  QString request;
  QString connection;
  QByteArray line;
};

TEST(RemoteReply, AssemblesSubRepliesInOrderAndResolvesThePlaceholderWhenSent) {
  RemoteCommands commands;
  commands.add(QStringLiteral("Echo"), [](const QStringList& fields) { return fields.join(QLatin1Char(',')); });
  commands.add(QStringLiteral("Quiet"), [](const QStringList&) { return std::optional<QString>(); });
  commands.add(QStringLiteral("State"), [](const QStringList&) { return kOkIfNoComError + QStringLiteral("|x"); });
  commands.add(QStringLiteral("Needs Two"), [](const QStringList& fields) { return remoteField(fields, 2); });
  commands.add(QStringLiteral("Boot"), [](const QStringList&) -> QString { throw RemoteCommandFailure(QStringLiteral("no file")); },
               QStringLiteral("SeSo Exception: "));

  const ReplyCase cases[] = {
      {"one command", QStringLiteral("Echo|a|b"), QStringLiteral("OK"), ">a,b\r\n"},
      {"unknown middle command", QStringLiteral("Echo|1<Hello<Echo|3"), QStringLiteral("OK"),
       ">1<Command not supported<3\r\n"},
      {"empty request", QString(), QStringLiteral("OK"), ">Command not supported\r\n"},
      {"names are case-sensitive", QStringLiteral("echo"), QStringLiteral("OK"), ">Command not supported\r\n"},
      {"no sub-reply at all: an empty line", QStringLiteral("Quiet"), QStringLiteral("OK"), "\r\n"},
      {"a quiet command among others", QStringLiteral("Quiet<Echo|x"), QStringLiteral("OK"), ">x\r\n"},
      {"placeholder, connected", QStringLiteral("State<State"), QStringLiteral("OK"), ">OK|x<OK|x\r\n"},
      {"placeholder, no connection", QStringLiteral("State"), QStringLiteral("ERROR COM"), ">ERROR COM|x\r\n"},
      {"a missing field fails that command only", QStringLiteral("Needs Two|1<Echo|z"), QStringLiteral("OK"),
       ">ERROR Exception: field 2 is missing<z\r\n"},
      {"a command's own failure prefix", QStringLiteral("Boot"), QStringLiteral("OK"), ">SeSo Exception: no file\r\n"},
      {"blanks belong to the fields", QStringLiteral("Echo| a |b "), QStringLiteral("OK"), "> a ,b \r\n"},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteReply reply;
    ProcessMessage(c.request, commands, reply);
    EXPECT_EQ(reply.finish(c.connection), c.line);
  }
}

}  // namespace
}  // namespace vkc::test
