#pragma once
// What the firmware download benchmarks share: the 1 MB Intel HEX file and its payloads, the
// byte count of the simulated controller's wire, the simulated controller on a pseudo-terminal
// with wire time, and a bare client that sends recorded request frames without the tool.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/firmware_source.h"
#include "firmware/hex_payload.h"
#include "link/serial_port_ftdi.h"
#include "link/serial_termios.h"
#include "sim/serial_link.h"
#include "tests/firmware/hex_files.h"

namespace vkc::bench {

using Clock = std::chrono::steady_clock;

inline constexpr double kBitsPerByte = 10.0;
inline constexpr double kLineSpeed = 1000000.0;
// objcopy writes 16 bytes a line: this much binary makes about 1 MB of Intel HEX.
inline constexpr int kBinaryBytes = 372 * 1024;
// Where the controller's firmware lives: a file this large needs linear address records.
inline constexpr unsigned kFlashAddress = 0x08000000;

// The capacity goals: the share of the wire (pseudo-terminal) or of the request layer's own
// round trips (TCP) that the download reaches in its slow runs (`_p01`, the low end of a share)
// as well as in the typical one.
inline constexpr double kPtyCapacityGoalPct = 95.0;
inline constexpr double kTcpCapacityGoalPct = 90.0;

inline double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}
inline double wireSeconds(std::uint64_t bytes) { return static_cast<double>(bytes) * kBitsPerByte / kLineSpeed; }
inline std::string verdict(bool held) { return held ? "met" : "MISSED"; }

// The file, made once for every benchmark.
inline const QString& megabyteHexFile() {
  static QTemporaryDir dir;
  static const QString path =
      test::makeHexFile(dir.filePath(QStringLiteral("firmware.hex")), kBinaryBytes, 7, kFlashAddress);
  return path;
}

// The download payloads the file makes.
inline std::vector<std::string> payloadsOf(const QString& path) {
  std::vector<std::string> payloads;
  FirmwareSource source;
  if (!source.fopen(path)) return payloads;
  HexPayloadBuilder builder;
  while (!builder.atEnd(source)) {
    const DownloadPayload payload = builder.next(source);
    if (payload.sendable()) payloads.push_back(payload.text);
  }
  return payloads;
}

// Counts every byte of every request and answer the simulated controller handles, and apart
// those of the download payloads ("?BS" requests and their answers); while `recording` is set,
// keeps the requests in `requests`.
struct WireRecord {
  std::atomic<std::uint64_t> bytes{0};
  std::atomic<std::uint64_t> payloadBytes{0};
  std::atomic<std::uint64_t> payloadRequests{0};
  std::atomic<std::uint64_t> otherRequests{0};
  std::atomic<bool> recording{false};
  bool answeringPayload = false;
  std::vector<std::string> requests;
};
inline void countWireBytes(sim::Controller& controller, WireRecord& record) {
  controller.setLogger([&record](char kind, std::string_view text) {
    if (kind != '<' && kind != '>') return;
    record.bytes += text.size();
    if (kind == '<') {
      record.answeringPayload = text.find("?BS") != std::string_view::npos;
      if (record.answeringPayload) ++record.payloadRequests;
      if (!record.answeringPayload) ++record.otherRequests;
      if (record.recording) record.requests.emplace_back(text);
    }
    if (record.answeringPayload) record.payloadBytes += text.size();
  });
  // The clear is no part of the download.
  controller.device().bootloader().settings().clearTime = std::chrono::milliseconds(0);
}

// The simulated controller on a pseudo-terminal of its own, with the wire time of 1 Mbaud, named
// to the tool as an extra serial port.
struct PtySim {
  PtySim() {
    path = dir.path().toStdString() + "/vkc-sim-pty";
    server.controller().setWireTime(true);
    countWireBytes(server.controller(), wire);
    ok = server.startPty(path);
    ::setenv(kExtraSerialPortsVariable, path.c_str(), 1);
  }
  ~PtySim() { ::unsetenv(kExtraSerialPortsVariable); }
  PtySim(const PtySim&) = delete;
  PtySim& operator=(const PtySim&) = delete;
  QTemporaryDir dir;
  QTemporaryDir emptySysfs;
  std::string path;
  WireRecord wire;
  sim::SerialServer server;
  bool ok = false;
};

// How a bare client waits for an answer: asleep in poll() as a program that shares the machine
// does, or asking the line without pause, which keeps a core busy and never waits for the
// scheduler to wake it.
enum class BareWait { Asleep, Awake };
inline constexpr BareWait kBareWaits[] = {BareWait::Asleep, BareWait::Awake};
inline const char* nameOf(BareWait wait) { return wait == BareWait::Asleep ? "bare_asleep" : "bare_awake"; }

// Until the line has bytes: true, or false after a second without.
inline bool bareWaitForBytes(int fd, BareWait wait) {
  if (wait == BareWait::Asleep) {
    pollfd line{fd, POLLIN, 0};
    return ::poll(&line, 1, 1000) == 1 && (line.revents & POLLIN);
  }
  const auto until = Clock::now() + std::chrono::seconds(1);
  for (std::uint32_t waiting = 0; Clock::now() < until;) {
    if (!serial::inputQueueSize(fd, waiting)) return false;
    if (waiting > 0) return true;
  }
  return false;
}

// Sends `frames` one after the other as a bare client would: write a frame, then wait for its
// answer and read until it is complete. The seconds that takes, or a negative number when an
// answer does not come within a second.
inline double bareReplaySeconds(int fd, const std::vector<std::string>& frames, BareWait wait) {
  const auto start = Clock::now();
  char buffer[4096];
  for (const std::string& frame : frames) {
    if (::write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return -1;
    for (bool complete = false; !complete;) {
      if (!bareWaitForBytes(fd, wait)) return -1;
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      complete = n > 0 && buffer[n - 1] == '\r';
    }
  }
  return secondsSince(start);
}

// The recorded session (its activation and clear, then the recorded payloads) sent again by a
// bare client: the wire time of the payloads' bytes over the time they took, or a negative
// number when an answer did not come.
inline double bareReplayCapacity(PtySim& sim, BareWait wait) {
  const std::vector<std::string>& frames = sim.wire.requests;
  if (frames.size() < 2) return -1;
  const int fd = ::open(sim.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  double capacity = -1;
  if (bareReplaySeconds(fd, {frames.begin(), frames.begin() + 2}, wait) >= 0) {
    const std::uint64_t before = sim.wire.bytes;
    const double seconds = bareReplaySeconds(fd, {frames.begin() + 2, frames.end()}, wait);
    if (seconds > 0) capacity = wireSeconds(sim.wire.bytes - before) / seconds;
  }
  ::close(fd);
  return capacity;
}

}  // namespace vkc::bench
