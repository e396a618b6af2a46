#pragma once
// The USB converter's driver calls, with the names, arguments and status codes of the vendor's
// D2XX library, behind an interface. Production: serial ports of the kernel's FTDI driver
// (SerialPortFtdi); tests: a fake that records every call.

#include <chrono>
#include <cstdint>
#include <span>
#include <thread>

namespace vkc {

using FT_STATUS = std::uint32_t;
// An opaque handle; 0 means none.
using FT_HANDLE = std::uintptr_t;
inline constexpr FT_HANDLE kNoFtHandle = 0;

// Status codes, as the driver library numbers them.
inline constexpr FT_STATUS FT_OK = 0;
inline constexpr FT_STATUS FT_INVALID_HANDLE = 1;
inline constexpr FT_STATUS FT_DEVICE_NOT_FOUND = 2;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;
inline constexpr FT_STATUS FT_IO_ERROR = 4;
inline constexpr FT_STATUS FT_INSUFFICIENT_RESOURCES = 5;
inline constexpr FT_STATUS FT_INVALID_PARAMETER = 6;
inline constexpr FT_STATUS FT_INVALID_BAUD_RATE = 7;
inline constexpr FT_STATUS FT_NOT_SUPPORTED = 17;
inline constexpr FT_STATUS FT_OTHER_ERROR = 18;
// Our own code, outside the library's range: the call layer cannot be used at all (the
// equivalent of a driver library that cannot be loaded).
inline constexpr FT_STATUS kFtDriverUnavailable = 0x100;

inline constexpr std::uint8_t FT_BITS_8 = 8;
inline constexpr std::uint8_t FT_STOP_BITS_1 = 0;
inline constexpr std::uint8_t FT_PARITY_NONE = 0;
inline constexpr std::uint16_t FT_FLOW_NONE = 0;
inline constexpr std::uint32_t FT_PURGE_RX = 1;
inline constexpr std::uint32_t FT_PURGE_TX = 2;

// One entry of the device list.
struct FT_DEVICE_LIST_INFO_NODE {
  std::uint32_t Flags = 0;
  std::uint32_t Type = 0;
  std::uint32_t ID = 0;  // vendor id << 16 | product id
  std::uint32_t LocId = 0;
  char SerialNumber[16] = {};
  char Description[64] = {};
  FT_HANDLE ftHandle = kNoFtHandle;
};

class FtdiApi {
 public:
  virtual ~FtdiApi() = default;

  // Builds the driver's device list; `numDevs` gets the number of devices found.
  virtual FT_STATUS FT_CreateDeviceInfoList(std::uint32_t* numDevs) = 0;
  // Fills at most list.size() entries (the caller's room) and sets `numDevs` to the number filled.
  virtual FT_STATUS FT_GetDeviceInfoList(std::span<FT_DEVICE_LIST_INFO_NODE> list, std::uint32_t* numDevs) = 0;
  virtual FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* handle) = 0;
  virtual FT_STATUS FT_Close(FT_HANDLE handle) = 0;
  virtual FT_STATUS FT_ResetPort(FT_HANDLE handle) = 0;
  virtual FT_STATUS FT_SetBaudRate(FT_HANDLE handle, std::uint32_t baudRate) = 0;
  virtual FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                              std::uint8_t parity) = 0;
  virtual FT_STATUS FT_SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon,
                                      std::uint8_t xoff) = 0;
  virtual FT_STATUS FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) = 0;
  virtual FT_STATUS FT_Purge(FT_HANDLE handle, std::uint32_t mask) = 0;
  virtual FT_STATUS FT_SetResetPipeRetryCount(FT_HANDLE handle, std::uint32_t count) = 0;
  virtual FT_STATUS FT_SetDeadmanTimeout(FT_HANDLE handle, std::uint32_t timeoutMs) = 0;
  virtual FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t timerMs) = 0;
  virtual FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t bytesToWrite,
                             std::uint32_t* bytesWritten) = 0;
  // The number of received bytes waiting to be read.
  virtual FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* rxBytes) = 0;
  virtual FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesReturned) = 0;

  // Blocks until received bytes wait to be read or `limit` has passed; true when they wait.
  // Not a library call of its own: the library signals received bytes through an event
  // (FT_SetEventNotification with FT_EVENT_RXCHAR) that the caller waits on. A driver that
  // cannot signal them lets the whole time pass.
  virtual bool waitForReceivedBytes(FT_HANDLE handle, std::chrono::microseconds limit) {
    (void)handle;
    std::this_thread::sleep_for(limit);
    return false;
  }
};

}  // namespace vkc
