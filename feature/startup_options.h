#pragma once
// What the command line switched on besides the texts it puts into the window's boxes.
// Filled when the window loads; features read it when they run.

#include <QString>

#include <cstdint>

namespace vkc {

struct StartupOptions {
  bool SeSoTCP_Enabled = false;
  std::int32_t SeSoTCP_Port = 0;
  bool SeSoTCP_NoUSBDelay = false;
  bool QueryDummyBranchId = false;
  // The remote interface drives the controller without any login: it listens on this machine
  // only, unless a switch names another address.
  QString SeSoTCP_ListenAddress = QStringLiteral("127.0.0.1");
  // Nobody is at the window: message boxes take their default answer instead of waiting.
  bool Unattended = false;
  // No window at all (a service on a machine without a display); nobody answers boxes either.
  bool Headless = false;
  // Only this serial device (/Port) or only the FTDI adapter with this USB serial number
  // (/AdapterSerial); empty: the first free adapter whose controller answers.
  QString AdapterPath{};
  QString AdapterSerial{};
};

}  // namespace vkc
