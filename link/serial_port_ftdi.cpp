#include "link/serial_port_ftdi.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "link/serial_termios.h"

namespace vkc {
namespace fs = std::filesystem;
namespace {

constexpr std::uint32_t kFtdiVendorId = 0x0403;

// A thread asleep in poll() wakes some microseconds after the bytes arrive, tens on a virtual
// machine: about as long as a whole round trip to a controller on a pseudo-terminal. A port that
// answered that quickly is asked awake over this much of the next wait before the thread sleeps.
// A converter's bytes come with its latency timer, a millisecond or more after the request, so
// its waits sleep from the start; so does every wait after one that saw no bytes this early, and
// a controller that falls silent costs one awake stretch.
constexpr std::chrono::microseconds kAwakeWait{100};

std::string readLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// The USB device above a tty's sysfs device: the first ancestor with an idVendor file.
fs::path usbDeviceOf(const fs::path& deviceDir) {
  std::error_code error;
  fs::path at = fs::canonical(deviceDir, error);
  if (error) return {};
  for (int depth = 0; depth < 6 && !at.empty() && at != at.root_path(); ++depth, at = at.parent_path()) {
    if (fs::exists(at / "idVendor", error)) return at;
  }
  return {};
}

bool isFtdiPort(const fs::path& deviceDir, SerialPortInfo& info) {
  std::error_code error;
  const fs::path driver = fs::read_symlink(deviceDir / "driver", error);
  const bool ftdiDriver = !error && driver.filename() == "ftdi_sio";
  const fs::path usb = usbDeviceOf(deviceDir);
  std::uint32_t vendor = 0;
  std::uint32_t product = 0;
  if (!usb.empty()) {
    vendor = static_cast<std::uint32_t>(std::strtoul(readLine(usb / "idVendor").c_str(), nullptr, 16));
    product = static_cast<std::uint32_t>(std::strtoul(readLine(usb / "idProduct").c_str(), nullptr, 16));
    info.serialNumber = readLine(usb / "serial");
    info.description = readLine(usb / "product");
  }
  info.vendorProduct = vendor << 16 | product;
  return ftdiDriver || vendor == kFtdiVendorId;
}

void copyText(char* out, std::size_t room, const std::string& text) {
  const std::size_t n = std::min(room - 1, text.size());
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

SerialPortFtdi::SerialPortFtdi(Note note, std::string sysfsRoot) : note_(std::move(note)), sysfsRoot_(std::move(sysfsRoot)) {}

SerialPortFtdi::~SerialPortFtdi() {
  for (auto& [handle, port] : open_) {
    serial::setExclusive(port.fd, false);
    ::close(port.fd);
  }
}

void SerialPortFtdi::noteLine(const QString& text) const {
  if (note_) note_(text);
}

std::vector<SerialPortInfo> SerialPortFtdi::scanPorts() const {
  std::vector<SerialPortInfo> found;
  std::error_code error;
  std::vector<fs::path> ttys;
  for (const auto& entry : fs::directory_iterator(sysfsRoot_, error)) ttys.push_back(entry.path());
  std::sort(ttys.begin(), ttys.end());
  for (const fs::path& tty : ttys) {
    const fs::path deviceDir = tty / "device";
    if (!fs::exists(deviceDir, error)) continue;
    SerialPortInfo info;
    if (!isFtdiPort(deviceDir, info)) continue;
    info.devicePath = "/dev/" + tty.filename().string();
    info.sysfsPath = deviceDir.string();
    found.push_back(std::move(info));
  }
  if (const char* extra = std::getenv(kExtraSerialPortsVariable)) {
    std::string list = extra;
    std::size_t start = 0;
    while (start <= list.size()) {
      const std::size_t end = std::min(list.find(':', start), list.size());
      const std::string path = list.substr(start, end - start);
      struct stat st {};
      if (!path.empty() && ::stat(path.c_str(), &st) == 0) {
        SerialPortInfo info;
        info.devicePath = path;
        info.description = path;
        found.push_back(std::move(info));
      }
      start = end + 1;
    }
  }
  return found;
}

std::vector<SerialPortInfo> SerialPortFtdi::admitted(std::vector<SerialPortInfo> found) {
  QString why;
  if (!choice_.devicePath.empty()) {
    std::error_code error;
    const fs::path device = fs::canonical(choice_.devicePath, error);
    const QString named = QString::fromStdString(choice_.devicePath);
    if (error) {
      found.clear();
      why = QStringLiteral("USB: %1 does not exist (adapter not plugged in?)").arg(named);
    } else {
      std::erase_if(found, [&](const SerialPortInfo& port) {
        std::error_code portError;
        return fs::canonical(port.devicePath, portError) != device;
      });
      // A serial device the scan does not list (not an FTDI converter, or a pseudo-terminal) is
      // still the one the user named.
      if (found.empty()) {
        SerialPortInfo info;
        info.devicePath = device.string();
        info.description = choice_.devicePath;
        found.push_back(std::move(info));
      }
    }
  }
  if (!choice_.serialNumber.empty()) {
    std::erase_if(found, [&](const SerialPortInfo& port) { return port.serialNumber != choice_.serialNumber; });
    if (found.empty() && why.isEmpty()) {
      why = QStringLiteral("USB: no FTDI adapter with the serial number %1 is connected")
                .arg(QString::fromStdString(choice_.serialNumber));
      if (!choice_.devicePath.empty())
        why += QStringLiteral(" at %1").arg(QString::fromStdString(choice_.devicePath));
    }
  }
  if (why != lastChoiceNote_ && !why.isEmpty()) noteLine(why);
  lastChoiceNote_ = why;
  return found;
}

FT_STATUS SerialPortFtdi::FT_CreateDeviceInfoList(std::uint32_t* numDevs) {
  std::error_code error;
  const bool sysfsUsable = fs::is_directory(sysfsRoot_, error);
  const bool extraNamed = std::getenv(kExtraSerialPortsVariable) != nullptr;
  if (!sysfsUsable && !extraNamed && choice_.devicePath.empty()) {
    noteLine(QStringLiteral("USB: %1 cannot be read, so no serial port can be found").arg(QString::fromStdString(sysfsRoot_)));
    return kFtDriverUnavailable;
  }
  ports_ = admitted(scanPorts());
  *numDevs = static_cast<std::uint32_t>(ports_.size());
  return FT_OK;
}

FT_STATUS SerialPortFtdi::FT_GetDeviceInfoList(std::span<FT_DEVICE_LIST_INFO_NODE> list, std::uint32_t* numDevs) {
  const std::size_t count = std::min<std::size_t>({list.size(), ports_.size(), *numDevs});
  for (std::size_t i = 0; i < count; ++i) {
    FT_DEVICE_LIST_INFO_NODE node;
    node.ID = ports_[i].vendorProduct;
    node.LocId = static_cast<std::uint32_t>(i);
    copyText(node.SerialNumber, sizeof node.SerialNumber, ports_[i].serialNumber);
    copyText(node.Description, sizeof node.Description,
             ports_[i].description.empty() ? ports_[i].devicePath : ports_[i].description);
    list[i] = node;
  }
  *numDevs = static_cast<std::uint32_t>(count);
  return FT_OK;
}

FT_STATUS SerialPortFtdi::FT_Open(int deviceNumber, FT_HANDLE* handle) {
  *handle = kNoFtHandle;
  if (deviceNumber < 0 || static_cast<std::size_t>(deviceNumber) >= ports_.size()) return FT_DEVICE_NOT_FOUND;
  const SerialPortInfo& info = ports_[static_cast<std::size_t>(deviceNumber)];
  const QString path = QString::fromStdString(info.devicePath);
  const int fd = ::open(info.devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int openError = errno;
    if (openError == EACCES || openError == EPERM) {
      noteLine(QStringLiteral("USB: no permission to open %1. Add your user to the group that owns it "
                              "(usually dialout: sudo usermod -aG dialout $USER, then log in again) or install a "
                              "udev rule such as SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\", MODE=\"0666\".")
                   .arg(path));
    } else if (openError == EBUSY) {
      noteLine(QStringLiteral("USB: %1 is in exclusive use by another program").arg(path));
    } else {
      noteLine(QStringLiteral("USB: cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(openError))));
    }
    return FT_DEVICE_NOT_OPENED;
  }
  // Another copy of this tool (or a terminal program that locks) holds the port.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    noteLine(QStringLiteral("USB: %1 is held by another program").arg(path));
    ::close(fd);
    return FT_DEVICE_NOT_OPENED;
  }
  serial::setExclusive(fd, true);
  if (!serial::makeRaw(fd)) {
    noteLine(QStringLiteral("USB: %1 is not a serial port").arg(path));
    ::close(fd);
    return FT_DEVICE_NOT_OPENED;
  }
  const FT_HANDLE newHandle = nextHandle_++;
  open_[newHandle] = OpenPort{fd, info.sysfsPath, 100};
  *handle = newHandle;
  return FT_OK;
}

SerialPortFtdi::OpenPort* SerialPortFtdi::find(FT_HANDLE handle) {
  const auto it = open_.find(handle);
  return it == open_.end() ? nullptr : &it->second;
}

FT_STATUS SerialPortFtdi::FT_Close(FT_HANDLE handle) {
  OpenPort* port = find(handle);
  if (!port) return FT_INVALID_HANDLE;
  serial::setExclusive(port->fd, false);
  ::close(port->fd);  // also releases the flock
  open_.erase(handle);
  return FT_OK;
}

FT_STATUS SerialPortFtdi::FT_ResetPort(FT_HANDLE handle) {
  // A serial port offers no USB-level reset; dropping both queues is what remains of it.
  OpenPort* port = find(handle);
  if (!port) return FT_INVALID_HANDLE;
  serial::flushInput(port->fd);
  serial::flushOutput(port->fd);
  return FT_OK;
}

FT_STATUS SerialPortFtdi::FT_SetBaudRate(FT_HANDLE handle, std::uint32_t baudRate) {
  OpenPort* port = find(handle);
  if (!port) return FT_INVALID_HANDLE;
  return serial::setSpeed(port->fd, baudRate) ? FT_OK : FT_INVALID_BAUD_RATE;
}

FT_STATUS SerialPortFtdi::FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                                    std::uint8_t parity) {
  OpenPort* port = find(handle);
  if (!port) return FT_INVALID_HANDLE;
  // The library numbers two stop bits 2, one stop bit 0.
  return serial::setCharacteristics(port->fd, wordLength, stopBits == 2, parity) ? FT_OK : FT_IO_ERROR;
}

FT_STATUS SerialPortFtdi::FT_SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t, std::uint8_t) {
  OpenPort* port = find(handle);
  if (!port) return FT_INVALID_HANDLE;
  constexpr std::uint16_t kRtsCts = 0x0100;
  return serial::setHardwareFlowControl(port->fd, flowControl == kRtsCts) ? FT_OK : FT_IO_ERROR;
}

FT_STATUS SerialPortFtdi::FT_SetTimeouts(FT_HANDLE handle, std::uint32_t, std::uint32_t writeTimeoutMs) {
  // Reads only ever take the bytes already waiting, so only the write time-out matters.
  OpenPort* port = find(handle);
  if (!port) return FT_INVALID_HANDLE;
  port->writeTimeoutMs = writeTimeoutMs;
  return FT_OK;
}

FT_STATUS SerialPortFtdi::FT_Purge(FT_HANDLE handle, std::uint32_t mask) {
  OpenPort* port = find(handle);
  if (!port) return FT_INVALID_HANDLE;
  bool ok = true;
  if (mask & FT_PURGE_RX) ok = serial::flushInput(port->fd) && ok;
  if (mask & FT_PURGE_TX) ok = serial::flushOutput(port->fd) && ok;
  return ok ? FT_OK : FT_IO_ERROR;
}

// The USB pipe settings belong to the kernel driver on this platform; accepted and left to it.
FT_STATUS SerialPortFtdi::FT_SetResetPipeRetryCount(FT_HANDLE handle, std::uint32_t) {
  return find(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS SerialPortFtdi::FT_SetDeadmanTimeout(FT_HANDLE handle, std::uint32_t) {
  return find(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS SerialPortFtdi::FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t timerMs) {
  OpenPort* port = find(handle);
  if (!port) return FT_INVALID_HANDLE;
  if (port->sysfsPath.empty()) {
    noteLine(QStringLiteral("USB: this port has no latency timer to set"));
    return FT_OK;
  }
  const std::string file = port->sysfsPath + "/latency_timer";
  std::ofstream out(file);
  if (out << static_cast<unsigned>(timerMs) << '\n' && out.flush()) return FT_OK;
  noteLine(QStringLiteral("USB: cannot set %1 to %2 ms (not writable); replies may arrive up to 16 ms late. "
                          "A udev rule can make it writable or set it when the adapter is plugged in.")
               .arg(QString::fromStdString(file))
               .arg(timerMs));
  return FT_IO_ERROR;
}

FT_STATUS SerialPortFtdi::FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t bytesToWrite,
                                   std::uint32_t* bytesWritten) {
  *bytesWritten = 0;
  OpenPort* port = find(handle);
  if (!port) return FT_INVALID_HANDLE;
  const auto* bytes = static_cast<const char*>(buffer);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(port->writeTimeoutMs);
  while (*bytesWritten < bytesToWrite) {
    const ssize_t n = ::write(port->fd, bytes + *bytesWritten, bytesToWrite - *bytesWritten);
    if (n > 0) {
      *bytesWritten += static_cast<std::uint32_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return FT_IO_ERROR;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return FT_IO_ERROR;
    pollfd waitFor{port->fd, POLLOUT, 0};
    ::poll(&waitFor, 1, static_cast<int>(left.count()));
  }
  return FT_OK;
}

FT_STATUS SerialPortFtdi::FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* rxBytes) {
  *rxBytes = 0;
  OpenPort* port = find(handle);
  if (!port) return FT_INVALID_HANDLE;
  return serial::inputQueueSize(port->fd, *rxBytes) ? FT_OK : FT_IO_ERROR;
}

FT_STATUS SerialPortFtdi::FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t bytesToRead,
                                  std::uint32_t* bytesReturned) {
  *bytesReturned = 0;
  OpenPort* port = find(handle);
  if (!port) return FT_INVALID_HANDLE;
  const ssize_t n = ::read(port->fd, buffer, bytesToRead);
  if (n < 0) return errno == EAGAIN || errno == EINTR ? FT_OK : FT_IO_ERROR;
  *bytesReturned = static_cast<std::uint32_t>(n);
  return FT_OK;
}

bool SerialPortFtdi::bytesWaitBefore(const OpenPort& port, std::chrono::steady_clock::time_point until) {
  // The same question a read loop asks, and not a poll: polling a terminal that has nothing to
  // read first waits for the kernel's delivery work in flight, which slows the very answer
  // waited for.
  std::uint32_t waiting = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (!serial::inputQueueSize(port.fd, waiting)) return false;
    if (waiting > 0) return true;
  }
  return false;
}

bool SerialPortFtdi::pollForBytes(const OpenPort& port, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd waitFor{port.fd, POLLIN, 0};
    const timespec timeout{static_cast<time_t>(left.count() / 1000000), static_cast<long>(left.count() % 1000000) * 1000};
    const int ready = ::ppoll(&waitFor, 1, &timeout, nullptr);
    if (ready == 0) return false;
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    // Bytes and nothing else, the usual case, need no further question to the port. A line
    // that hung up also reports bytes, but has none to read: only then is the port asked.
    if (waitFor.revents == POLLIN) return true;
    std::uint32_t input = 0;
    return (waitFor.revents & POLLIN) && serial::inputQueueSize(port.fd, input) && input > 0;
  }
}

bool SerialPortFtdi::waitForReceivedBytes(FT_HANDLE handle, std::chrono::microseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + limit;
  OpenPort* port = find(handle);
  if (port && port->answersQuickly && bytesWaitBefore(*port, start + std::min(kAwakeWait, limit))) return true;
  const bool arrived = port && pollForBytes(*port, deadline);
  if (port) port->answersQuickly = arrived && std::chrono::steady_clock::now() - start <= kAwakeWait;
  // A hang-up or an error is waited out like silence: nothing will come.
  if (!arrived) std::this_thread::sleep_until(deadline);
  return arrived;
}

}  // namespace vkc
