#pragma once
// Commands of the remote interface by their exact name. Each feature registers the commands
// that drive it, so a command lives next to the feature it serves.

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

#include "feature/file_target.h"
#include "params/number_text.h"

namespace vkc {

// A command could not be carried out (a missing field, a number that does not convert, a
// path that is not usable). Its text follows the command's failure prefix in the sub-reply,
// cleaned by remoteReplyField on the way, so it may quote fields and files as they are.
class RemoteCommandFailure : public std::runtime_error {
 public:
  explicit RemoteCommandFailure(const QString& description) : std::runtime_error(description.toStdString()) {}
};

// Field `number` of a sub-request as numbered on the wire (1 is the first field after the
// command's name), from `fields` (those after the name). A missing one fails the command.
const QString& remoteField(const QStringList& fields, int number);

// Field `number` as the path of a file the command reads or writes, made absolute from the
// program's working directory. An empty path fails the command, and so does one that names no
// regular file and is no new name, or a file above `maxBytes` (see refusedFileTarget), before
// anything changes. A file that is only written (emptied first) passes kAnyFileSize.
QString remoteFileTarget(const QStringList& fields, int number, qint64 maxBytes = kMaxFileTargetBytes);

// Field `number` as a channel of the controller: exactly "1" or "2"; anything else fails the
// command before it changes anything.
int remoteChannelField(const QStringList& fields, int number);

// Text from a file, the controller or the window as one field of a sub-reply. A line break
// becomes ". ", as in the firmware update's status; the characters that frame a reply ("|"
// between fields, "<" between sub-replies, ">" at the start) and "$" itself become "$" and
// their two hexadecimal digits, the form in which a request carries ">"; any other control
// character becomes a blank. So a client splits a reply safely and can restore the text.
QString remoteReplyField(const QString& text);

// Stands in a sub-reply for the state of the controller connection when the reply line leaves:
// "OK", "WORNG_VERSION_CONNECTED" or "ERROR COM".
inline const QString kOkIfNoComError = QStringLiteral("!OK_IF_NO_COM_ERROR!");
// Stands in a sub-reply for the fate of the request the command handed to the cycle: "OK", or
// "ERROR COM" when the request was dropped with its connection before it was carried out.
inline const QString kOkIfCarriedOut = QStringLiteral("!OK_IF_CARRIED_OUT!");

// How the numbers of one connection's requests and replies are written: as the window shows
// them, in the user's locale (the default, which existing clients rely on), or with "." and no
// group separator whatever the locale, so that a script runs alike on every computer.
enum class RemoteNumberFormat { Locale, Point };

// What a command needs to be answered, stated by every command where it is registered. A line
// whose commands all answer from the tool may be served while the cycle waits for a controller
// answer; any other line waits for the remote step of a cycle or for the time between cycles, as
// serving it inside a wait could put a second controller request on the wire, raise work for the
// cycle in the middle of its step, or change a control a sweep is working through.
class RemoteNeed {
 public:
  // Answered from what the tool holds (a label's value, a flag, a button's state, what this
  // connection chose), changing nothing a cycle step works on.
  static RemoteNeed toolOnly() { return RemoteNeed(true, {}); }
  // Asks the controller, hands work to the cycle, or changes controls or files the cycle uses.
  static RemoteNeed cycle() { return RemoteNeed(false, {}); }
  // Cycle work, except for the sub-commands (field 1) named here, which only read what the tool
  // holds (a status poll of a long operation).
  static RemoteNeed cycleExceptReading(QStringList readingSubCommands) {
    return RemoteNeed(false, std::move(readingSubCommands));
  }
  // Whether the sub-request with these fields (those after the name) answers from the tool.
  bool answersFromTool(const QStringList& fields) const {
    return toolOnly_ || (!fields.isEmpty() && readingSubCommands_.contains(fields.first()));
  }

