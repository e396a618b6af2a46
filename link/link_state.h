#pragma once
// The connection state that the request layer, the links and the connection manager share.
// One instance per main window, so every test starts from a fresh one.

#include <cstdint>
#include <cstdlib>

namespace vkc {

struct LinkState {
  bool FTDI_Connected = false;  // a link (USB or Ethernet) is open and may carry requests
  bool ConETH = false;          // the Ethernet link is selected
  std::int32_t ServiceSWAddress = 0;
  std::uint32_t FTDI_NrOfTries = 3;
  std::uint32_t FTDI_QueryTimeout = 0;  // 1-ms pauses per send on USB
  std::uint32_t ETH_QueryTimeout = 0;   // ms
  bool SeSoTCP_ResetIsPending = false;
  bool gbServiceComOK = false;
  bool gbBootloaderComOK = false;
  bool gbWrongVersionConnected = false;
  // The steps after a full connection run (limits, values, unique identifier): the connection
  // stands, but what the window shows is not the controller's yet.
  bool serviceInitialising = false;
  // "Disable Service Communication": the ZR_ requests go out as control frames and connecting
  // skips the controller's identification. The window keeps it following its check box.
  bool serviceComDisabled = false;
  // Start-up option: shortened USB waiting times.
  bool SeSoTCP_NoUSBDelay = false;
  // Starts from the first unseeded pseudo-random number; replies are only compared with the
  // number of the outstanding request, so any start works.
  std::uint16_t communicationSequenceNumber = static_cast<std::uint16_t>(std::rand());
};

}  // namespace vkc
