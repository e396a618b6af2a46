#pragma once
// Helpers for frame-level tests of the simulated controller.

#include <cstdint>
#include <string>
#include <string_view>

#include "link/frame_codec.h"
#include "sim/controller.h"
#include "sim/protocol.h"

namespace vkc::sim::test {

struct Reply {
  bool valid = false;  // a complete "!" message with a correct CRC (or an acknowledgement)
  bool ack = false;
  std::uint8_t address = 0;
  std::uint16_t sequence = 0;
  std::string data;         // reply frames
  std::uint16_t echoed = 0;  // acknowledgements
};

// Decodes one answer exactly as the tool's receiver would (11 characters = acknowledgement).
inline Reply decode(std::string_view bytes) {
  Reply r;
  if (bytes.size() < 12 || bytes.front() != '!' || bytes.back() != '\r') return r;
  const char* b = bytes.data();
  std::size_t n = bytes.size() - 1;
  r.address = HexToUc(b + 1);
  r.sequence = static_cast<std::uint16_t>(HexToUi(b + 3));
  if (n == 11) {
    r.ack = true;
    r.valid = true;
    r.echoed = static_cast<std::uint16_t>(HexToUi(b + 7));
    return r;
  }
  r.valid = CalcCRCOver(b, n - 4) == HexToUi(b + n - 4);
  r.data.assign(b + 7, n - 11);
  return r;
}

inline std::string frame(std::string_view payload, std::uint8_t address = 0, std::uint16_t seq = 0x1234,
                         char start = '%') {
  return buildRequest(start, address, seq, payload);
}

inline std::uint16_t frameCrc(std::string_view frameBytes) {
  return static_cast<std::uint16_t>(HexToUi(frameBytes.data() + frameBytes.size() - 5));
}

// A controller on the manual clock, and a one-call request helper.
struct SimFixture {
  Controller sim{ControllerOptions{1, true}};

  std::string send(std::string_view payload, std::uint8_t address = 0, std::uint16_t seq = 0x1234, char start = '%') {
    sim.receive(frame(payload, address, seq, start));
    return sim.takeOutput();
  }
  Reply ask(std::string_view payload, std::uint8_t address = 0, std::uint16_t seq = 0x1234, char start = '%') {
    return decode(send(payload, address, seq, start));
  }
};

inline std::string psPayload(std::uint32_t id, unsigned inst, std::uint32_t word) {
  return "PS" + hex8(id) + hex2(inst) + hex8(word);
}
inline std::string psFloat(std::uint32_t id, unsigned inst, float v) {
  char buf[8];
  AddFloatHex(buf, v);
  return "PS" + hex8(id) + hex2(inst) + std::string(buf, 8);
}
inline std::string prPayload(std::uint32_t id, unsigned inst) { return "?PR" + hex8(id) + hex2(inst); }

}  // namespace vkc::sim::test
