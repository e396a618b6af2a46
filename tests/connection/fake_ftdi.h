#pragma once
// Driver calls for tests: every call is recorded with its arguments; devices can be busy, and
// a device can have a scripted controller behind it that answers every written frame.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "link/ftdi_api.h"

namespace vkc::testing {

class FakeFtdi : public FtdiApi {
 public:
  // Answers the bytes of one written frame (the bytes to queue for reading, possibly none).
  using Controller = std::function<std::string(const std::string& written)>;

  struct Device {
    bool busy = false;
    Controller controller;
    std::deque<char> rx;  // bytes waiting to be read
  };

  std::vector<Device> devices;
  std::vector<std::string> calls;
  FT_STATUS createStatus = FT_OK;
  FT_STATUS listStatus = FT_OK;
  // Overrides the device count reported by FT_CreateDeviceInfoList.
  int reportedCount = -1;
  // Reads deliver at most this many bytes (models a slow converter).
  std::uint32_t maxReadChunk = 0xFFFFFFFF;

  void addDevice(Controller controller = {}, bool busy = false) { devices.push_back({busy, std::move(controller), {}}); }
  // Queues bytes for reading on the device behind `handle` 1 (the first device opened).
  void inject(std::size_t device, const std::string& bytes) { devices.at(device).rx.insert(devices.at(device).rx.end(), bytes.begin(), bytes.end()); }
  // The calls whose text starts with `prefix`.
  std::vector<std::string> callsStartingWith(const std::string& prefix) const;
  int openHandles() const;

  FT_STATUS FT_CreateDeviceInfoList(std::uint32_t* numDevs) override;
  FT_STATUS FT_GetDeviceInfoList(std::span<FT_DEVICE_LIST_INFO_NODE> list, std::uint32_t* numDevs) override;
  FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* handle) override;
  FT_STATUS FT_Close(FT_HANDLE handle) override;
  FT_STATUS FT_ResetPort(FT_HANDLE handle) override;
  FT_STATUS FT_SetBaudRate(FT_HANDLE handle, std::uint32_t baudRate) override;
  FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                      std::uint8_t parity) override;
  FT_STATUS FT_SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon, std::uint8_t xoff) override;
  FT_STATUS FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) override;
  FT_STATUS FT_Purge(FT_HANDLE handle, std::uint32_t mask) override;
  FT_STATUS FT_SetResetPipeRetryCount(FT_HANDLE handle, std::uint32_t count) override;
  FT_STATUS FT_SetDeadmanTimeout(FT_HANDLE handle, std::uint32_t timeoutMs) override;
  FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t timerMs) override;
  FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t bytesToWrite,
                     std::uint32_t* bytesWritten) override;
  FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* rxBytes) override;
  FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesReturned) override;

 private:
  // Handle = device index + 1 while open.
  Device* deviceOf(FT_HANDLE handle);
  void record(const std::string& call) { calls.push_back(call); }
  std::vector<bool> open_;
};

}  // namespace vkc::testing
