#include "link/protocol_trace.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

#include <algorithm>

namespace vkc {
namespace {

const QString kBaseName = QStringLiteral("protocol-trace");
constexpr qint64 kNsPerSecond = 1000000000;
constexpr qint64 kNsPerMicrosecond = 1000;

// The backslash counts as unprintable because it introduces escapes; written as \x5C, it cannot be
// confused with one.
bool printable(unsigned char byte) { return byte >= 0x20 && byte <= 0x7E && byte != '\\'; }

}  // namespace

// At least one file is kept, so the highest index that rotate computes is never negative.
ProtocolTrace::ProtocolTrace(QString folder, std::function<void(const QString& why)> failed, qint64 maxFileBytes,
                             int fileCount)
    : folder_(std::move(folder)),
      failed_(std::move(failed)),
      maxFileBytes_(maxFileBytes),
      fileCount_(std::max(fileCount, 1)) {}

QString ProtocolTrace::defaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

// Index 0 is the file being written; higher indexes are older, such as protocol-trace.1.log.
QString ProtocolTrace::filePath(int index) const {
  const QString name = index == 0 ? kBaseName + QStringLiteral(".log")
                                  : QStringLiteral("%1.%2.log").arg(kBaseName).arg(index);
  return QDir(folder_).filePath(name);
}

bool ProtocolTrace::start() {
  if (isOn()) return true;
  if (folder_.isEmpty() || !QDir().mkpath(folder_)) {
    fail(QStringLiteral("Protocol trace off: the folder \"%1\" cannot be created").arg(folder_));
    return false;
  }
  clock_.start();
  header_ = QStringLiteral("# protocol trace switched on %1; seconds since then, link, TX sent or RX received, frame\n")
                .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))
                .toUtf8();
  if (!openFirstFile(WriteOpen::Append)) return false;
  // A full file from an earlier run is rotated away at once; rotating writes the header.
  if (file_.size() > 0 && file_.size() + header_.size() > maxFileBytes_) return rotate();
  return write(header_);
}

void ProtocolTrace::stop() {
  if (file_.isOpen()) file_.close();
}

void ProtocolTrace::record(TraceLink link, TraceDirection direction, const char* bytes, std::size_t length) {
  if (!isOn()) return;
  const QByteArray line = formatRecord(clock_.nsecsElapsed(), link, direction, bytes, length);
  // The limit is tested before writing, so a line is never split across files. One too long even
  // for a fresh file is still written whole.
  if (file_.size() + line.size() > maxFileBytes_ && !rotate()) return;
  write(line);
}

QByteArray ProtocolTrace::formatRecord(qint64 elapsedNs, TraceLink link, TraceDirection direction, const char* bytes,
                                       std::size_t length) {
  // Drops just the one carriage return that ends a frame; others inside the data are escaped.
  if (length > 0 && bytes[length - 1] == '\r') --length;
  QByteArray line;
  // Worst case: each byte takes four characters as an escape.
  line.reserve(static_cast<qsizetype>(32 + 4 * length));
  line += QByteArray::number(elapsedNs / kNsPerSecond);
  line += '.';
  // Padding keeps the fraction correct: 1000045000 ns gives 45 microseconds and must read
  // 1.000045, not 1.45.
  line += QByteArray::number(elapsedNs % kNsPerSecond / kNsPerMicrosecond).rightJustified(6, '0');
  line += link == TraceLink::Usb ? " USB " : " Ethernet ";
  line += direction == TraceDirection::Sent ? "TX " : "RX ";
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (printable(byte)) {
      line += static_cast<char>(byte);
    } else {
      const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0x0F]};
      line.append(escaped, 4);
    }
  }
  line += '\n';
  return line;
}

bool ProtocolTrace::openFirstFile(WriteOpen mode) {
  // The folder is the user's choice: its file is opened without waiting and must be a regular
  // file, checked on the opened descriptor.
  const QString path = filePath(0);
  QString refused;
  const int fd = openRegularFileForWriting(path, mode, &refused);
  const QIODevice::OpenMode openMode = QIODevice::WriteOnly | (mode == WriteOpen::Append ? QIODevice::Append : QIODevice::NotOpen);
  if (fd < 0 || !file_.open(fd, openMode, QFileDevice::AutoCloseHandle)) {
    if (fd >= 0) ::close(fd);
    fail(QStringLiteral("Protocol trace off: %1 cannot be opened (%2)").arg(path, fd < 0 ? refused : file_.errorString()));
    return false;
  }
  return true;
}

bool ProtocolTrace::rotate() {
  file_.close();
  QFile::remove(filePath(fileCount_ - 1));
  for (int index = fileCount_ - 2; index >= 0; --index) {
    if (QFile::exists(filePath(index)) && !QFile::rename(filePath(index), filePath(index + 1))) {
      fail(QStringLiteral("Protocol trace off: %1 cannot be renamed to make room").arg(filePath(index)));
      return false;
    }
  }
  if (!openFirstFile(WriteOpen::Truncate)) return false;
  return write(header_);
}

bool ProtocolTrace::write(const QByteArray& bytes) {
  // Each record reaches the file at once: the trace is most wanted when the program ends badly.
  if (file_.write(bytes) == bytes.size() && file_.flush()) return true;
  // (A file opened on its descriptor has no name of its own.)
  fail(QStringLiteral("Protocol trace off: %1 cannot be written (%2)").arg(filePath(0), file_.errorString()));
  return false;
}

void ProtocolTrace::fail(const QString& why) {
  // Closed before the callback runs, so the callback finds the trace file already released.
  if (file_.isOpen()) file_.close();
  if (failed_) failed_(why);
}

}  // namespace vkc