 private:
  RemoteNeed(bool toolOnly, QStringList readingSubCommands)
      : toolOnly_(toolOnly), readingSubCommands_(std::move(readingSubCommands)) {}
  bool toolOnly_;
  QStringList readingSubCommands_;
};

class RemoteCommands {
 public:
  // Takes the fields that followed the name; returns the sub-reply, or nothing for the few
  // requests that are answered by no sub-reply at all.
  using Handler = std::function<std::optional<QString>(const QStringList& fields)>;

  struct Command {
    Handler handler;
    RemoteNeed need;
    QString failurePrefix;
  };

  static inline const QString kDefaultFailurePrefix = QStringLiteral("ERROR Exception: ");

  // A name registered twice is a programming error and aborts.
  void add(const QString& name, RemoteNeed need, Handler handler,
           const QString& failurePrefix = kDefaultFailurePrefix);
  // nullptr for an unknown name; names are compared exactly.
  const Command* find(const QString& name) const;
  // Every registered name, sorted.
  QStringList names() const;
  // Runs the command `fields[0]` names: its sub-reply, a failure's prefix and description,
  // "Command not supported" for an unknown name, or nothing.
  std::optional<QString> run(const QStringList& fields) const;
  // Whether the sub-request `fields` answers from the tool alone; an unknown name does (its
  // reply says so).
  bool answersFromTool(const QStringList& fields) const;

  // A line holds the cycle while its commands run, and controller requests are what makes it
  // long: against a controller that answers late, 64 of them would keep every other client
  // and the window waiting for many seconds. Once a line has run this long, its remaining
  // commands are answered kLineTimeUsed instead of being carried out.
  static constexpr std::chrono::milliseconds kLineTime{1000};
  static inline const QString kLineTimeUsed = QStringLiteral("the line used its time; not carried out");

  // The clock a line's time is measured on (the system's steady clock unless a test drives its
  // own).
  using Clock = std::function<std::chrono::milliseconds()>;
  void setClock(Clock now) { now_ = std::move(now); }

  // Every line starts with the whole allowance of file bytes (see countFileRead) and of time.
  void beginLine() const {
    fileBytesInLine_ = 0;
    lineStart_ = now_();
  }
  // True once the line begun last has run for kLineTime.
  bool lineTimeUsed() const { return now_() - lineStart_ >= kLineTime; }
  // The existing files that the commands of one request line read may hold kMaxFileTargetBytes
  // together: a line naming many large files would otherwise hold the cycle for seconds.
  // Counts the file at `path` (nothing when there is none yet) against the line's allowance;
  // throws RemoteCommandFailure when it would exceed it.
  void countFileRead(const QString& path) const;

  // What belongs to the connection of the client served now: a new one starts with the locale's
  // numbers and has been given no messages.
  void beginConnection() {
    numberFormat_ = RemoteNumberFormat::Locale;
    messagesGiven_ = 0;
  }
  // The sequence number of the newest box, status or event text this connection was given.
  std::uint64_t messagesGiven() const { return messagesGiven_; }
  void setMessagesGiven(std::uint64_t sequence) { messagesGiven_ = sequence; }

  void setNumberFormat(RemoteNumberFormat format) { numberFormat_ = format; }
  RemoteNumberFormat numberFormat() const { return numberFormat_; }
  // How this connection's replies write numbers.
  NumberText replyNumbers() const;
  // A number as the window shows it (a label's stored value), as this connection's replies write
  // it; a text that is no number comes back as it is.
  QString replyNumber(const QString& shown) const;
  // A number as this connection sends it, as a user would type it into the window; nothing for a
  // text the connection's format does not read as a number (in the point format, "1,5" is none:
  // taken as it stands, a German window would read it as 1.5). An empty text stays empty.
  std::optional<QString> typedNumber(const QString& sent) const;

 private:
  static std::chrono::milliseconds steadyNow();

  QHash<QString, Command> commands_;
  Clock now_ = steadyNow;
  mutable qint64 fileBytesInLine_ = 0;
  mutable std::chrono::milliseconds lineStart_{0};
  RemoteNumberFormat numberFormat_ = RemoteNumberFormat::Locale;
  std::uint64_t messagesGiven_ = 0;
};

}  // namespace vkc
