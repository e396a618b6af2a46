#pragma once
// Request lines of the remote interface out of the bytes a client sends: a line ends with CR,
// LF or CR LF; everything up to the last ">" of a line is ignored, the text after it is the
// request. Bytes outside ASCII read as "?". Requests that arrive together are taken one after the
// other, so a client may send several without waiting. The buffer is bounded, so a client that
// never ends a line, or ends lines without a ">", cannot hold back later requests or grow memory.
// The first line of a connection must carry a ">" before its CR or LF: a program that speaks
// another protocol (a web browser sending an HTTP request, whose body could otherwise pass for
// a request) is recognised from that line and refused before anything of it runs.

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
    // The connection's first line does not speak the protocol: why, for the debug output. The
    // buffer is then empty and stays so; the connection is to be closed.
    std::optional<QString> refused;
  };

  // Appends `bytes` and takes the first complete request of the buffer; what followed its line
  // end stays for next().
  Result receive(const QByteArray& bytes);
  // The next complete request of what was received already, if any.
  Result next() { return receive({}); }
  // A line end waits in the buffer: next() has a line to take without new bytes.
  bool holdsLineEnd() const;
  // Empties the buffer for a new connection, whose first line is checked again.
  void clear() {
    SeSoTCP_RxMessage.clear();
    firstLineChecked_ = false;
    refused_ = false;
    lineFeedEndsLastLine_ = false;
  }
  qsizetype buffered() const { return SeSoTCP_RxMessage.size(); }

 private:
  std::optional<QString> checkFirstLine();

  QString SeSoTCP_RxMessage;
  bool firstLineChecked_ = false;
  bool refused_ = false;
  // The last line ended with a CR at the end of what had come: a LF first in the next bytes
  // belongs to that line end (CR LF), not to an empty line of its own.
  bool lineFeedEndsLastLine_ = false;
};

}  // namespace vkc
