#include "link/usb_link.h"

#include <algorithm>

namespace vkc {
namespace {

constexpr std::uint32_t kReadTimeoutMs = 2500;
constexpr std::uint32_t kWriteTimeoutMs = 100;
constexpr std::uint32_t kResetPipeRetryCount = 300;
constexpr std::uint32_t kDeadmanTimeoutMs = 6000;
constexpr std::uint8_t kLatencyTimerMs = 1;

}  // namespace

void UsbLink::sendFrame(const RequestFrame& frame) {
  // Written bytes are not checked: a short write shows up as a missing reply.
  ftStatus = api_.FT_Write(ftHandle, frame.bytes.data(), static_cast<std::uint32_t>(frame.length), &bytes_sent);
}

bool UsbLink::deliverBuffered(FrameReceiver& receiver) {
  while (i_rec_data < uiRxBytes) {
    if (receiver.decode_data_frame(RxBuffer[i_rec_data++]) == 1) return true;
  }
  return false;
}

void UsbLink::receiveFrame(FrameReceiver& receiver) {
  if (deliverBuffered(receiver)) return;
  std::uint32_t waiting = 0;
  ftStatus = api_.FT_GetQueueStatus(ftHandle, &waiting);
  if (ftStatus != FT_OK || waiting == 0) return;
  // Only what is waiting is read, so the read never sits out its time-out.
  const auto toRead = std::min<std::uint32_t>(waiting, kRxBufferSize);
  bytes_received = 0;
  ftStatus = api_.FT_Read(ftHandle, RxBuffer.data(), toRead, &bytes_received);
  uiRxBytes = std::min<std::uint32_t>(bytes_received, kRxBufferSize);
  i_rec_data = 0;
  deliverBuffered(receiver);
}

bool UsbLink::waitForBytes(std::chrono::microseconds limit) {
  if (i_rec_data < uiRxBytes) return true;
  return api_.waitForReceivedBytes(ftHandle, limit);
}

void UsbLink::close() {
  if (ftHandle == kNoFtHandle) return;
  api_.FT_ResetPort(ftHandle);
  api_.FT_Close(ftHandle);
  ftHandle = kNoFtHandle;
}

void UsbLink::closeHandle() {
  if (ftHandle == kNoFtHandle) return;
  api_.FT_Close(ftHandle);
  ftHandle = kNoFtHandle;
}

FT_STATUS UsbLink::createDeviceInfoList(std::uint32_t& numDevs) {
  numDevs = 0;
  ftStatus = api_.FT_CreateDeviceInfoList(&numDevs);
  return ftStatus;
}

FT_STATUS UsbLink::getDeviceInfoList(std::uint32_t& numDevs) {
  numDevs = std::min<std::uint32_t>(numDevs, kDeviceListSize);
  ftStatus = api_.FT_GetDeviceInfoList(deviceList_, &numDevs);
  numDevs = std::min<std::uint32_t>(numDevs, kDeviceListSize);
  return ftStatus;
}

FT_STATUS UsbLink::open(std::uint32_t deviceNumber, std::uint32_t initialSpeed) {
  // A handle still open here would otherwise be lost and keep the device busy.
  closeHandle();
  FT_HANDLE handle = kNoFtHandle;
  ftStatus = api_.FT_Open(static_cast<int>(deviceNumber), &handle);
  ftHandle = handle;
  if (ftStatus != FT_OK) {
    closeHandle();
    return ftStatus;
  }
  // The configuration results are not checked: a badly configured port shows up as missing
  // replies during identification, which moves on to the next device.
  api_.FT_SetBaudRate(ftHandle, initialSpeed);
  api_.FT_SetDataCharacteristics(ftHandle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
  api_.FT_SetFlowControl(ftHandle, FT_FLOW_NONE, 0, 0);
  api_.FT_SetTimeouts(ftHandle, kReadTimeoutMs, kWriteTimeoutMs);
  api_.FT_Purge(ftHandle, FT_PURGE_RX);
  api_.FT_Purge(ftHandle, FT_PURGE_TX);
  api_.FT_SetResetPipeRetryCount(ftHandle, kResetPipeRetryCount);
  api_.FT_SetDeadmanTimeout(ftHandle, kDeadmanTimeoutMs);
  api_.FT_SetLatencyTimer(ftHandle, kLatencyTimerMs);
  return FT_OK;
}

void UsbLink::setBaudRate(std::uint32_t speed) { ftStatus = api_.FT_SetBaudRate(ftHandle, speed); }

}  // namespace vkc
