#include "remote/request_receiver.h"

namespace vkc {
namespace {

constexpr char16_t kStart = u'>';
constexpr char16_t kEnd = u'\r';

QString asciiText(const QByteArray& bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    text[i] = byte < 0x80 ? QChar(byte) : QChar(u'?');
  }
  return text;
}

}  // namespace

RequestReceiver::Result RequestReceiver::receive(const QByteArray& bytes) {
  Result result;
  SeSoTCP_RxMessage += asciiText(bytes);
  for (;;) {
    const qsizetype end = SeSoTCP_RxMessage.indexOf(kEnd);
    if (end < 0) break;
    const qsizetype start = SeSoTCP_RxMessage.lastIndexOf(kStart, end);
    if (start >= 0) {
      result.request = SeSoTCP_RxMessage.mid(start + 1, end - start - 1);
      SeSoTCP_RxMessage.clear();
      return result;
    }
    // A line without a start marker can never become a request: it goes, and what followed it
    // gets its chance.
    SeSoTCP_RxMessage.remove(0, end + 1);
    ++result.droppedLines;
  }
  if (SeSoTCP_RxMessage.size() > kMaxBuffered) {
    SeSoTCP_RxMessage.clear();
    result.droppedOverlong = true;
  }
  return result;
}

}  // namespace vkc
