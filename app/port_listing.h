#pragma once
// --list-ports: the serial adapters this machine has, each with its USB serial number, the
// /dev/serial/by-id links that name it for good, and whether a controller answers on it, so
// that a production line can write the /Port or /AdapterSerial of each unit's tool. It runs on
// the terminal, without a window, and leaves every adapter as it found it (one held by a running
// tool is reported as such, not opened).

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace vkc {

class SerialPortFtdi;
class Sleeper;

struct ListedAdapter {
  std::string devicePath;
  std::string serialNumber;         // empty for a port that is no USB adapter
  std::vector<std::string> byIdPaths;
  QString controller;               // what answered, or why nothing did
};

// Scans with `driver` (its adapter choice narrows the list) and asks each adapter for the
// controller at `address`, at `initialSpeed` and then at `highSpeed` (a controller left at the
// high speed by a tool that stopped).
std::vector<ListedAdapter> listAdapters(SerialPortFtdi& driver, QString& driverNote, Sleeper& sleeper,
                                        std::uint8_t address, std::uint32_t initialSpeed, std::uint32_t highSpeed,
                                        const std::string& byIdFolder = "/dev/serial/by-id");

// One header line, then one tab-separated line per adapter; "-" for a field that is empty.
QString formatAdapterList(const std::vector<ListedAdapter>& adapters);

// The links in `byIdFolder` that resolve to `devicePath`, sorted.
std::vector<std::string> byIdLinksOf(const std::string& devicePath, const std::string& byIdFolder);

// The whole command: the switches /DevAddr, /LoSpeed, /Speed, /Port and /AdapterSerial count as
// for the window. Prints the list on standard output; returns the exit code.
int listPortsCommand(const QStringList& arguments);

}  // namespace vkc
