/*
 * Checks the protocol trace, the log of frames passing over the USB and Ethernet links, by reading
 * back the files it leaves in temporary folders. Some tests hand bytes straight to the trace;
 * others send requests through a real request layer over scripted links, so a frame travels from
 * the request to the link, into the trace file and back through the line parser. Two switches have
 * to be on for that path: the trace must have been started and the request layer must have been
 * given it. Trouble is reported through a callback that fills a list, so the tests can count the
 * messages.
 */
#include "link/protocol_trace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <string>

#include "link/request_layer.h"
#include "tests/files/write_failures.h"
#include "tests/support/scripted_link.h"

namespace vkc {
namespace {

using testing::acknowledgement;
using testing::replyFrame;
using testing::ScriptedLink;
using testing::SentFrame;

// A file that cannot be opened gives an empty list, the same as an empty file. The closing line
// feed leaves an empty last piece after the split, which is dropped so that the size is the number
// of lines written.
QStringList linesOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// One line of the trace taken apart. A line with fewer than three blanks gives the default values:
// zero seconds and empty strings.
struct Record {
  double seconds = 0;
  QString link;
  QString direction;
  QString frame;
};

// Splits a record line at its first three blanks; the frame may hold blanks of its own.
Record parseRecord(const QString& line) {
  // For "0.000005 USB RX !4471-VKC SW" the blanks are found at 8, 12 and 15, so the frame is
  // everything from 16 on, with its own blank kept.
  const qsizetype a = line.indexOf(QLatin1Char(' '));
  const qsizetype b = line.indexOf(QLatin1Char(' '), a + 1);
  const qsizetype c = line.indexOf(QLatin1Char(' '), b + 1);
  if (a < 0 || b < 0 || c < 0) return {};
  return {line.left(a).toDouble(), line.mid(a + 1, b - a - 1), line.mid(b + 1, c - b - 1), line.mid(c + 1)};
}

// Drops the last byte without looking at it, so the argument must be a frame that ends in a CR.
// The result is what the trace shows for a frame of plain printable characters; escapes are not
// applied here.
QString withoutCr(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size() - 1));
}

TEST(ProtocolTraceRecord, FieldsAndEscaping) {
  struct Case {
    const char* what;
    qint64 elapsedNs;
    TraceLink link;
    TraceDirection direction;
    std::string bytes;
    const char* line;
  };
  // The second case tells cutting from rounding: 1234567999 ns is 1.234567999 s, which rounding
  // would turn into 1.234568. The bytes with a NUL among them are built with an explicit length of
  // 7, since a plain literal would end at the NUL.
  const Case cases[] = {
      {"a frame loses only its closing CR", 0, TraceLink::Usb, TraceDirection::Sent, "%0100010?VI1234\r",
       "0.000000 USB TX %0100010?VI1234\n"},
      {"microseconds are cut, not rounded", 1234567999, TraceLink::Ethernet, TraceDirection::Received, "!01",
       "1.234567 Ethernet RX !01\n"},
      {"blanks and the rest of printable ASCII stay", 5000, TraceLink::Usb, TraceDirection::Received,
       "!4471-VKC SW G01     ~", "0.000005 USB RX !4471-VKC SW G01     ~\n"},
      {"control and 8-bit bytes are escaped", 0, TraceLink::Usb, TraceDirection::Received,
       std::string("!\x00\x01\n\x7F\x80\xFF", 7), "0.000000 USB RX !\\x00\\x01\\x0A\\x7F\\x80\\xFF\n"},
      {"a CR inside the frame is escaped", 0, TraceLink::Usb, TraceDirection::Received, "!A\rB\r",
       "0.000000 USB RX !A\\x0DB\n"},
      {"the backslash is escaped so that every escape is unambiguous", 0, TraceLink::Usb, TraceDirection::Received,
       "!\\x41", "0.000000 USB RX !\\x5Cx41\n"},
      {"an empty line", 3600 * 1000000000LL, TraceLink::Ethernet, TraceDirection::Sent, "",
       "3600.000000 Ethernet TX \n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProtocolTrace::formatRecord(c.elapsedNs, c.link, c.direction, c.bytes.data(), c.bytes.size()),
              QByteArray(c.line))
        << c.what;
  }
}

// The request layer with a trace in a temporary folder and scripted USB and Ethernet links.
struct TracedRequests : ::testing::Test {
  // Members are built in the order they are declared: the folder has to exist before the trace
  // takes its path, and the link state and sleeper before the request layer that refers to them.
  QTemporaryDir dir;
  QStringList failures;
  ProtocolTrace trace{dir.path(), [this](const QString& why) { failures << why; }};
  LinkState state;
  testing::CountingSleeper sleeper;
  RequestLayer requests{state, sleeper};
  ScriptedLink usb;
  ScriptedLink ethernet;

  // The links are registered by address. Tests later assign a new ScriptedLink to `usb` or
  // `ethernet`, which changes the script but not the address, so the registration holds. The trace
  // is left unattached; each test decides when to start it and hand it over.
  TracedRequests() {
    requests.setUsbLink(&usb);
    requests.setEthernetLink(&ethernet);
    state.FTDI_Connected = true;
    requests.CommSetTimeout(STimeout_Normal);
  }

