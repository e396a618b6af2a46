/*
 * Stands in for the driver with an in-memory device table. The flags in `open_` run parallel to
 * `devices`, and a handle is valid only while its flag is set. Configuration calls just log
 * themselves and check the handle. Data makes a round trip: FT_Write hands the bytes to the
 * device's controller, the answer lands in `rx`, FT_GetQueueStatus reports its length and FT_Read
 * drains it. Logging comes before the handle check, so refused calls show up in `calls` too.
 */
#include "tests/connection/fake_ftdi.h"

#include <algorithm>
#include <cstring>

namespace vkc::testing {
namespace {

// Widening to `long long` makes 8-bit arguments print as numbers, not characters: 8, 0, 0 becomes
// "NAME(8,0,0)".
std::string text(const char* name, std::initializer_list<long long> arguments) {
  std::string out = std::string(name) + "(";
  bool first = true;
  for (long long value : arguments) {
    if (!first) out += ",";
    out += std::to_string(value);
    first = false;
  }
  return out + ")";
}

}  // namespace

std::vector<std::string> FakeFtdi::callsStartingWith(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& call : calls) {
    // Searching backwards from position 0 can match only at the very start; an empty prefix
    // therefore selects every call.
    if (call.rfind(prefix, 0) == 0) out.push_back(call);
  }
  return out;
}

int FakeFtdi::openHandles() const { return static_cast<int>(std::count(open_.begin(), open_.end(), true)); }

// Handle 1 maps to index 0. The pointer goes into the `devices` vector, so adding a device may
// invalidate it; use it only within the current call.
FakeFtdi::Device* FakeFtdi::deviceOf(FT_HANDLE handle) {
  if (handle == kNoFtHandle || handle > devices.size() || !open_[handle - 1]) return nullptr;
  return &devices[handle - 1];
}

// A `reportedCount` of 0 is an override as well, hiding devices that exist; only negative values
// give the real count.
FT_STATUS FakeFtdi::FT_CreateDeviceInfoList(std::uint32_t* numDevs) {
  record("FT_CreateDeviceInfoList()");
  // Growing adds closed entries and keeps existing flags, so a rescan leaves open devices open.
  open_.resize(devices.size(), false);
  *numDevs = reportedCount >= 0 ? static_cast<std::uint32_t>(reportedCount) : static_cast<std::uint32_t>(devices.size());
  return createStatus;
}

// `numDevs` is the room on entry and the number of filled nodes on return. The nodes are blank and
// not limited by `devices`: room for 3 with one device still yields 3.
FT_STATUS FakeFtdi::FT_GetDeviceInfoList(std::span<FT_DEVICE_LIST_INFO_NODE> list, std::uint32_t* numDevs) {
  record(text("FT_GetDeviceInfoList", {static_cast<long long>(list.size()), *numDevs}));
  const std::size_t count = std::min<std::size_t>(list.size(), *numDevs);
  for (std::size_t i = 0; i < count; ++i) list[i] = FT_DEVICE_LIST_INFO_NODE{};
  *numDevs = static_cast<std::uint32_t>(count);
  return listStatus;
}

FT_STATUS FakeFtdi::FT_Open(int deviceNumber, FT_HANDLE* handle) {
  record(text("FT_Open", {deviceNumber}));
  *handle = kNoFtHandle;
  // Repeated here because a device may be opened without a scan since it was added.
  open_.resize(devices.size(), false);
  if (deviceNumber < 0 || static_cast<std::size_t>(deviceNumber) >= devices.size()) return FT_DEVICE_NOT_FOUND;
  const auto index = static_cast<std::size_t>(deviceNumber);
  // Opening is exclusive: a second open fails just like a device marked busy, and the caller's
  // handle stays kNoFtHandle.
  if (devices[index].busy || open_[index]) return FT_DEVICE_NOT_OPENED;
  open_[index] = true;
  *handle = index + 1;
  return FT_OK;
}

FT_STATUS FakeFtdi::FT_Close(FT_HANDLE handle) {
  record(text("FT_Close", {static_cast<long long>(handle)}));
  if (!deviceOf(handle)) return FT_INVALID_HANDLE;
  // Only the flag changes. Unread bytes in `rx` survive closing and are there after the next open.
  open_[handle - 1] = false;
  return FT_OK;
}

