#include "remote/request_receiver.h"

#include <QRegularExpression>

namespace vkc {
namespace {

constexpr char16_t kStart = u'>';
constexpr char16_t kEnd = u'\r';
constexpr char16_t kLineFeed = u'\n';

QString asciiText(const QByteArray& bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    text[i] = byte < 0x80 ? QChar(byte) : QChar(u'?');
  }
  return text;
}

// "METHOD target HTTP/1.1": what a web browser (or any HTTP client) sends first.
bool isHttpRequestLine(const QString& line) {
  static const QRegularExpression requestLine(QStringLiteral("^[A-Za-z]+ [^ ]+ HTTP/[0-9]\\.[0-9]$"));
  return requestLine.match(line).hasMatch();
}

// The client's line as it may appear in the debug output: short, one line, printable.
QString quoted(const QString& line) {
  constexpr qsizetype kShown = 80;
  QString shown = line.left(kShown);
  for (QChar& c : shown) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('?');
  }
  return QLatin1Char('"') + shown + (line.size() > kShown ? QStringLiteral("...\"") : QStringLiteral("\""));
}

// Where the first line of `text` ends (its CR or LF), or -1.
qsizetype firstLineEnd(const QString& text) {
  const qsizetype cr = text.indexOf(kEnd);
  const qsizetype lf = cr == 0 ? -1 : QStringView(text).left(cr < 0 ? text.size() : cr).indexOf(kLineFeed);
  return lf >= 0 ? lf : cr;
}

}  // namespace

std::optional<QString> RequestReceiver::checkFirstLine() {
  qsizetype end = 0;
  while (end < SeSoTCP_RxMessage.size() && SeSoTCP_RxMessage[end] != QLatin1Char('\r') &&
         SeSoTCP_RxMessage[end] != QLatin1Char('\n')) {
    ++end;
  }
  if (end == SeSoTCP_RxMessage.size()) {
    if (SeSoTCP_RxMessage.size() <= kMaxBuffered) return std::nullopt;
    return QStringLiteral("its first %1 characters hold no line end").arg(kMaxBuffered);
  }
  const QString line = SeSoTCP_RxMessage.left(end);
  // The browser's request line is named as what it is, whether or not it holds a ">".
  if (isHttpRequestLine(line)) return QStringLiteral("its first line is an HTTP request: ") + quoted(line);
  if (!line.contains(kStart)) return QStringLiteral("its first line holds no \">\": ") + quoted(line);
  firstLineChecked_ = true;
  return std::nullopt;
}

bool RequestReceiver::holdsLineEnd() const {
  return !refused_ && firstLineChecked_ && firstLineEnd(SeSoTCP_RxMessage) >= 0;
}

RequestReceiver::Result RequestReceiver::receive(const QByteArray& bytes) {
  Result result;
  if (refused_) return result;
  QString text = asciiText(bytes);
  if (lineFeedEndsLastLine_ && !text.isEmpty()) {
    if (text.front() == kLineFeed) text.remove(0, 1);
    lineFeedEndsLastLine_ = false;
  }
  SeSoTCP_RxMessage += text;
  if (!firstLineChecked_) {
    result.refused = checkFirstLine();
    if (result.refused) {
      refused_ = true;
      SeSoTCP_RxMessage.clear();
      return result;
    }
    if (!firstLineChecked_) return result;
  }
  for (;;) {
    const qsizetype end = firstLineEnd(SeSoTCP_RxMessage);
    if (end < 0) break;
    qsizetype lineEnd = 1;
    if (SeSoTCP_RxMessage[end] == kEnd) {
      if (end + 1 == SeSoTCP_RxMessage.size()) {
        lineFeedEndsLastLine_ = true;
      } else if (SeSoTCP_RxMessage[end + 1] == kLineFeed) {
        lineEnd = 2;
      }
    }
    const qsizetype start = SeSoTCP_RxMessage.lastIndexOf(kStart, end);
    const QString request = start >= 0 ? SeSoTCP_RxMessage.mid(start + 1, end - start - 1) : QString();
    SeSoTCP_RxMessage.remove(0, end + lineEnd);
    if (start >= 0) {
      result.request = request;
      return result;
    }
    // A line without a start marker can never become a request: it goes, and what followed it
    // gets its chance.
    ++result.droppedLines;
  }
  if (SeSoTCP_RxMessage.size() > kMaxBuffered) {
    SeSoTCP_RxMessage.clear();
    result.droppedOverlong = true;
  }
  return result;
}

}  // namespace vkc
