// libFuzzer harness: the simulated controller's request assembly and dispatch. The input is a
// list of lines; each line's first byte says how its rest goes to the device:
//   bit 7 set: the rest as raw bytes (partial frames, noise, bad CRCs);
//   else: the rest as the payload of a well-formed request, bit 0 choosing a service ("%") or
//         control ("#") frame and bit 1 the broadcast address;
//   bits 2-6: how far the device's clock moves on afterwards (0 to 310 ms).
// Everything the device sends back must be whole reply frames that the tool's own receiver
// takes: "!" to carriage return, valid CRC, a payload that fits.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/frame_codec.h"
#include "sim/controller.h"
#include "sim/protocol.h"

namespace {

void checkOutput(const std::string& output, vkc::FrameReceiver& receiver, vkc::ReceivedMessageStore& store) {
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find('\r', start);
    if (end == std::string::npos) __builtin_trap();  // a reply cut short
    const std::string_view frame(output.data() + start, end + 1 - start);
    if (frame.front() != '!' || frame.size() < 12 || frame.size() > 12 + vkc::kMaxPayloadLength) __builtin_trap();
    if (frame.find('!', 1) != std::string_view::npos) __builtin_trap();  // would restart the receiver
    store.USB_AckReceived = false;
    store.USB_FrameReceived = false;
    int accepted = 0;
    for (char c : frame) accepted += receiver.decode_data_frame(static_cast<std::uint8_t>(c));
    if (accepted != 1) __builtin_trap();
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return -1;
  // A fresh device for every input, copied from one built once: building one costs more than
  // most inputs do.
  static const vkc::sim::Controller fresh({.seed = 1, .manualClock = true});
  vkc::sim::Controller sim = fresh;
  vkc::ReceivedMessageStore store;
  vkc::FrameReceiver receiver(store);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::uint16_t sequence = 0;
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const auto control = static_cast<std::uint8_t>(line.front());
    const std::string_view rest = line.substr(1);
    if ((control & 0x80) != 0 || rest.size() > vkc::kMaxPayloadLength) {
      sim.receive(rest);
    } else {
      const char startChar = (control & 1) != 0 ? vkc::kStartService : vkc::kStartControl;
      const std::uint8_t address = (control & 2) != 0 ? vkc::sim::kBroadcastAddress : sim.address();
      sim.receive(vkc::sim::buildRequest(startChar, address, sequence++, rest));
    }
    sim.advance(std::chrono::milliseconds(10 * ((control >> 2) & 0x1F)));
    checkOutput(sim.takeOutput(), receiver, store);
  }
  return 0;
}
