#pragma once
// Queries and sets to the controller: frame kind and address, tries and waiting times per link,
// error answers, and the reaction to a broken link (`CommError`).
//
// Results: a query returns true on failure (the reply's data is in USB_FrameData on success);
// a set returns 0 acknowledged, 1 failure, 2 the controller answered with an error number.

#include <cstdint>
#include <functional>

#include "link/frame_codec.h"
#include "link/frame_link.h"
#include "link/link_state.h"
#include "link/sleeper.h"

namespace vkc {

class ControlModel;
class Control;
class DebugOutput;
class Dialogs;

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

class RequestLayer {
 public:
  RequestLayer(LinkState& state, ControlModel& controls, DebugOutput& debug, Dialogs& dialogs, Sleeper& sleeper);

  // The links the request layer routes to; either may be absent (requests then fail).
  void setUsbLink(FrameLink* link) { usbLink_ = link; }
  void setEthernetLink(FrameLink* link) { ethernetLink_ = link; }

  bool Service_Query(std::uint8_t address, std::uint32_t length, const char* payload);
  std::uint8_t Service_Set(std::uint8_t address, std::uint32_t length, const char* payload);
  bool Control_Query(std::uint8_t address, std::uint32_t length, const char* payload);
  std::uint8_t Control_Set(std::uint8_t address, std::uint32_t length, const char* payload);
  // Control frames while "Disable Service Communication" is checked, else service frames.
  bool ZR_Query(std::uint8_t address, std::uint32_t length, const char* payload);
  std::uint8_t ZR_Set(std::uint8_t address, std::uint32_t length, const char* payload);
  bool BL_Query(std::uint8_t address, std::uint32_t length, const char* payload);

  void CommSetTimeout(int mode);
  void CommError();

  ReceivedMessageStore& store() { return store_; }
  FrameReceiver& receiver() { return receiver_; }
  const char* USB_FrameData() const { return store_.USB_FrameData.data(); }
  LinkState& state() { return state_; }
  DebugOutput& debug() { return debug_; }

 private:
  bool _Query(char start, std::uint32_t length, const char* payload);
  std::uint8_t _Set(char start, std::uint8_t address, std::uint32_t length, const char* payload);

  bool FTDI_Query(char start, std::uint8_t address, std::uint32_t length, const char* payload);
  std::uint8_t FTDI_Set(char start, std::uint8_t address, std::uint32_t length, const char* payload);
  bool ETH_Query(char start, std::uint8_t address, std::uint32_t length, const char* payload);
  std::uint8_t ETH_Set(char start, std::uint8_t address, std::uint32_t length, const char* payload);

  std::uint16_t nextSequenceNumber();
  // Consume a stored reply; true when it answers the request. A mismatch writes its debug
  // line (queries check the sequence number first, sets the address).
  bool replyAnswersQuery(std::uint16_t sequence, std::uint8_t address);
  bool replyAnswersSet(std::uint16_t sequence, std::uint8_t address);
  // Consumes a stored acknowledgement; true when it acknowledges this request.
  bool matchingAcknowledgement(std::uint16_t sequence, std::uint8_t address, std::uint16_t crc);
  bool replyIsErrorAnswer();
  void ResetGraphicalElementsUponComError();
  bool serviceCommunicationDisabled() const;

  LinkState& state_;
  ControlModel& controls_;
  DebugOutput& debug_;
  Dialogs& dialogs_;
  Sleeper& sleeper_;
  ReceivedMessageStore store_;
  FrameReceiver receiver_{store_};
  FrameLink* usbLink_ = nullptr;
  FrameLink* ethernetLink_ = nullptr;
};

}  // namespace vkc
