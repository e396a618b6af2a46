#pragma once
// The driver calls over Linux serial ports: the ports of the kernel's FTDI driver (vendor 0403,
// found through sysfs), followed by the extra ports named in VKC_EXTRA_SERIAL_PORTS (a
// colon-separated list of paths, for example the pseudo-terminal of the simulated controller).
// A port held by another program (flock, TIOCEXCL) does not open, as a busy device does not.
// An adapter choice narrows the scan to one device, so several copies of the tool on one machine
// each take the adapter meant for them instead of the first free one.

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "link/ftdi_api.h"

namespace vkc {

inline constexpr const char* kExtraSerialPortsVariable = "VKC_EXTRA_SERIAL_PORTS";

// A serial port the scan found.
struct SerialPortInfo {
  std::string devicePath;  // /dev/ttyUSB0
  std::string sysfsPath;   // /sys/class/tty/ttyUSB0/device, empty for extra ports
  std::string serialNumber;
  std::string description;
  std::uint32_t vendorProduct = 0;
};

// Which adapter the tool may take; empty fields do not narrow the scan, both narrow it together.
struct AdapterChoice {
  // Only the serial device at this path. Symlinks are resolved at every scan, so a
  // /dev/serial/by-id link follows its adapter to whichever ttyUSB number it gets when plugged
  // in again. The device need not be an FTDI one the sysfs scan would find.
  std::string devicePath;
  // Only the FTDI adapter with this USB serial number (sysfs "serial" of its USB device).
  std::string serialNumber;
};

class SerialPortFtdi : public FtdiApi {
 public:
  using Note = std::function<void(const QString&)>;

  // `note` receives diagnostics (permission problems, latency timer); `sysfsRoot` is where the
  // tty classes are listed ("/sys/class/tty" normally; tests point it elsewhere).
  explicit SerialPortFtdi(Note note = {}, std::string sysfsRoot = "/sys/class/tty");
  ~SerialPortFtdi() override;
  SerialPortFtdi(const SerialPortFtdi&) = delete;
  SerialPortFtdi& operator=(const SerialPortFtdi&) = delete;

  FT_STATUS FT_CreateDeviceInfoList(std::uint32_t* numDevs) override;
  FT_STATUS FT_GetDeviceInfoList(std::span<FT_DEVICE_LIST_INFO_NODE> list, std::uint32_t* numDevs) override;
  FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* handle) override;
  FT_STATUS FT_Close(FT_HANDLE handle) override;
  FT_STATUS FT_ResetPort(FT_HANDLE handle) override;
  FT_STATUS FT_SetBaudRate(FT_HANDLE handle, std::uint32_t baudRate) override;
  FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                      std::uint8_t parity) override;
  FT_STATUS FT_SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon,
                              std::uint8_t xoff) override;
  FT_STATUS FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) override;
  FT_STATUS FT_Purge(FT_HANDLE handle, std::uint32_t mask) override;
  FT_STATUS FT_SetResetPipeRetryCount(FT_HANDLE handle, std::uint32_t count) override;
  FT_STATUS FT_SetDeadmanTimeout(FT_HANDLE handle, std::uint32_t timeoutMs) override;
  FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t timerMs) override;
  FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t bytesToWrite,
                     std::uint32_t* bytesWritten) override;
  FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* rxBytes) override;
  FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesReturned) override;
  // poll() on the port. A port that reports a hang-up or an error instead of bytes (an adapter
  // pulled out, the other end of a pseudo-terminal closed) is waited out like a silent one, so
  // the request layer's waits keep their length instead of spinning. A port whose bytes came
  // within 100 µs of the start of the last wait (a pseudo-terminal) is asked awake over the first
  // 100 µs of the next one before the thread sleeps (kAwakeWait).
  bool waitForReceivedBytes(FT_HANDLE handle, std::chrono::microseconds limit) override;

  // Narrows every following scan to the chosen adapter.
  void setAdapterChoice(AdapterChoice choice) { choice_ = std::move(choice); }
  const AdapterChoice& adapterChoice() const { return choice_; }

  // The ports of the last scan, in device-number order.
  const std::vector<SerialPortInfo>& ports() const { return ports_; }

 private:
  struct OpenPort {
    int fd = -1;
    std::string sysfsPath;
    std::uint32_t writeTimeoutMs = 100;
    bool answersQuickly = false;  // the last wait's bytes came within kAwakeWait of its start
  };

  OpenPort* find(FT_HANDLE handle);
  // Asks the port without sleeping until `until`: true as soon as bytes wait.
  static bool bytesWaitBefore(const OpenPort& port, std::chrono::steady_clock::time_point until);
  // Sleeps in poll() until bytes come (true), the deadline passes or the line hangs up (false).
  static bool pollForBytes(const OpenPort& port, std::chrono::steady_clock::time_point deadline);
  void noteLine(const QString& text) const;
  std::vector<SerialPortInfo> scanPorts() const;
  // The scanned ports that the adapter choice admits; says once why none is left.
  std::vector<SerialPortInfo> admitted(std::vector<SerialPortInfo> found);

  Note note_;
  std::string sysfsRoot_;
  AdapterChoice choice_;
  QString lastChoiceNote_;  // a scan repeats every few seconds; its reason is noted once
  std::vector<SerialPortInfo> ports_;
  std::map<FT_HANDLE, OpenPort> open_;
  FT_HANDLE nextHandle_ = 1;
};

}  // namespace vkc
