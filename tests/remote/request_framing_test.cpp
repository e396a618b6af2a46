// Request lines out of what a client sends, and the reply lines made of the commands' answers.
#include <gtest/gtest.h>

#include "feature/remote_commands.h"
#include "remote/remote_reply.h"
#include "remote/request_receiver.h"

namespace vkc::test {
namespace {

// Table-driven checks of the two text stages on either side of the commands, with no socket
// involved. A RequestReceiver takes byte segments in order and remembers between calls what the
// connection has sent so far, so a case that needs a later line must first send a complete
// request. On the answering side, ProcessMessage runs a request line against the registered
// commands and fills a RemoteReply, and finish() then turns that into the bytes of one line.
struct Framing {
  const char* name;
  std::vector<QByteArray> segments;
  // std::nullopt means that no request came out; QString() means that one came out with no text,
  // as for ">\r".
  std::optional<QString> request;  // after the last segment
  // Only its length is compared, with buffered(): "abc>Is Connected" stands for 16 waiting
  // characters.
  QString remaining;               // what waits for more data
  // Decides what a line without a marker leads to: as the first line of a connection it gets the
  // connection refused, after a request it is merely dropped.
  bool afterFirstRequest = false;  // the connection has already sent a request
};

TEST(RequestReceiver, FindsTheRequestBetweenTheLastStartMarkerAndTheLineEnd) {
  const Framing cases[] = {
      {"plain", {">Is Connected\r"}, QStringLiteral("Is Connected"), {}},
      {"garbage before the marker", {"abc>Is Connected\r"}, QStringLiteral("Is Connected"), {}},
      {"two markers: the last counts", {">Get Parameter>Is Connected\r"}, QStringLiteral("Is Connected"), {}},
      {"split over segments", {">Is Con", "nec", "ted\r"}, QStringLiteral("Is Connected"), {}},
      {"empty request", {">\r"}, QString(), {}},
      {"what follows the line end waits for its turn", {">Is Connected\r\n>Reset TEC\r"}, QStringLiteral("Is Connected"),
       QStringLiteral(">Reset TEC\r")},
      {"a line ended by LF", {">Is Connected\n"}, QStringLiteral("Is Connected"), {}},
      {"no line end yet", {">Is Connected"}, std::nullopt, QStringLiteral(">Is Connected")},
      {"a later line without a marker is dropped", {"junk\r"}, std::nullopt, {}, true},
      {"a request after a dropped line", {"junk\r\n>Is Connected\r"}, QStringLiteral("Is Connected"), {}, true},
      {"a marker after the line end is not the line's", {"Is Connected\r>x"}, std::nullopt, QStringLiteral(">x"), true},
      {"the first line's end is still to come", {"abc>Is", " Connected"}, std::nullopt,
       QStringLiteral("abc>Is Connected")},
      {"bytes outside ASCII read as ?", {QByteArray(">Set Parameter|a|\xC3\xA4\xFF\r")},
       QStringLiteral("Set Parameter|a|???"), {}},
  };
  for (const Framing& c : cases) {
    SCOPED_TRACE(c.name);
    RequestReceiver receiver;
    if (c.afterFirstRequest) {
      ASSERT_TRUE(receiver.receive(">Is Connected\r").request);
    }
    RequestReceiver::Result result;
    for (const QByteArray& segment : c.segments) {
      EXPECT_FALSE(result.request) << "a request before the last segment";
      result = receiver.receive(segment);
    }
    EXPECT_EQ(result.request, c.request);
    EXPECT_EQ(receiver.buffered(), c.remaining.size());
  }
}

// A script that sends without waiting gets every request taken, in order, whatever its line
// ends; the LF of a CR LF split over two reads is no empty line of its own.
TEST(RequestReceiver, RequestsThatArriveTogetherAreTakenOneAfterTheOther) {
  RequestReceiver receiver;
  RequestReceiver::Result result = receiver.receive(">A\r>B\n>C\r\n>D\r");
  QStringList taken;
  int dropped = result.droppedLines;
  while (result.request) {
    taken << *result.request;
    EXPECT_EQ(receiver.holdsLineEnd(), taken.size() < 4);
    result = receiver.next();
    dropped += result.droppedLines;
  }
  EXPECT_EQ(taken, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
  result = receiver.receive("\n>E\r");
  EXPECT_EQ(result.request, QStringLiteral("E"));
  EXPECT_EQ(dropped + result.droppedLines, 0);
  EXPECT_FALSE(receiver.holdsLineEnd());
  EXPECT_EQ(receiver.buffered(), 0);
}

TEST(RequestReceiver, AFirstLineThatDoesNotSpeakTheProtocolIsRefusedAndNothingOfItRuns) {
  struct Case {
    const char* name;
    std::vector<QByteArray> segments;
    // A part of the refusal text is enough, so a case can quote the whole reason or just its key
    // words.
    const char* reason;  // nullptr: not refused
  };
  // A marker does not rescue a first line: "GET /> HTTP/1.1" is refused as HTTP, and a run of
  // markers one byte over the bound is refused for its missing end. Quoted text has control
  // characters replaced, so the escape byte in the seven-byte case shows as "?".
  const Case cases[] = {
      {"an HTTP POST whose body is a request",
       {"POST / HTTP/1.1\r\nContent-Type: text/plain\r\n\r\n>JTAG RDP|Set RDP Level|RDP Level 2\r"},
       "its first line is an HTTP request: \"POST / HTTP/1.1\""},
      {"an HTTP request line in pieces", {"GET /a", "bc HTTP/1.1\r\n", ">Is Connected\r"}, "HTTP request"},
      {"an HTTP request line with a marker", {"GET /> HTTP/1.1\r\n>Is Connected\r"}, "HTTP request"},
      {"a first line ended by LF", {"hello\n>Is Connected\r"}, "its first line holds no \">\": \"hello\""},
      {"a first line ended by CR", {"hello\r>Is Connected\r"}, "holds no"},
      {"control characters are not shown", {QByteArray("a\x1b[2Jb\r", 7)}, "\"a?[2Jb\""},
      {"a first line without an end beyond the bound", {QByteArray(RequestReceiver::kMaxBuffered + 1, '>')},
       "no line end"},
      {"leading text and a marker", {"abc>Is Connected\r"}, nullptr},
      {"a first line in pieces", {"ab", "c>Is", " Connected\r"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RequestReceiver receiver;
    std::optional<QString> refused;
    std::optional<QString> request;
    for (const QByteArray& segment : c.segments) {
      const RequestReceiver::Result result = receiver.receive(segment);
      // Both results are gathered over all segments and the loop goes on after a refusal, so a
      // valid request in a later segment, as in the "GET /a" case, would be caught if it ran.
      if (result.refused) refused = result.refused;
      if (result.request) request = result.request;
    }
    if (!c.reason) {
      EXPECT_FALSE(refused);
      EXPECT_EQ(request, QStringLiteral("Is Connected"));
      continue;
    }
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->contains(QLatin1String(c.reason))) << refused->toStdString();
    EXPECT_FALSE(request);
    // The refusal also discards what came after the offending line in the same segment, such as
    // the body of the POST.
    EXPECT_EQ(receiver.buffered(), 0);
    // Nothing that follows on the refused connection is taken.
    EXPECT_FALSE(receiver.receive(">Is Connected\r").request);
    // The refusal lasts until clear(), which puts the receiver back to the start of a connection;
    // reusing one for the next client without it would leave that client unanswered.
    receiver.clear();
    EXPECT_EQ(receiver.receive(">Is Connected\r").request, QStringLiteral("Is Connected")) << "a new connection";
  }
}

TEST(RequestReceiver, TextWithoutALineEndStaysWithinTheBoundAndLaterRequestsAreServed) {
  RequestReceiver receiver;
  // Makes the flood a later line; as a first line it would be refused for good instead of dropped.
  ASSERT_TRUE(receiver.receive(">Is Connected\r").request);
  const QByteArray chunk(1024, 'a');
  bool dropped = false;
  for (int i = 0; i < 1024; ++i) {  // 1 MiB without a CR
    const RequestReceiver::Result result = receiver.receive(chunk);
    // The flag belongs to a single call, so it is collected over the loop.
    dropped = dropped || result.droppedOverlong;
    ASSERT_FALSE(result.request);
    // The bound may be exceeded by at most the chunk just received.
    ASSERT_LE(receiver.buffered(), RequestReceiver::kMaxBuffered + chunk.size());
  }
  EXPECT_TRUE(dropped);
  // No line end is needed first to close the flood: leftover text before the marker is ignored
  // like any other leading text.
  EXPECT_EQ(receiver.receive(">Is Connected\r").request, QStringLiteral("Is Connected"));
}

struct ReplyCase {
  const char* name;
  QString request;
  // What finish() puts in place of kOkIfNoComError; the handlers never see it.
  QString connection;
  QByteArray line;
};

TEST(RemoteReply, AssemblesSubRepliesInOrderAndResolvesThePlaceholderWhenSent) {
  RemoteCommands commands;
  commands.add(QStringLiteral("Echo"), RemoteNeed::toolOnly(), [](const QStringList& fields) { return fields.join(QLatin1Char(',')); });
  commands.add(QStringLiteral("Quiet"), RemoteNeed::toolOnly(), [](const QStringList&) { return std::optional<QString>(); });
  commands.add(QStringLiteral("State"), RemoteNeed::toolOnly(), [](const QStringList&) { return kOkIfNoComError + QStringLiteral("|x"); });
  commands.add(QStringLiteral("Needs Two"), RemoteNeed::toolOnly(), [](const QStringList& fields) { return remoteField(fields, 2); });
  commands.add(QStringLiteral("Boot"), RemoteNeed::toolOnly(), [](const QStringList&) -> QString { throw RemoteCommandFailure(QStringLiteral("no file")); },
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

TEST(RemoteReply, ALineOfMoreThan64RequestsIsRefusedWholeAndNoneOfItRuns) {
  int runs = 0;
  RemoteCommands commands;
  commands.add(QStringLiteral("Count"), RemoteNeed::toolOnly(), [&runs](const QStringList&) { return QString::number(++runs); });
  struct Case {
    int subRequests;
    int runs;
    QByteArray line;
  };
  QStringList numbers;
  for (int i = 1; i <= 64; ++i) numbers << QString::number(i);
  const Case cases[] = {
      {64, 64, ">" + numbers.join(QLatin1Char('<')).toLatin1() + "\r\n"},
      {65, 0, ">ERROR Exception: more than 64 requests in one line\r\n"},
      {2000, 0, ">ERROR Exception: more than 64 requests in one line\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subRequests);
    runs = 0;
    QStringList line;
    for (int i = 0; i < c.subRequests; ++i) line << QStringLiteral("Count");
    RemoteReply reply;
    ProcessMessage(line.join(QLatin1Char('<')), commands, reply);
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(reply.finish(QStringLiteral("OK")), c.line);
  }
}

}  // namespace
}  // namespace vkc::test