  QStringList traceLines() const { return linesOf(trace.filePath()); }
};

TEST_F(TracedRequests, FramesOfBothDirectionsAndBothLinksLandInOrder) {
  const std::string noise("!\x01ZZ\r", 5);  // a line that fails its check still shows in the trace
  std::string usbReply;
  // The reply has to echo the sequence number of the request, so it can only be built when the
  // frame arrives; it is kept outside the responder for the comparison further down.
  usb = ScriptedLink([&](const SentFrame& f, int) {
    usbReply = replyFrame(f.address(), f.sequence(), "0000000A");
    return noise + usbReply;
  });
  std::string ack;
  ethernet = ScriptedLink([&](const SentFrame& f, int) {
    ack = acknowledgement(f.address(), f.sequence(), f.crc());
    return ack;
  });
  ASSERT_TRUE(trace.start());
  requests.setTrace(&trace);

  // False means the query was answered: the noise line ahead of the reply does not make it fail.
  // With ConETH still at its default the request goes out over USB; setting it sends the next one
  // over Ethernet.
  EXPECT_FALSE(requests.Service_Query(0, 3, "?VI"));
  state.ConETH = true;
  EXPECT_EQ(requests.Control_Set(0, 6, "RS0001"), kSetSuccess);

  const QStringList lines = traceLines();
  // One header line and five records: request, noise and reply on USB, then request and
  // acknowledgement on Ethernet.
  ASSERT_EQ(lines.size(), 6) << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(lines[0].startsWith(QLatin1String("# protocol trace switched on ")));
  struct Expected {
    const char* link;
    const char* direction;
    QString frame;
  };
  const Expected expected[] = {
      {"USB", "TX", withoutCr(usb.sent.at(0).bytes)},
      {"USB", "RX", QStringLiteral("!\\x01ZZ")},
      {"USB", "RX", withoutCr(usbReply)},
      {"Ethernet", "TX", withoutCr(ethernet.sent.at(0).bytes)},
      {"Ethernet", "RX", withoutCr(ack)},
  };
  double previous = 0;
  for (int i = 0; i < 5; ++i) {
    const Record record = parseRecord(lines[i + 1]);
    EXPECT_EQ(record.link, QLatin1String(expected[i].link)) << i;
    EXPECT_EQ(record.direction, QLatin1String(expected[i].direction)) << i;
    EXPECT_EQ(record.frame, expected[i].frame) << i;
    // Equal stamps are allowed, because two frames can fall into the same microsecond.
    EXPECT_GE(record.seconds, previous) << "the time stamps never go back";
    previous = record.seconds;
  }
  EXPECT_TRUE(failures.isEmpty());
}

TEST_F(TracedRequests, OffWritesNothing) {
  usb = ScriptedLink([](const SentFrame& f, int) { return replyFrame(f.address(), f.sequence(), "01"); });

  // Never switched on: no file appears, whatever passes the link.
  requests.setTrace(&trace);
  requests.Service_Query(0, 3, "?VI");
  // Calls the trace directly as well, so that its own off state is checked and not just what the
  // request layer passes on.
  trace.record(TraceLink::Usb, TraceDirection::Sent, "%", 1);
  EXPECT_FALSE(QFile::exists(trace.filePath()));

  // Switched on, then detached and stopped: later traffic adds nothing.
  ASSERT_TRUE(trace.start());
  requests.Service_Query(0, 3, "?VI");
  const QStringList whileOn = traceLines();
  // The header, the request and its reply.
  EXPECT_EQ(whileOn.size(), 3);
  // Detaching and stopping are tried one after the other: the query runs while the trace is still
  // on but detached, the direct record after it has stopped.
  requests.setTrace(nullptr);
  requests.Service_Query(0, 3, "?VI");
  trace.stop();
  trace.record(TraceLink::Usb, TraceDirection::Sent, "%", 1);
  EXPECT_EQ(traceLines(), whileOn);
  EXPECT_EQ(usb.sent.size(), 3u) << "the requests themselves went out";
}

TEST_F(TracedRequests, ASecondSessionAppendsToTheFirst) {
  ASSERT_TRUE(trace.start());
  trace.record(TraceLink::Usb, TraceDirection::Sent, "first", 5);
  trace.stop();
  ASSERT_TRUE(trace.start());
  trace.record(TraceLink::Usb, TraceDirection::Sent, "second", 6);

  // The second session is still on while the file is read, so its record must already have reached
  // the file without a stop().
  const QStringList lines = traceLines();
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].startsWith(QLatin1Char('#')));
  EXPECT_TRUE(lines[1].endsWith(QLatin1String(" first")));
  EXPECT_TRUE(lines[2].startsWith(QLatin1Char('#')));
  EXPECT_TRUE(lines[3].endsWith(QLatin1String(" second")));
}

