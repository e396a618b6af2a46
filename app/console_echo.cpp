#include "app/console_echo.h"

#include <unistd.h>

#include <cerrno>

namespace vkc {
namespace {

// Standard error is unbuffered; a short write (a full pipe) is finished, an interrupted one
// repeated. A closed journal loses the line but never stops the tool (SIGPIPE is ignored).
void writeToStandardError(const QByteArray& bytes) {
  const char* at = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, at, static_cast<std::size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += n;
    left -= n;
  }
}

}  // namespace

ConsoleEcho::ConsoleEcho()
    : ConsoleEcho(writeToStandardError, ::isatty(STDERR_FILENO) == 1, &QDateTime::currentDateTime) {}

ConsoleEcho::ConsoleEcho(Writer writer, bool toTerminal, Clock clock)
    : writer_(std::move(writer)), toTerminal_(toTerminal), clock_(std::move(clock)) {}

void ConsoleEcho::message(const LoggedMessage& message) {
  write(message.time, messageKindName(message.kind), message.text);
}

void ConsoleEcho::debugLine(const QString& text) { write(clock_(), "debug", text); }

void ConsoleEcho::note(const QString& text) { write(clock_(), "vkc-service", text); }

void ConsoleEcho::write(const QDateTime& time, const char* kind, const QString& text) {
  if (!enabled_) return;
  const QByteArray stamp = time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8() + ' ' + kind + ": ";
  QByteArray lines;
  QString body = text;
  body.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (body.endsWith(QLatin1Char('\n'))) body.chop(1);
  for (const QString& line : body.split(QLatin1Char('\n'))) lines += stamp + line.toUtf8() + '\n';
  writer_(lines);
}

}  // namespace vkc
