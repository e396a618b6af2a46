// libFuzzer harness: any byte stream fed to the receiver must neither crash nor overrun,
// and whatever it stores must be a zero-terminated string inside the data store; a request
// frame built from the same bytes as its payload either fits and carries no frame of its own,
// or is refused.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/frame_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vkc::ReceivedMessageStore store;
  vkc::FrameReceiver receiver(store);
  for (std::size_t i = 0; i < size; ++i) {
    if (receiver.decode_data_frame(data[i]) && store.USB_FrameReceived) {
      if (std::memchr(store.USB_FrameData.data(), 0, store.USB_FrameData.size()) == nullptr) __builtin_trap();
      store.USB_FrameReceived = false;
    }
    if (i % 97 == 0) store.USB_AckReceived = false;
  }
  // Frame building with a payload taken from the input must refuse what does not fit.
  auto frame = vkc::BuildRequestFrame('%', size & 0xFF, static_cast<std::uint32_t>(size),
                                      reinterpret_cast<const char*>(data), static_cast<std::uint16_t>(size));
  if (frame && frame->length != size + 12) __builtin_trap();
  // A frame that was built carries no frame of its own: one carriage return, at its end, and
  // no start character after its own.
  if (frame) {
    for (std::size_t i = 1; i + 1 < frame->length; ++i) {
      const char c = frame->bytes[i];
      if (c == '\r' || c == '\n' || c == '#' || c == '%' || c == '!') __builtin_trap();
    }
  }
  return 0;
}
