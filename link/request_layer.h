#pragma once
// Queries and sets to the controller: frame kind and address, tries and waiting times per link,
// error answers, and the reaction to a broken link (`CommError`).
//
// Results: a query returns true on failure (the reply's data is in USB_FrameData on success);
// a set returns 0 acknowledged, 1 failure, 2 the controller answered with an error number.
//
// It knows no window: debug lines and the one message for the user go to callbacks, and a
// broken link is announced to observers, which decide what the window shows.

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "link/frame_codec.h"
#include "link/frame_link.h"
#include "link/link_state.h"
#include "link/protocol_trace.h"
#include "link/sleeper.h"

namespace vkc {

enum STimeout : int {
  STimeout_Normal = 0,
  STimeout_Short = 1,
  STimeout_Long = 2,
  STimeout_Medium = 3,
};

inline constexpr std::uint8_t kSetSuccess = 0;
inline constexpr std::uint8_t kSetFailure = 1;
inline constexpr std::uint8_t kSetErrorAnswer = 2;
inline constexpr std::uint8_t kBroadcastAddress = 255;

// A line for the debug output, or a message the user must see.
using TextSink = std::function<void(const QString& text)>;

// A broken link (`CommError`), as its observers learn of it.
struct CommErrorEvent {
  // A reset of the controller is pending: the link stays open for its reboot and nothing is
  // shown, so that it can be identified again without an error message.
  bool resetPending = false;
  // The link's long waiting time before the next cycle reconnects.
  int reconnectIntervalMs = 0;
};

class RequestLayer : private ReceivedLineTap {
 public:
  using CommErrorObserver = std::function<void(const CommErrorEvent& event)>;

  RequestLayer(LinkState& state, Sleeper& sleeper, TextSink debug = {});

  // Shows an error message box (the caption is the program's).
  void setShowError(TextSink showError) { showError_ = std::move(showError); }
  // Observers run in the order added, after the link's state was cleared; each must stay valid
  // as long as requests are made.
  void addCommErrorObserver(CommErrorObserver observer) { commErrorObservers_.push_back(std::move(observer)); }

  // Work that may run while a request waits for the controller's answer (remote requests that
  // need no controller answer), called once a frame is out and between the pauses of every
  // wait. It must make no request itself: one made then is refused with nothing sent, and the
  // `CommError` its caller runs afterwards leaves the link of the waiting request alone.
  void setWhileWaiting(std::function<void()> work) { whileWaiting_ = std::move(work); }
  // Runs that work once, unless it is running already; the links call it inside their waits.
  void serveWhileWaiting();

  // The links the request layer routes to; either may be absent (requests then fail).
  void setUsbLink(FrameLink* link) { usbLink_ = link; }
  void setEthernetLink(FrameLink* link) { ethernetLink_ = link; }

  bool Service_Query(std::uint8_t address, std::uint32_t length, const char* payload);
  std::uint8_t Service_Set(std::uint8_t address, std::uint32_t length, const char* payload);
  bool Control_Query(std::uint8_t address, std::uint32_t length, const char* payload);
  std::uint8_t Control_Set(std::uint8_t address, std::uint32_t length, const char* payload);
  // Control frames while service communication is disabled (the link state's choice), else
  // service frames.
  bool ZR_Query(std::uint8_t address, std::uint32_t length, const char* payload);
  std::uint8_t ZR_Set(std::uint8_t address, std::uint32_t length, const char* payload);
  bool BL_Query(std::uint8_t address, std::uint32_t length, const char* payload);

  void CommSetTimeout(int mode);
  void CommError();
  // The controller did not come back from its reset in time: the reset is no longer pending
  // and the link is dropped and reported as any broken link is.
  void abandonReset();
  // Forgets every stored and half-assembled message, for a link that was just opened or taken
  // over: nothing the previous link left may answer the new link's requests.
  void clearReception();

  // While set, every frame sent and every line received goes to `trace`; nullptr switches the
  // trace off, which then costs one test per frame.
  void setTrace(ProtocolTrace* trace);

