/*
 * Builds controller replies and plays the controller's side of a link: sending a frame queues the
 * scripted answer, and receiving feeds it to the decoder.
 */
#include "tests/support/scripted_link.h"

namespace vkc::testing {

std::string replyFrame(std::uint8_t address, std::uint16_t sequence, const std::string& data) {
  std::string frame(7, ' ');
  frame[0] = '!';
  AddUcHex(frame.data() + 1, address);
  AddUiHex(frame.data() + 3, sequence);
  frame += data;
  char crc[4];
  AddUiHex(crc, CalcCRCOver(frame.data(), frame.size()));
  frame.append(crc, 4);
  frame += '\r';
  return frame;
}

std::string acknowledgement(std::uint8_t address, std::uint16_t sequence, std::uint16_t crc) {
  // Filled with carriage returns, so the last of the twelve bytes already ends the frame.
  std::string frame(12, '\r');
  frame[0] = '!';
  AddUcHex(frame.data() + 1, address);
  AddUiHex(frame.data() + 3, sequence);
  AddUiHex(frame.data() + 7, crc);
  return frame;
}

void ScriptedLink::sendFrame(const RequestFrame& frame) {
  SentFrame sentFrame{std::string(frame.bytes.data(), frame.length)};
  // Taken before the push, so the first frame has index 0.
  const int index = static_cast<int>(sent.size());
  sent.push_back(sentFrame);
  if (responder_) pending += responder_(sentFrame, index);
}

void ScriptedLink::receiveFrame(FrameReceiver& receiver) {
  ++receiveCalls;
  std::size_t used = 0;
  while (used < pending.size()) {
    // Stops once the decoder reports a frame; later bytes stay pending for the next call.
    if (receiver.decode_data_frame(static_cast<std::uint8_t>(pending[used++]))) break;
  }
  pending.erase(0, used);
}

}  // namespace vkc::testing
