#pragma once
// Request lines of the remote interface out of the bytes a client sends: everything up to the
// last ">" before a CR is ignored, the text between that ">" and the CR is the request. Bytes
// outside ASCII read as "?". The buffer is bounded, so a client that never ends a line, or
// ends lines without a ">", cannot hold back later requests or grow memory.

#include <QByteArray>
#include <QString>

#include <optional>

namespace vkc {

class RequestReceiver {
 public:
  static constexpr qsizetype kMaxBuffered = 64 * 1024;

  // What became of the text received so far.
  struct Result {
    std::optional<QString> request;  // a complete request, without its markers
    int droppedLines = 0;            // lines ended by a CR that held no ">"
    bool droppedOverlong = false;    // text without a CR beyond the bound was thrown away
  };

  // Appends `bytes`. When a request is complete, the whole buffer goes with it, including
  // whatever followed the CR: a client waits for each reply before it sends again.
  Result receive(const QByteArray& bytes);
  void clear() { SeSoTCP_RxMessage.clear(); }
  qsizetype buffered() const { return SeSoTCP_RxMessage.size(); }

 private:
  QString SeSoTCP_RxMessage;
};

}  // namespace vkc
