// libFuzzer harness: any bytes a remote client may send, through the request framing and every
// registered command of the real window model (no window), connected to the in-process
// simulated controller; a communication cycle does the work a request handed over (the reply
// then waits for it, as the server's does). Every reply must be one line: ">" first, CR LF last
// and nowhere else, ASCII only, or the empty line of a request that adds no sub-reply (the recorder data of an empty cache); the
// framing never holds more than its bound. The commands that take a file path get a path in a
// scratch folder instead, so the fuzzer never touches files outside it.
//
// One window model and one controller connection serve the whole run, as a fixture: building
// them costs far more than a request. After each input what its requests changed is put back
// (the connection, raised request flags, a running log, update, table or tuning, the scratch
// folder), so the next input starts where every input starts.
// Run with -len_control=0 (fuzzers.txt): long request lines are the interesting ones.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "feature/remote_commands.h"
#include "link/request_layer.h"
#include "remote/connection_commands.h"
#include "remote/remote_reply.h"
#include "remote/request_receiver.h"
#include "tests/support/form1_harness.h"

namespace {

constexpr int kMaxRequestsPerInput = 8;

QTemporaryDir* scratch = nullptr;
vkc::test::Form1Harness* session = nullptr;

// A file name in the scratch folder made of the letters and digits of `path`, so that exports,
// imports and firmware files chosen by the fuzzer meet one another; an empty path stays empty.
QString scratchPath(const QString& path) {
  if (path.isEmpty()) return path;
  QString name = QStringLiteral("f");
  for (QChar c : path) {
    if (c.isLetterOrNumber() && c.unicode() < 0x80 && name.size() < 12) name += c;
  }
  return scratch->filePath(name);
}

// The request with the path fields of the file commands moved into the scratch folder.
QString confined(const QString& request) {
  QStringList subRequests = request.split(QLatin1Char('<'));
  for (QString& subRequest : subRequests) {
    QStringList fields = subRequest.split(QLatin1Char('|'));
    const QString& name = fields.first();
    const bool pathFirst = name == QLatin1String("Import Config") || name == QLatin1String("Export Config");
    const bool pathSecond = name == QLatin1String("Bootloader") || name == QLatin1String("Lookup Table") ||
                            name == QLatin1String("Recorder Log");
    const int pathField = pathFirst ? 1 : pathSecond ? 2 : 0;
    if (pathField != 0 && fields.size() > pathField) fields[pathField] = scratchPath(fields[pathField]);
    subRequest = fields.join(QLatin1Char('|'));
  }
  return subRequests.join(QLatin1Char('<'));
}

void checkReply(const QByteArray& line) {
  if (line == "\r\n") return;  // no sub-reply at all
  if (line.size() < 3 || !line.startsWith('>') || !line.endsWith("\r\n")) __builtin_trap();
  const QByteArray body = line.chopped(2);
  if (body.contains('\r') || body.contains('\n')) __builtin_trap();  // the client would see two lines
  for (char c : line) {
    if (static_cast<unsigned char>(c) >= 0x80) __builtin_trap();
  }
}

void clearScratch() {
  QDir files(scratch->path());
  for (const QString& name : files.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
    if (!QFile::remove(files.filePath(name))) QDir(files.filePath(name)).removeRecursively();
  }
}

// What the requests of an input may have left running or raised is stopped and lowered, and the
// controller connection stands (`connected`) or is gone, as the input's first byte chose.
void resetFixture(bool connected) {
  static const QString stopEverything = QStringLiteral(
      "Bootloader|Cancel<Recorder Log|Stop<Lookup Table|Cancel|1<Lookup Table|Cancel|2<Auto Tuning|Cancel|1"
      "<Auto Tuning|Cancel|2");
  vkc::LinkState& link = session->form.link();
  link.ConETH = true;
  link.FTDI_Connected = link.gbServiceComOK = link.gbBootloaderComOK = true;
  link.gbWrongVersionConnected = link.SeSoTCP_ResetIsPending = false;
  link.ServiceSWAddress = session->sim.address();
  vkc::RemoteReply ignored;
  vkc::ProcessMessage(stopEverything, session->form.remoteCommands(), ignored);
  if (!(session->form.flags() == vkc::RequestFlags{})) session->form.CommunicationManagement();
  session->form.flags() = vkc::RequestFlags{};
  session->form.requests().CommSetTimeout(vkc::STimeout_Normal);
  session->form.requests().clearReception();
  session->sim.takeOutput();
  link.FTDI_Connected = link.gbServiceComOK = link.gbBootloaderComOK = connected;
  clearScratch();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  scratch = new QTemporaryDir();
  if (!scratch->isValid()) __builtin_trap();
  session = new vkc::test::Form1Harness();
  session->form.requests().CommSetTimeout(vkc::STimeout_Normal);
  session->connect();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return -1;
  // The first byte chooses whether the controller is connected.
  resetFixture(size > 0 && (data[0] & 1) != 0);
  vkc::RequestReceiver receiver;
  int requests = 0;
  // As a client sends, waiting for each reply, and as the server reads: up to each CR, at most
  // 1024 bytes a step.
  std::size_t chunk = 0;
  for (std::size_t offset = 0; offset < size && requests < kMaxRequestsPerInput; offset += chunk) {
    const std::size_t limit = size - offset < 1024 ? size - offset : 1024;
    const void* cr = std::memchr(data + offset, '\r', limit);
    chunk = cr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - (data + offset)) + 1 : limit;
    const vkc::RequestReceiver::Result result =
        receiver.receive(QByteArray(reinterpret_cast<const char*>(data) + offset, static_cast<qsizetype>(chunk)));
    if (receiver.buffered() > vkc::RequestReceiver::kMaxBuffered) __builtin_trap();
    if (result.refused) {
      // The server closes such a connection; the rest of the input is the next client's.
      if (result.request || receiver.buffered() != 0) __builtin_trap();
      receiver.clear();
      continue;
    }
    if (!result.request) continue;
    if (result.request->contains(QLatin1Char('\r')) || result.request->contains(QLatin1Char('>'))) __builtin_trap();
    ++requests;
    // As the server answers: at once, or after the next cycle when the request raised a flag
    // for it.
    const vkc::RequestFlags before = session->form.flags();
    vkc::RemoteReply reply;
    vkc::ProcessMessage(confined(*result.request), session->form.remoteCommands(), reply);
    if (!(session->form.flags() == before)) session->form.CommunicationManagement();
    checkReply(reply.finish(vkc::connectionWord(session->form.link())));
  }
  // Time passes after the client's last request: work it started moves on.
  session->form.CommunicationManagement();
  return 0;
}