FT_STATUS FakeFtdi::FT_ResetPort(FT_HANDLE handle) {
  record(text("FT_ResetPort", {static_cast<long long>(handle)}));
  return deviceOf(handle) ? FT_OK : FT_INVALID_HANDLE;
}

// The logged text leaves out the handle, so calls on different devices look alike.
FT_STATUS FakeFtdi::FT_SetBaudRate(FT_HANDLE handle, std::uint32_t baudRate) {
  record(text("FT_SetBaudRate", {baudRate}));
  return deviceOf(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS FakeFtdi::FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                              std::uint8_t parity) {
  record(text("FT_SetDataCharacteristics", {wordLength, stopBits, parity}));
  return deviceOf(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS FakeFtdi::FT_SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon, std::uint8_t xoff) {
  record(text("FT_SetFlowControl", {flowControl, xon, xoff}));
  return deviceOf(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS FakeFtdi::FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) {
  record(text("FT_SetTimeouts", {readTimeoutMs, writeTimeoutMs}));
  return deviceOf(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS FakeFtdi::FT_Purge(FT_HANDLE handle, std::uint32_t mask) {
  record(text("FT_Purge", {mask}));
  Device* device = deviceOf(handle);
  if (!device) return FT_INVALID_HANDLE;
  // Other mask bits are logged but have no effect.
  if (mask & FT_PURGE_RX) device->rx.clear();
  return FT_OK;
}

FT_STATUS FakeFtdi::FT_SetResetPipeRetryCount(FT_HANDLE handle, std::uint32_t count) {
  record(text("FT_SetResetPipeRetryCount", {count}));
  return deviceOf(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS FakeFtdi::FT_SetDeadmanTimeout(FT_HANDLE handle, std::uint32_t timeoutMs) {
  record(text("FT_SetDeadmanTimeout", {timeoutMs}));
  return deviceOf(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS FakeFtdi::FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t timerMs) {
  record(text("FT_SetLatencyTimer", {timerMs}));
  return deviceOf(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS FakeFtdi::FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t bytesToWrite,
                             std::uint32_t* bytesWritten) {
  // Built with an explicit length, so zero bytes are kept and the buffer needs no terminator.
  const std::string written(static_cast<const char*>(buffer), bytesToWrite);
  record("FT_Write(" + written + ")");
  *bytesWritten = 0;
  Device* device = deviceOf(handle);
  if (!device) return FT_INVALID_HANDLE;
  *bytesWritten = bytesToWrite;
  if (device->controller) {
    // Runs inside the write, so the reply is readable as soon as FT_Write returns. The controller
    // must not add devices, as `device` would dangle.
    const std::string answer = device->controller(written);
    device->rx.insert(device->rx.end(), answer.begin(), answer.end());
  }
  return FT_OK;
}

// Reports the full queue, ignoring `maxReadChunk`, so a read of that many bytes may return fewer.
FT_STATUS FakeFtdi::FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* rxBytes) {
  // Polled every millisecond: not recorded, so the call log stays readable.
  *rxBytes = 0;
  Device* device = deviceOf(handle);
  if (!device) return FT_INVALID_HANDLE;
  *rxBytes = static_cast<std::uint32_t>(device->rx.size());
  return FT_OK;
}

FT_STATUS FakeFtdi::FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesReturned) {
  record(text("FT_Read", {bytesToRead}));
  *bytesReturned = 0;
  Device* device = deviceOf(handle);
  if (!device) return FT_INVALID_HANDLE;
  // With 20 bytes waiting, 16 requested and a chunk limit of 5, this gives 5 and leaves 15. An
  // empty queue gives 0 with FT_OK, without waiting.
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>({bytesToRead, device->rx.size(), maxReadChunk}));
  std::copy_n(device->rx.begin(), n, static_cast<char*>(buffer));
  device->rx.erase(device->rx.begin(), device->rx.begin() + n);
  *bytesReturned = n;
  return FT_OK;
}

}  // namespace vkc::testing
