#pragma once
// The USB link: frames to and from the controller's USB-serial converter through the driver
// calls of FtdiApi. One write per frame; received bytes go through a fixed buffer that keeps
// what one call did not need for the next, so at most one message is delivered per call and
// no byte is lost between calls.

#include <array>
#include <cstdint>

#include "link/frame_link.h"
#include "link/ftdi_api.h"

namespace vkc {

class UsbLink : public FrameLink {
 public:
  static constexpr std::size_t kRxBufferSize = 10000;
  static constexpr std::size_t kDeviceListSize = 100;

  explicit UsbLink(FtdiApi& api) : api_(api) {}

  // `FTDI_SendFrame`: one FT_Write of the whole frame.
  void sendFrame(const RequestFrame& frame) override;
  // `FTDI_ReceiveFrame`.
  void receiveFrame(FrameReceiver& receiver) override;
  // Bytes that the last read left in the buffer count as waiting; otherwise the driver waits.
  bool waitForBytes(std::chrono::microseconds limit) override;
  // `FTDI_CommError`: reset the port and close it, if a device is open.
  void close() override;

  // The device scan. `numDevs` gets the number of devices the driver reports.
  FT_STATUS createDeviceInfoList(std::uint32_t& numDevs);
  // Reads the device list; `numDevs` is limited to the list's room, so a scan that reports more
  // devices than fit only tries the first kDeviceListSize.
  FT_STATUS getDeviceInfoList(std::uint32_t& numDevs);

  // Opens device `deviceNumber` and configures it (8N1, no flow control, `initialSpeed`).
  // On failure a handle the driver returned anyway is closed again.
  FT_STATUS open(std::uint32_t deviceNumber, std::uint32_t initialSpeed);
  // Only closes the handle (moving on to the next device), without resetting the port.
  void closeHandle();
  void setBaudRate(std::uint32_t speed);
  bool isOpen() const { return ftHandle != kNoFtHandle; }


 private:
  // Gives buffered bytes to the receiver; true when one completed a message.
  bool deliverBuffered(FrameReceiver& receiver);

  FtdiApi& api_;
  FT_HANDLE ftHandle = kNoFtHandle;
  FT_STATUS ftStatus = FT_OK;
  std::uint32_t bytes_sent = 0;
  std::uint32_t bytes_received = 0;
  std::array<std::uint8_t, kRxBufferSize> RxBuffer{};
  std::uint32_t uiRxBytes = 0;
  std::uint32_t i_rec_data = 0;
  std::array<FT_DEVICE_LIST_INFO_NODE, kDeviceListSize> deviceList_{};
};

}  // namespace vkc
