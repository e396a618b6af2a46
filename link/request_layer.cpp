#include "link/request_layer.h"

#include <algorithm>

#include "link/scoped_flag.h"

namespace vkc {
namespace {

// The USB wait is counted in pauses of kUsbPause, the Ethernet wait in milliseconds.
struct TimeoutMode {
  std::uint32_t usbPauses;
  std::uint32_t ethernetMs;
};

// Indexed directly by the STimeout values, so the rows must keep the order of that enum. Row 0
// gives a USB wait of 300 pauses of 1 ms, thus 300 ms for each try.
constexpr TimeoutMode kTimeoutModes[] = {
    {300, 3000},    // STimeout_Normal
    {100, 3000},    // STimeout_Short
    {10000, 32000}, // STimeout_Long
    {1000, 3000},   // STimeout_Medium
};

// The request layer's pause on USB: the time the receiver gets between two looks at the link.
constexpr std::chrono::microseconds kUsbPause = std::chrono::milliseconds(1);

// The long waiting time of the links after a failure.
constexpr int kReconnectIntervalMs = 2000;
constexpr int kReconnectIntervalNoDelayMs = 1;

// The debug line of a refused payload: what was refused, where, and the request it belonged to.
QString payloadRefusal(const PayloadCheck& check, const char* payload, std::uint32_t length) {
  if (check.fault == PayloadFault::TooLong) {
    return QStringLiteral("Payload of %1 characters refused: a frame carries at most %2").arg(length).arg(kMaxPayloadLength);
  }
  const auto byte = static_cast<unsigned char>(payload[check.position]);
  const QString what = check.fault == PayloadFault::LineEnd      ? QStringLiteral("a line end")
                       : check.fault == PayloadFault::FrameStart ? QStringLiteral("a frame start character")
                                                                 : QStringLiteral("a byte that is not printable");
  // The command letters say which feature built it; the rest could be anything.
  QString command;
  for (std::uint32_t i = 0; i < std::min<std::uint32_t>(3, static_cast<std::uint32_t>(check.position)); ++i) {
    command += QLatin1Char(payload[i]);
  }
  return QStringLiteral("Payload \"%1...\" refused, nothing sent: character %2 is %3 (0x%4)")
      .arg(command)
      .arg(check.position + 1)
      .arg(what)
      .arg(QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

}  // namespace

RequestLayer::RequestLayer(LinkState& state, Sleeper& sleeper, TextSink debug)
    : state_(state), sleeper_(sleeper), debug_(std::move(debug)) {}

void RequestLayer::debug(const QString& line) const {
  if (debug_) debug_(line);
}

bool RequestLayer::Service_Query(std::uint8_t, std::uint32_t length, const char* payload) {
  return _Query(kStartService, length, payload);
}

std::uint8_t RequestLayer::Service_Set(std::uint8_t address, std::uint32_t length, const char* payload) {
  return _Set(kStartService, address, length, payload);
}

bool RequestLayer::Control_Query(std::uint8_t, std::uint32_t length, const char* payload) {
  return _Query(kStartControl, length, payload);
}

std::uint8_t RequestLayer::Control_Set(std::uint8_t address, std::uint32_t length, const char* payload) {
  return _Set(kStartControl, address, length, payload);
}

// The flag is read anew on each call, so a change of serviceComDisabled takes effect with the next
// request.
bool RequestLayer::ZR_Query(std::uint8_t address, std::uint32_t length, const char* payload) {
  return state_.serviceComDisabled ? Control_Query(address, length, payload) : Service_Query(address, length, payload);
}

std::uint8_t RequestLayer::ZR_Set(std::uint8_t address, std::uint32_t length, const char* payload) {
  return state_.serviceComDisabled ? Control_Set(address, length, payload) : Service_Set(address, length, payload);
}

bool RequestLayer::BL_Query(std::uint8_t address, std::uint32_t length, const char* payload) {
  return ZR_Query(address, length, payload);
}

void RequestLayer::serveWhileWaiting() {
  if (!whileWaiting_ || servingWhileWaiting_) return;
  servingWhileWaiting_ = true;
  whileWaiting_();
  servingWhileWaiting_ = false;
}

bool RequestLayer::beginRequest() {
  if (!requestOutstanding_) return true;
  debug(QStringLiteral("A controller request was made while another waits for its answer; refused, nothing sent"));
  return false;
}

void RequestLayer::pauseServing(unsigned milliseconds) {
  if (!whileWaiting_) {
    sleeper_.sleepMs(milliseconds);
    return;
  }
  for (unsigned i = 0; i < milliseconds; ++i) {
    sleeper_.sleepMs(1);
    serveWhileWaiting();
  }
}

bool RequestLayer::_Query(char start, std::uint32_t length, const char* payload) {
  if (!beginRequest()) return true;
  lastErrorAnswer_.reset();
  if (!state_.FTDI_Connected) return true;
  const ScopedFlag outstanding(requestOutstanding_);
  const auto address = static_cast<std::uint8_t>(state_.ServiceSWAddress);
  return state_.ConETH ? ETH_Query(start, address, length, payload) : FTDI_Query(start, address, length, payload);
}

std::uint8_t RequestLayer::_Set(char start, std::uint8_t address, std::uint32_t length, const char* payload) {
  if (!beginRequest()) return kSetFailure;
  lastErrorAnswer_.reset();
  if (!state_.FTDI_Connected) return kSetFailure;
  const ScopedFlag outstanding(requestOutstanding_);
  const auto target =
      address == kBroadcastAddress ? kBroadcastAddress : static_cast<std::uint8_t>(state_.ServiceSWAddress);
  return state_.ConETH ? ETH_Set(start, target, length, payload) : FTDI_Set(start, target, length, payload);
}

std::uint16_t RequestLayer::nextSequenceNumber() { return ++state_.communicationSequenceNumber; }

// The received flag is cleared before any check, so a mismatched reply is used up too and cannot
// be examined again on the next look.
bool RequestLayer::replyAnswersQuery(std::uint16_t sequence, std::uint8_t address) {
  store_.USB_FrameReceived = false;
  if (store_.USB_FrameSequenceNr != sequence) {
    debug(QStringLiteral("Wrong Sequence Nr"));
  } else if (store_.USB_FrameAdress != address) {
    debug(QStringLiteral("Wrong Address Nr"));
  } else {
    return true;
  }
  return false;
}

bool RequestLayer::replyAnswersSet(std::uint16_t sequence, std::uint8_t address) {
  store_.USB_FrameReceived = false;
  if (store_.USB_FrameAdress != address) {
    debug(QStringLiteral("Wrong Address"));
  } else if (store_.USB_FrameSequenceNr != sequence) {
    debug(QStringLiteral("Wrong Sequence Nr"));
  } else {
    return true;
  }
  return false;
}

// The checksum must equal that of the frame just sent, so an acknowledgement with the right
// address and number but other contents is not accepted.
bool RequestLayer::matchingAcknowledgement(std::uint16_t sequence, std::uint8_t address, std::uint16_t crc) {
  store_.USB_AckReceived = false;
  if (store_.USB_AckAdress != address) {
    debug(QStringLiteral("Wrong Address"));
  } else if (store_.USB_AckSequenceNr != sequence) {
    debug(QStringLiteral("Wrong Sequence Nr"));
  } else if (store_.USB_AckChecksum != crc) {
    debug(QStringLiteral("Wrong CRC"));
  } else {
    return true;
  }
  return false;
}

std::optional<RequestFrame> RequestLayer::buildFrame(char start, std::uint8_t address, std::uint32_t length,
                                                     const char* payload, std::uint16_t sequence) {
  const PayloadCheck check = CheckRequestPayload(payload, length);
  if (!check.ok()) {
    debug(payloadRefusal(check, payload, length));
    return std::nullopt;
  }
  return BuildRequestFrame(start, address, length, payload, sequence);
}

// A reply that starts with '+' carries an error number in the text after it. A query can return
// this result directly, since true means failure there.
bool RequestLayer::replyIsErrorAnswer() {
  if (store_.USB_FrameData[0] != '+') return false;
  lastErrorAnswer_ = HexToUc(store_.USB_FrameData.data() + 1);
  debug(QStringLiteral("Error Code: %1").arg(*lastErrorAnswer_));
  return true;
}

std::chrono::microseconds RequestLayer::usbWaitingTime() const {
  return state_.FTDI_QueryTimeout * std::chrono::microseconds(kUsbPause);
}

std::chrono::microseconds RequestLayer::usbPause(std::chrono::microseconds left) {
  const std::chrono::microseconds used = sleeper_.pauseForBytes(*usbLink_, std::min(kUsbPause, left));
  // Served only after a pause that ran out: bytes that came are taken first.
  if (used >= std::min(kUsbPause, left)) serveWhileWaiting();
  // A pause always uses some time, so the wait ends even if a link keeps claiming bytes.
  return std::max(used, std::chrono::microseconds(1));
}

bool RequestLayer::FTDI_Query(char start, std::uint8_t address, std::uint32_t length, const char* payload) {
  const std::uint16_t sequence = nextSequenceNumber();
  const auto frame = buildFrame(start, address, length, payload, sequence);
  if (!frame || !usbLink_) return true;
  for (std::uint32_t attempt = 0; attempt < state_.FTDI_NrOfTries; ++attempt) {
    usbLink_->sendFrame(*frame);
    traceSent(TraceLink::Usb, *frame);
    // While the frame and its answer are on the wire.
    serveWhileWaiting();
    for (auto left = usbWaitingTime(); left.count() > 0; left -= usbPause(left)) {
      usbLink_->receiveFrame(receiver_);
      if (store_.USB_FrameReceived && replyAnswersQuery(sequence, address)) return replyIsErrorAnswer();
    }
    debug(QStringLiteral("Query Timeout!"));
    if (state_.SeSoTCP_ResetIsPending) {
      debug(QStringLiteral("Reset Requested exit!"));
      return true;
    }
  }
  return true;
}

std::uint8_t RequestLayer::FTDI_Set(char start, std::uint8_t address, std::uint32_t length, const char* payload) {
  dropStoredAcknowledgement();
  const std::uint16_t sequence = nextSequenceNumber();
  const auto frame = buildFrame(start, address, length, payload, sequence);
  if (!frame || !usbLink_) return kSetFailure;
  for (std::uint32_t attempt = 0; attempt < state_.FTDI_NrOfTries; ++attempt) {
    usbLink_->sendFrame(*frame);
    traceSent(TraceLink::Usb, *frame);
    // While the frame and its answer are on the wire.
    serveWhileWaiting();
    if (address == kBroadcastAddress) {
      // Nobody answers a broadcast: the pause gives every controller time to take it.
      pauseServing(2 * length + 10);
      return kSetSuccess;
    }
    for (auto left = usbWaitingTime(); left.count() > 0; left -= usbPause(left)) {
      usbLink_->receiveFrame(receiver_);
      if (store_.USB_AckReceived && matchingAcknowledgement(sequence, address, frame->crc)) return kSetSuccess;
      if (store_.USB_FrameReceived && replyAnswersSet(sequence, address) && replyIsErrorAnswer()) {
        return kSetErrorAnswer;
      }
    }
    debug(QStringLiteral("Set Timeout!"));
    if (state_.SeSoTCP_ResetIsPending) {
      debug(QStringLiteral("Reset Requested exit!"));
      return kSetFailure;
    }
  }
  return kSetFailure;
}

bool RequestLayer::ETH_Query(char start, std::uint8_t address, std::uint32_t length, const char* payload) {
  const std::uint16_t sequence = nextSequenceNumber();
  const auto frame = buildFrame(start, address, length, payload, sequence);
  if (!frame || !ethernetLink_) return true;
  ethernetLink_->sendFrame(*frame);
  traceSent(TraceLink::Ethernet, *frame);
  serveWhileWaiting();
  ethernetLink_->receiveFrame(receiver_);
  if (store_.USB_FrameReceived && replyAnswersQuery(sequence, address)) return replyIsErrorAnswer();
  debug(QStringLiteral("Query Timeout!"));
  return true;
}

std::uint8_t RequestLayer::ETH_Set(char start, std::uint8_t address, std::uint32_t length, const char* payload) {
  dropStoredAcknowledgement();
  const std::uint16_t sequence = nextSequenceNumber();
  const auto frame = buildFrame(start, address, length, payload, sequence);
  if (!frame || !ethernetLink_) return kSetFailure;
  ethernetLink_->sendFrame(*frame);
  traceSent(TraceLink::Ethernet, *frame);
  serveWhileWaiting();
  ethernetLink_->receiveFrame(receiver_);
  if (store_.USB_AckReceived && matchingAcknowledgement(sequence, address, frame->crc)) return kSetSuccess;
  if (store_.USB_FrameReceived && replyAnswersSet(sequence, address) && replyIsErrorAnswer()) {
    return kSetErrorAnswer;
  }
  debug(QStringLiteral("Set Timeout!"));
  return kSetFailure;
}

// The trace is not owned and must stay valid until it is replaced or switched off here.
void RequestLayer::setTrace(ProtocolTrace* trace) {
  trace_ = trace;
  receiver_.setTap(trace ? this : nullptr);
}

// Needs no null test, because the tap is installed only together with a non-null trace.
void RequestLayer::lineReceived(const char* bytes, std::size_t length) {
  trace_->record(state_.ConETH ? TraceLink::Ethernet : TraceLink::Usb, TraceDirection::Received, bytes, length);
}

// The range check protects the table index; an unknown mode leaves both waiting times as they
// were.
void RequestLayer::CommSetTimeout(int mode) {
  if (mode < STimeout_Normal || mode > STimeout_Medium) {
    if (showError_) showError_(QStringLiteral("CommSetTimeout: unexpected case!"));
    return;
  }
  state_.FTDI_QueryTimeout = kTimeoutModes[mode].usbPauses;
  state_.ETH_QueryTimeout = kTimeoutModes[mode].ethernetMs;
}

void RequestLayer::notifyCommError(bool resetPending) {
  const CommErrorEvent event{resetPending,
                             state_.SeSoTCP_NoUSBDelay ? kReconnectIntervalNoDelayMs : kReconnectIntervalMs};
  for (const CommErrorObserver& observer : commErrorObservers_) observer(event);
}

// The link to close is chosen by ConETH at this moment, so that flag must still name the broken
// link.
void RequestLayer::dropConnection(bool keepLinkOpen) {
  state_.gbServiceComOK = false;
  state_.gbWrongVersionConnected = false;
  state_.gbBootloaderComOK = false;
  state_.FTDI_Connected = false;
  if (keepLinkOpen) return;
  FrameLink* link = state_.ConETH ? ethernetLink_ : usbLink_;
  if (link) link->close();
}

void RequestLayer::CommError() {
  if (!state_.FTDI_Connected) return;
  // Only a request of the waiting work can fail in there, and it was refused before it reached
  // the wire: the link belongs to the request that waits, and it is fine.
  if (servingWhileWaiting_) return;
  const bool resetPending = state_.SeSoTCP_ResetIsPending;
  dropConnection(resetPending);
  // The communication timer is left alone: the cycle that made the failed request re-arms it
  // when it ends, and only then.
  notifyCommError(resetPending);
}

// Does not test FTDI_Connected as CommError does: a CommError during the pending reset has already
// cleared it but left the link open. The pending flag is cleared first, and the link is now
// closed.
void RequestLayer::abandonReset() {
  state_.SeSoTCP_ResetIsPending = false;
  dropConnection(false);
  notifyCommError(false);
}

void RequestLayer::clearReception() {
  store_ = ReceivedMessageStore{};
  receiver_.reset();
}

}  // namespace vkc
