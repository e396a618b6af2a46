/*
 * Records the entries of a write report as CSV rows in one file per serial number and keeps in
 * memory what cannot be written. append first queues the new rows behind those still waiting, then
 * writes from the front and removes a row only once it is wholly in the file, so rows keep their
 * order across failures. JournalFile opens the file at the first row, adds the header to an empty
 * one, moves a full one aside and cuts off a row that was only partly written.
 */
#include "params/write_journal.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include "feature/file_target.h"
#include "params/binding_table.h"
#include "params/write_report.h"

namespace vkc {
namespace {

QString sourceText(const std::optional<EntryOwner>& owner) {
  if (!owner) return QStringLiteral("window");
  switch (owner->source) {
    case EntrySource::Typed: return QStringLiteral("window");
    case EntrySource::Remote: return QStringLiteral("remote");
    case EntrySource::File: return QStringLiteral("import of %1").arg(owner->fileName);
    case EntrySource::Tuning: return QStringLiteral("tuning");
    case EntrySource::Defaults: return QStringLiteral("defaults");
  }
  return {};
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Writes all of `bytes` or says why not.
std::optional<QString> writeAll(int fd, const QByteArray& bytes) {
  // A write may take only part of the bytes, so the loop goes on from where the last one ended.
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    // A signal that interrupts the call before any byte is written is no failure; the same piece
    // is tried again.
    if (n < 0 && errno == EINTR) continue;
    // A result of zero sets no error number, so it is reported as a full disk instead of repeating
    // whatever errno last held.
    if (n <= 0) return systemError(n < 0 ? errno : ENOSPC);
    done += n;
  }
  return std::nullopt;
}

// The open journal file of one write; closed when the write's rows are in.
class JournalFile {
 public:
  JournalFile(QString path, qint64 maxBytes) : path_(std::move(path)), maxBytes_(maxBytes) {}
  ~JournalFile() { close(); }
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;

  std::optional<QString> appendLine(const QByteArray& line) {
    if (fd_ < 0) {
      if (std::optional<QString> problem = open()) return problem;
    }
    // With a bound of 1000 and 950 bytes in the file, a row of 60 starts a new file, while one of
    // 50 still fits. The bound is not tested again afterwards, so a single row longer than the
    // bound is still written.
    if (size_ > 0 && size_ + line.size() > maxBytes_) {
      if (std::optional<QString> problem = startNewFile()) return problem;
    }
    if (std::optional<QString> problem = writeAll(fd_, line)) {
      // Whatever part of the row reached the file goes again: the file ends with whole rows.
      if (::ftruncate(fd_, size_) != 0) return *problem + QStringLiteral("; ") + systemError(errno);
      return problem;
    }
    // The size grows only after the whole row is in, which is why it marks the end of the last
    // whole row for the truncation above.
    size_ += line.size();
    return std::nullopt;
  }

 private:
  std::optional<QString> open() {
    QString error;
    fd_ = openRegularFileForWriting(path_, WriteOpen::Append, &error);
    if (fd_ < 0) return error;
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return systemError(errno);
    size_ = info.st_size;
    // Only an empty file gets the header; one with content goes on after its last row.
    if (size_ == 0) return writeHeader();
    return std::nullopt;
  }

  // The full file is kept as ".1" (an older ".1" goes); the rows go on in a new one.
  std::optional<QString> startNewFile() {
    // Closing also resets the descriptor, so if a later step here fails, no more rows go into the
    // old file through it.
    close();
    const QString kept = path_ + QStringLiteral(".1");
    // The target is checked before the rename, because the rename replaces an existing file
    // without asking.
    if (std::optional<QString> refused = refusedReplaceTarget(kept)) return *refused;
    if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(kept).constData()) != 0)
      return systemError(errno);
    return open();
  }

  std::optional<QString> writeHeader() {
    const QByteArray header = QByteArray(WriteJournal::kHeader) + '\n';
    if (std::optional<QString> problem = writeAll(fd_, header)) return problem;
    // The header counts towards the file's bound like any row.
    size_ = header.size();
    return std::nullopt;
  }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  QString path_;
  qint64 maxBytes_;
  int fd_ = -1;
  qint64 size_ = 0;
};

}  // namespace

QString journalField(const QString& value) {
  if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n')) &&
      !value.contains(QLatin1Char('\r')))
    return value;
  QString quoted = value;
  // Inner quotes are doubled before the outer ones are added: 5" becomes "5""".
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString WriteJournal::defaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/VKC/VKC Service Software/journal");
}

WriteJournal::WriteJournal(QString folder, Clock clock, qint64 maxFileBytes)
    : folder_(std::move(folder)), clock_(std::move(clock)), maxFileBytes_(maxFileBytes) {}

QString WriteJournal::pathFor(std::int32_t serialNumber) const {
  return folder_ + QStringLiteral("/SN%1.csv").arg(serialNumber);
}

std::optional<QString> WriteJournal::append(std::int32_t serialNumber, const WriteReport& report) {
  // The first use of a serial number creates an empty queue. The reference stays good only while
  // nothing else is inserted into the hash, so don't touch other serial numbers in this method.
  Waiting& waiting = waiting_[serialNumber];
  for (const WrittenEntry& entry : report.entries()) {
    // The time is taken as the row is built here, after the value was sent, and in UTC. The result
    // text is not quoted, because its wordings contain no separator, quote or line break.
    const QStringList fields{clock_().toUTC().toString(Qt::ISODateWithMs),
                             journalField(sourceText(entry.owner)),
                             journalField(entry.row->label),
                             journalField(entry.before),
                             journalField(entry.after),
                             writeResultText(entry.result, entry.error)};
    waiting.rows.push_back(fields.join(QLatin1Char(';')).toUtf8() + '\n');
    // The row that makes the queue one too long pushes out the oldest, and the count of lost rows
    // lets the next message say so.
    if (waiting.rows.size() > kMaxWaitingRows) {
      waiting.rows.pop_front();
      ++waiting.lost;
    }
  }
  // With nothing new and nothing waiting, neither the folder nor a file is created.
  if (waiting.rows.empty()) return std::nullopt;

  const QString path = pathFor(serialNumber);
  auto notWritten = [&](const QString& reason) {
    // The count is taken when the message is made, so rows already written in this call are not
    // counted as kept.
    const std::size_t count = waiting.rows.size();
    QString text = QStringLiteral("journal %1 not written (%2 %3 kept for the next write")
                       .arg(path)
                       .arg(count)
                       .arg(QLatin1String(count == 1 ? "row" : "rows"));
    if (waiting.lost > 0) text += QStringLiteral(", %1 older lost").arg(waiting.lost);
    return text + QStringLiteral("): ") + reason;
  };
  if (!QDir().mkpath(folder_)) return notWritten(QStringLiteral("the folder cannot be made"));
  JournalFile file(path, maxFileBytes_);
  while (!waiting.rows.empty()) {
    if (std::optional<QString> problem = file.appendLine(waiting.rows.front())) return notWritten(*problem);
    waiting.rows.pop_front();
  }
  // The count is reset only once the queue is empty. After earlier losses the caller therefore
  // gets a message even though all rows were written, so a returned text does not always mean
  // failure.
  const std::size_t lost = std::exchange(waiting.lost, 0);
  if (lost > 0) {
    return QStringLiteral("journal %1 written again; %2 older %3 lost while it could not be written")
        .arg(path)
        .arg(lost)
        .arg(QLatin1String(lost == 1 ? "row was" : "rows were"));
  }
  return std::nullopt;
}

}  // namespace vkc