TEST(ProtocolTraceRotation, KeepsTheBoundAndTheNewestRecords) {
  QTemporaryDir dir;
  constexpr qint64 kMax = 1000;
  constexpr int kFiles = 3;
  QStringList failures;
  ProtocolTrace trace(dir.path(), [&](const QString& why) { failures << why; }, kMax, kFiles);
  // A full file left by an earlier run is rotated away when the trace starts.
  {
    // 990 bytes without a line feed or a header. If this file were still among the three at the
    // end, the header check below would fail on it.
    QFile old(trace.filePath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(kMax - 10, 'o'));
  }
  ASSERT_TRUE(trace.start());
  // A record here takes 31 bytes, such as "0.000123 Ethernet TX %00000042" and its line feed, so
  // 400 of them make 12400 bytes, far more than three files of 1000 can hold.
  constexpr int kRecords = 400;
  for (int i = 0; i < kRecords; ++i) {
    const QByteArray frame = QByteArray("%0000") + QByteArray::number(i).rightJustified(4, '0');
    trace.record(TraceLink::Ethernet, TraceDirection::Sent, frame.data(), static_cast<std::size_t>(frame.size()));
  }
  EXPECT_TRUE(failures.isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), kFiles) << "older files are dropped";

  // Oldest file first: each within the bound, starting with the header, records in order and
  // ending with the newest.
  int expected = -1;
  // Index 0 is the file being written; higher indexes are older.
  for (int index = kFiles - 1; index >= 0; --index) {
    const QString path = trace.filePath(index);
    EXPECT_LE(QFileInfo(path).size(), kMax) << index;
    const QStringList lines = linesOf(path);
    ASSERT_GE(lines.size(), 2) << index;
    EXPECT_TRUE(lines[0].startsWith(QLatin1Char('#'))) << index;
    for (qsizetype l = 1; l < lines.size(); ++l) {
      const int number = parseRecord(lines[l]).frame.mid(5).toInt();
      // How many records were dropped is not fixed, so the first number found sets the start. From
      // there each number must be one above the last, also across the border between two files.
      if (expected >= 0) {
        EXPECT_EQ(number, expected) << "file " << index << " line " << l;
      }
      expected = number + 1;
    }
  }
  // The last record is number 399, which leaves 400 here; a lost newest record would leave less.
  EXPECT_EQ(expected, kRecords);
}

TEST(ProtocolTraceFailure, OneLineAndTheToolGoesOn) {
  QTemporaryDir dir;
  // A regular file where the folder should be: nothing can be created beneath it.
  const QString blocked = dir.filePath(QStringLiteral("blocked"));
  {
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QStringList failures;
  ProtocolTrace unopenable(blocked + QStringLiteral("/trace"), [&](const QString& why) { failures << why; });
  EXPECT_FALSE(unopenable.start());
  EXPECT_FALSE(unopenable.isOn());
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].startsWith(QLatin1String("Protocol trace off:"))) << failures[0].toStdString();

  // A FIFO or a device where the file should be is refused when it is opened, without waiting
  // for a reader.
  for (const char* name : {"fifo", "device"}) {
    SCOPED_TRACE(name);
    QTemporaryDir other;
    failures.clear();
    ProtocolTrace refused(other.path(), [&](const QString& why) { failures << why; });
    if (QLatin1String(name) == QLatin1String("fifo")) {
      ASSERT_EQ(::mkfifo(QFile::encodeName(refused.filePath()).constData(), 0600), 0);
    } else {
      // The link is symbolic, so the trace has to judge the device it leads to and not the link
      // itself.
      ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), refused.filePath()));
    }
    EXPECT_FALSE(refused.start());
    EXPECT_FALSE(refused.isOn());
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].endsWith(QStringLiteral("(the path names a %1, not a regular file)").arg(QLatin1String(
        QLatin1String(name) == QLatin1String("fifo") ? "FIFO" : "device"))))
        << failures[0].toStdString();
  }

  // A disk that fills after the header: the first record fails, later ones stay silent, and
  // the requests still get their answers.
  failures.clear();
  ProtocolTrace full(dir.path(), [&](const QString& why) { failures << why; });
  ASSERT_TRUE(full.start());
  // The limit is taken from the file's size after start(), so the header is already in and 8 more
  // bytes fit. The time stamp alone fills those 8, so no record can be written whole.
  const test::FileSizeLimit limit(static_cast<rlim_t>(QFileInfo(full.filePath()).size() + 8));
  LinkState state;
  state.FTDI_Connected = true;
  testing::CountingSleeper sleeper;
  RequestLayer requests{state, sleeper};
  ScriptedLink usb([](const SentFrame& f, int) { return replyFrame(f.address(), f.sequence(), "01"); });
  requests.setUsbLink(&usb);
  requests.CommSetTimeout(STimeout_Normal);
  requests.setTrace(&full);
  // Three queries offer six frames to the trace, yet a single message may come out: the first
  // failed write switches the trace off.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(requests.Service_Query(0, 3, "?VI"));
  EXPECT_FALSE(full.isOn());
  ASSERT_EQ(failures.size(), 1) << failures.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(failures[0].contains(full.filePath())) << failures[0].toStdString();
  // A trace that cannot write must not be taken for a broken link.
  EXPECT_TRUE(state.FTDI_Connected);
}

}  // namespace
}  // namespace vkc
