#include "link/request_layer.h"

#include <QString>

#include "controls/colors.h"
#include "controls/control_model.h"
#include "controls/debug_output.h"
#include "controls/dialogs.h"

namespace vkc {
namespace {

struct TimeoutMode {
  std::uint32_t usbPauses;
  std::uint32_t ethernetMs;
};

constexpr TimeoutMode kTimeoutModes[] = {
    {300, 3000},    // STimeout_Normal
    {100, 3000},    // STimeout_Short
    {10000, 32000}, // STimeout_Long
    {1000, 3000},   // STimeout_Medium
};

// The long waiting time of the links after a failure.
constexpr int kReconnectIntervalMs = 2000;
constexpr int kReconnectIntervalNoDelayMs = 1;

}  // namespace

RequestLayer::RequestLayer(LinkState& state, ControlModel& controls, DebugOutput& debug, Dialogs& dialogs,
                           Sleeper& sleeper)
    : state_(state), controls_(controls), debug_(debug), dialogs_(dialogs), sleeper_(sleeper) {}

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

bool RequestLayer::ZR_Query(std::uint8_t address, std::uint32_t length, const char* payload) {
  return serviceCommunicationDisabled() ? Control_Query(address, length, payload)
                                        : Service_Query(address, length, payload);
}

std::uint8_t RequestLayer::ZR_Set(std::uint8_t address, std::uint32_t length, const char* payload) {
  return serviceCommunicationDisabled() ? Control_Set(address, length, payload)
                                        : Service_Set(address, length, payload);
}

bool RequestLayer::BL_Query(std::uint8_t address, std::uint32_t length, const char* payload) {
  return ZR_Query(address, length, payload);
}

bool RequestLayer::serviceCommunicationDisabled() const {
  const Control* box = controls_.find(QStringLiteral("checkBox_DisableSericeCom"));
  return box && box->checked();
}

bool RequestLayer::_Query(char start, std::uint32_t length, const char* payload) {
  if (!state_.FTDI_Connected) return true;
  const auto address = static_cast<std::uint8_t>(state_.ServiceSWAddress);
  return state_.ConETH ? ETH_Query(start, address, length, payload) : FTDI_Query(start, address, length, payload);
}

std::uint8_t RequestLayer::_Set(char start, std::uint8_t address, std::uint32_t length, const char* payload) {
  if (!state_.FTDI_Connected) return kSetFailure;
  const auto target =
      address == kBroadcastAddress ? kBroadcastAddress : static_cast<std::uint8_t>(state_.ServiceSWAddress);
  return state_.ConETH ? ETH_Set(start, target, length, payload) : FTDI_Set(start, target, length, payload);
}

std::uint16_t RequestLayer::nextSequenceNumber() { return ++state_.communicationSequenceNumber; }

bool RequestLayer::replyAnswersQuery(std::uint16_t sequence, std::uint8_t address) {
  store_.USB_FrameReceived = false;
  if (store_.USB_FrameSequenceNr != sequence) {
    debug_.DebugMsg(QStringLiteral("Wrong Sequence Nr"));
  } else if (store_.USB_FrameAdress != address) {
    debug_.DebugMsg(QStringLiteral("Wrong Address Nr"));
  } else {
    return true;
  }
  return false;
}

bool RequestLayer::replyAnswersSet(std::uint16_t sequence, std::uint8_t address) {
  store_.USB_FrameReceived = false;
  if (store_.USB_FrameAdress != address) {
    debug_.DebugMsg(QStringLiteral("Wrong Address"));
  } else if (store_.USB_FrameSequenceNr != sequence) {
    debug_.DebugMsg(QStringLiteral("Wrong Sequence Nr"));
  } else {
    return true;
  }
  return false;
}

bool RequestLayer::matchingAcknowledgement(std::uint16_t sequence, std::uint8_t address, std::uint16_t crc) {
  store_.USB_AckReceived = false;
  if (store_.USB_AckAdress != address) {
    debug_.DebugMsg(QStringLiteral("Wrong Address"));
  } else if (store_.USB_AckSequenceNr != sequence) {
    debug_.DebugMsg(QStringLiteral("Wrong Sequence Nr"));
  } else if (store_.USB_AckChecksum != crc) {
    debug_.DebugMsg(QStringLiteral("Wrong CRC"));
  } else {
    return true;
  }
  return false;
}

bool RequestLayer::replyIsErrorAnswer() {
  if (store_.USB_FrameData[0] != '+') return false;
  debug_.DebugMsg(QStringLiteral("Error Code: %1").arg(HexToUc(store_.USB_FrameData.data() + 1)));
  return true;
}

bool RequestLayer::FTDI_Query(char start, std::uint8_t address, std::uint32_t length, const char* payload) {
  const std::uint16_t sequence = nextSequenceNumber();
  const auto frame = BuildRequestFrame(start, address, length, payload, sequence);
  if (!frame || !usbLink_) return true;
  for (std::uint32_t attempt = 0; attempt < state_.FTDI_NrOfTries; ++attempt) {
    usbLink_->sendFrame(*frame);
    for (std::uint32_t wait = 0; wait < state_.FTDI_QueryTimeout; ++wait) {
      usbLink_->receiveFrame(receiver_);
      if (store_.USB_FrameReceived && replyAnswersQuery(sequence, address)) return replyIsErrorAnswer();
      sleeper_.sleepMs(1);
    }
    debug_.DebugMsg(QStringLiteral("Query Timeout!"));
    if (state_.SeSoTCP_ResetIsPending) {
      debug_.DebugMsg(QStringLiteral("Reset Requested exit!"));
      return true;
    }
  }
  return true;
}

std::uint8_t RequestLayer::FTDI_Set(char start, std::uint8_t address, std::uint32_t length, const char* payload) {
  const std::uint16_t sequence = nextSequenceNumber();
  const auto frame = BuildRequestFrame(start, address, length, payload, sequence);
  if (!frame || !usbLink_) return kSetFailure;
  for (std::uint32_t attempt = 0; attempt < state_.FTDI_NrOfTries; ++attempt) {
    usbLink_->sendFrame(*frame);
    if (address == kBroadcastAddress) {
      sleeper_.sleepMs(2 * length + 10);
      return kSetSuccess;
    }
    for (std::uint32_t wait = 0; wait < state_.FTDI_QueryTimeout; ++wait) {
      usbLink_->receiveFrame(receiver_);
      if (store_.USB_AckReceived && matchingAcknowledgement(sequence, address, frame->crc)) return kSetSuccess;
      if (store_.USB_FrameReceived && replyAnswersSet(sequence, address) && replyIsErrorAnswer()) {
        return kSetErrorAnswer;
      }
      sleeper_.sleepMs(1);
    }
    debug_.DebugMsg(QStringLiteral("Set Timeout!"));
    if (state_.SeSoTCP_ResetIsPending) {
      debug_.DebugMsg(QStringLiteral("Reset Requested exit!"));
      return kSetFailure;
    }
  }
  return kSetFailure;
}

bool RequestLayer::ETH_Query(char start, std::uint8_t address, std::uint32_t length, const char* payload) {
  const std::uint16_t sequence = nextSequenceNumber();
  const auto frame = BuildRequestFrame(start, address, length, payload, sequence);
  if (!frame || !ethernetLink_) return true;
  ethernetLink_->sendFrame(*frame);
  ethernetLink_->receiveFrame(receiver_);
  if (store_.USB_FrameReceived) {
    if (!replyAnswersQuery(sequence, address)) return true;
    return replyIsErrorAnswer();
  }
  debug_.DebugMsg(QStringLiteral("Query Timeout!"));
  return true;
}

std::uint8_t RequestLayer::ETH_Set(char start, std::uint8_t address, std::uint32_t length, const char* payload) {
  const std::uint16_t sequence = nextSequenceNumber();
  const auto frame = BuildRequestFrame(start, address, length, payload, sequence);
  if (!frame || !ethernetLink_) return kSetFailure;
  ethernetLink_->sendFrame(*frame);
  ethernetLink_->receiveFrame(receiver_);
  if (store_.USB_AckReceived && matchingAcknowledgement(sequence, address, frame->crc)) return kSetSuccess;
  if (store_.USB_FrameReceived && replyAnswersSet(sequence, address) && replyIsErrorAnswer()) {
    return kSetErrorAnswer;
  }
  debug_.DebugMsg(QStringLiteral("Set Timeout!"));
  return kSetFailure;
}

void RequestLayer::CommSetTimeout(int mode) {
  if (mode < STimeout_Normal || mode > STimeout_Medium) {
    dialogs_.showMessage({QStringLiteral("CommSetTimeout: unexpected case!"), QStringLiteral("VKC Service Software"),
                          MessageButtons::OK, MessageIcon::Error, {}});
    return;
  }
  state_.FTDI_QueryTimeout = kTimeoutModes[mode].usbPauses;
  state_.ETH_QueryTimeout = kTimeoutModes[mode].ethernetMs;
}

void RequestLayer::ResetGraphicalElementsUponComError() {
  for (const char* name : {"label_Bar_ObjectTemp1", "label_Bar_ObjectTemp2"}) {
    if (Control* bar = controls_.find(QLatin1String(name))) bar->setBackColor(colors::kDefault);
  }
}

void RequestLayer::CommError() {
  if (!state_.FTDI_Connected) return;
  state_.gbServiceComOK = false;
  state_.gbWrongVersionConnected = false;
  state_.gbBootloaderComOK = false;
  state_.FTDI_Connected = false;
  ResetGraphicalElementsUponComError();
  if (state_.SeSoTCP_ResetIsPending) return;

  controls_[QStringLiteral("label_status")].setText(QStringLiteral("Communication error with Device"));
  controls_[QStringLiteral("panel_connect")].setBackColor(colors::kRed);
  FrameLink* link = state_.ConETH ? ethernetLink_ : usbLink_;
  if (link) link->close();
  Control& timer = controls_[QStringLiteral("timer_com")];
  timer.setEnabled(true);
  timer.setValue(state_.SeSoTCP_NoUSBDelay ? kReconnectIntervalNoDelayMs : kReconnectIntervalMs);
}

}  // namespace vkc
