#pragma once
// The journal of writes: one CSV file per controller, named by its serial number, with a row for
// every value a write sent (when, from where, which key, the value before, the value sent and
// how the controller took it). Rows are appended one by one and reach the file at once, so a
// crash loses at most the row being written; a file that has grown to its bound is kept beside
// the new one as "<name>.1". The journal holds configuration values only: no access code or other
// secret is a configuration key, so none can reach it.

#include <QDateTime>
#include <QString>

#include <QByteArray>
#include <QHash>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace vkc {

class WriteReport;

class WriteJournal {
 public:
  static constexpr qint64 kMaxFileBytes = 10 * 1024 * 1024;
  static constexpr const char* kHeader = "time;source;key;before;after;result";
  // Rows waiting for a journal that could not be written, per controller; the oldest go first.
  static constexpr std::size_t kMaxWaitingRows = 10000;
  using Clock = std::function<QDateTime()>;

  // `$XDG_DATA_HOME/VKC/VKC Service Software/journal` (by default under ~/.local/share).
  static QString defaultFolder();

  explicit WriteJournal(QString folder, Clock clock = &QDateTime::currentDateTimeUtc,
                        qint64 maxFileBytes = kMaxFileBytes);

  // The file of the controller with `serialNumber`.
  QString pathFor(std::int32_t serialNumber) const;
  // Appends a row for every entry of `report` that was sent, after the rows still waiting from
  // earlier writes; the reason when not all could be written (how many wait, how many were lost).
  std::optional<QString> append(std::int32_t serialNumber, const WriteReport& report);

 private:
  struct Waiting {
    std::deque<QByteArray> rows;
    std::size_t lost = 0;  // rows dropped from a full buffer since the journal was last written
  };

  QString folder_;
  Clock clock_;
  qint64 maxFileBytes_;
  QHash<std::int32_t, Waiting> waiting_;
};

// One CSV field: quoted (quotes doubled) when it holds the separator, a quote or a line break,
// as a display text may.
QString journalField(const QString& value);

}  // namespace vkc
