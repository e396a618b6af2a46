// Frame building and byte-by-byte decoding. The link carries at most 100 kB/s (1 Mbaud, 8N1),
// so decoding must stay far above that; the receiver must not allocate per byte.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "link/frame_codec.h"

namespace {

std::atomic<long> gAllocations{0};

std::string reply(std::uint16_t sequence, const std::string& data) {
  std::string frame = "!00";
  char digits[8];
  vkc::AddUiHex(digits, sequence);
  frame.append(digits, 4);
  frame += data;
  vkc::AddUiHex(digits, vkc::CalcCRCOver(frame.data(), frame.size()));
  frame.append(digits, 4);
  return frame + '\r';
}

std::string ack(std::uint16_t sequence) {
  std::string frame = "!00";
  char digits[8];
  vkc::AddUiHex(digits, sequence);
  frame.append(digits, 4);
  vkc::AddUiHex(digits, static_cast<std::uint16_t>(sequence * 7));
  frame.append(digits, 4);
  return frame + '\r';
}

// A realistic mix: short value replies, acknowledgements and long bulk-read replies.
std::string mixedStream() {
  std::string stream;
  for (std::uint16_t i = 0; i < 200; ++i) {
    stream += reply(i, "41B40000");
    stream += ack(i);
    stream += reply(i, std::string(400, 'A'));
  }
  return stream;
}

void BM_BuildRequestFrame(benchmark::State& state) {
  const std::string payload = "?PR0102005801";
  std::uint16_t sequence = 0;
  for (auto _ : state) {
    auto frame = vkc::BuildRequestFrame('%', 0, static_cast<std::uint32_t>(payload.size()), payload.data(), ++sequence);
    benchmark::DoNotOptimize(frame);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(payload.size() + 12));
}
BENCHMARK(BM_BuildRequestFrame);

void BM_DecodeMixedStream(benchmark::State& state) {
  const std::string stream = mixedStream();
  vkc::ReceivedMessageStore store;
  vkc::FrameReceiver receiver(store);
  const long allocationsBefore = gAllocations.load();
  long messages = 0;
  for (auto _ : state) {
    for (char c : stream) {
      if (receiver.decode_data_frame(static_cast<std::uint8_t>(c))) {
        ++messages;
        store.USB_AckReceived = false;
        store.USB_FrameReceived = false;
      }
    }
  }
  benchmark::DoNotOptimize(messages);
  state.SetBytesProcessed(state.iterations() * static_cast<long>(stream.size()));
  state.counters["allocations"] = static_cast<double>(gAllocations.load() - allocationsBefore);
}
BENCHMARK(BM_DecodeMixedStream);

}  // namespace

// The counting operator new takes its memory from malloc, so free is the right release. GCC
// pairs operator new with operator delete only and, once it inlines both, takes the free for a
// mismatch (in optimised builds, where warnings are errors).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
