#pragma once
// The device link parts as the window wires them, with real 1-ms pauses, for the benchmarks
// that run them against a simulated controller: select a link, then run connection cycles
// paced as the window's communication timer paces them.

#include <QLatin1String>

#include <chrono>
#include <string>
#include <thread>

#include "link/connection_manager.h"
#include "link/connection_view.h"
#include "link/ethernet_link.h"
#include "link/request_layer.h"
#include "link/serial_port_ftdi.h"
#include "link/sleeper.h"
#include "link/usb_link.h"

namespace vkc::bench {

// Keeps the cycle interval the connection manager asks for.
struct IntervalView : ConnectionView {
  void setCycleInterval(int ms) override { interval = ms; }
  int interval = 0;
};

struct BenchLink {
  explicit BenchLink(std::uint16_t ethernetPort, const std::string& sysfsRoot = "/sys/class/tty")
      : driver({}, sysfsRoot), usb(driver), ethernet(state, sleeper, ethernetPort) {
    manager.setView(&view);
    requests.setUsbLink(&usb);
    requests.setEthernetLink(&ethernet);
    ethernet.setCommError([this] { requests.CommError(); });
  }

  void select(const char* link, const char* host) {
    ConnectionSettings settings;
    settings.link = QLatin1String(link);
    settings.host = QLatin1String(host);
    manager.setSettings(settings);
    manager.ChangeServiceCommunication();
  }
  // Runs at most `maxCycles` cycles, waiting the timer interval before each; true once connected.
  bool runUntilConnected(int maxCycles) {
    for (int cycle = 0; cycle < maxCycles && !state.gbServiceComOK; ++cycle) {
      std::this_thread::sleep_for(std::chrono::milliseconds(view.interval));
      if (state.ConETH) {
        manager.ETH_ComManagement();
      } else {
        manager.FTDI_ComManagement();
      }
    }
    return state.gbServiceComOK;
  }
  bool connect(const char* link, const char* host, int maxCycles = 2000) {
    select(link, host);
    return runUntilConnected(maxCycles);
  }

  IntervalView view;
  LinkState state;
  ThreadSleeper sleeper;
  RequestLayer requests{state, sleeper};
  SerialPortFtdi driver;
  UsbLink usb;
  EthernetLink ethernet;
  ConnectionManager manager{state, requests, usb, ethernet, sleeper};
};

}  // namespace vkc::bench