  // The error number the controller answered the last query or set with, or nothing when it
  // was answered otherwise or not at all.
  std::optional<std::uint8_t> lastErrorAnswer() const { return lastErrorAnswer_; }
  // A request is on the wire and its answer not yet in.
  bool requestOutstanding() const { return requestOutstanding_; }

  ReceivedMessageStore& store() { return store_; }
  const char* USB_FrameData() const { return store_.USB_FrameData.data(); }
  LinkState& state() { return state_; }

 private:
  bool _Query(char start, std::uint32_t length, const char* payload);
  std::uint8_t _Set(char start, std::uint8_t address, std::uint32_t length, const char* payload);

  bool FTDI_Query(char start, std::uint8_t address, std::uint32_t length, const char* payload);
  std::uint8_t FTDI_Set(char start, std::uint8_t address, std::uint32_t length, const char* payload);
  bool ETH_Query(char start, std::uint8_t address, std::uint32_t length, const char* payload);
  std::uint8_t ETH_Set(char start, std::uint8_t address, std::uint32_t length, const char* payload);

  // The waiting time of one USB send: `FTDI_QueryTimeout` pauses of 1 ms.
  std::chrono::microseconds usbWaitingTime() const;
  // One pause of that wait, at most 1 ms and never past what is `left` of it, ended early when
  // the USB link has bytes; returns the time it used up. Only the time a pause lasted counts,
  // so a controller that sends bytes without an answer among them gets the same waiting time
  // as one that stays silent.
  std::chrono::microseconds usbPause(std::chrono::microseconds left);

  // Marks a request outstanding for its lifetime; false (with a debug line) when one already is:
  // a second request then would take the first one's answer or put two on the wire at once.
  bool beginRequest();
  // Pauses `milliseconds` in pauses of 1 ms, with the waiting work served between them.
  void pauseServing(unsigned milliseconds);

  std::uint16_t nextSequenceNumber();
  // Consume a stored reply; true when it answers the request. A mismatch writes its debug
  // line (queries check the sequence number first, sets the address).
  bool replyAnswersQuery(std::uint16_t sequence, std::uint8_t address);
  bool replyAnswersSet(std::uint16_t sequence, std::uint8_t address);
  // Consumes a stored acknowledgement; true when it acknowledges this request.
  bool matchingAcknowledgement(std::uint16_t sequence, std::uint8_t address, std::uint16_t crc);
  bool replyIsErrorAnswer();
  // The frame of a request, or nothing (with a debug line) when the payload is too long.
  std::optional<RequestFrame> buildFrame(char start, std::uint8_t address, std::uint32_t length, const char* payload,
                                         std::uint16_t sequence);
  // A set accepts only the acknowledgement of its own frame, and the receiver keeps no second
  // one while one is stored: a stray one stored earlier would make it drop the real one.
  void dropStoredAcknowledgement() { store_.USB_AckReceived = false; }
  void debug(const QString& line) const;
  void traceSent(TraceLink link, const RequestFrame& frame) {
    if (trace_) trace_->record(link, TraceDirection::Sent, frame.bytes.data(), frame.length);
  }
  // Lines arrive on the selected link.
  void lineReceived(const char* bytes, std::size_t length) override;
  // Clears the connection levels and closes the selected link unless it is kept open.
  void dropConnection(bool keepLinkOpen);
  void notifyCommError(bool resetPending);

  LinkState& state_;
  Sleeper& sleeper_;
  TextSink debug_;
  TextSink showError_;
  std::vector<CommErrorObserver> commErrorObservers_;
  ReceivedMessageStore store_;
  FrameReceiver receiver_{store_};
  FrameLink* usbLink_ = nullptr;
  FrameLink* ethernetLink_ = nullptr;
  ProtocolTrace* trace_ = nullptr;
  std::optional<std::uint8_t> lastErrorAnswer_;
  std::function<void()> whileWaiting_;
  bool servingWhileWaiting_ = false;
  // Cleared when the request is over, however it ended.
  bool requestOutstanding_ = false;
};

}  // namespace vkc
