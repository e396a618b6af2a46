// vkc-sim: a simulated VKC controller on TCP, a pseudo-terminal or a serial line.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "sim/options.h"
#include "sim/serial_link.h"
#include "sim/tcp_server.h"

namespace {

using vkc::sim::BootloaderSettings;
using vkc::sim::Controller;
using vkc::sim::SimOptions;

// Makes raw protocol bytes readable on one log line: a carriage return becomes \r and other bytes
// outside printable ASCII become \xHH.
std::string printable(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\r') out += "\\r";
    else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
      char buf[8];
      // The cast matters where char is signed: a byte such as 0x80 would otherwise be widened to a
      // negative number and print with leading FF digits.
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

// Optional settings are applied when they were given, so the controller's own defaults survive
// otherwise; the plain ones are copied in any case. It uses the controller without the lock and
// therefore has to run before the server starts.
void configure(Controller& c, const SimOptions& o) {
  if (o.ident) c.setIdent(*o.ident);
  if (o.version) c.setVersion(*o.version);
  if (o.build) c.setBuild(*o.build);
  if (o.branch) c.setBranchId(*o.branch);
  if (o.address) c.setAddress(*o.address);
  if (o.rebootMs) c.setRebootTime(std::chrono::milliseconds(*o.rebootMs));
  if (o.initialSpeed) c.setInitialSpeed(*o.initialSpeed);
  if (o.deviceType) c.setParameter(vkc::sim::pid::kDeviceType, 1, *o.deviceType);
  if (o.serialNumber) c.setParameter(vkc::sim::pid::kSerialNumber, 1, *o.serialNumber);
  if (o.hardwareVersion) c.setParameter(vkc::sim::pid::kHardwareVersion, 1, *o.hardwareVersion);
  // The option is in milliseconds, the model counts in seconds: 200 becomes 0.2.
  if (o.flashBusyMs) c.device().model().setFlashBusyTime(*o.flashBusyMs / 1000.0);
  if (o.uniqueId) c.setUniqueId(*o.uniqueId);
  if (o.rdpLevel) c.device().identity().rdpLevel = *o.rdpLevel;
  if (o.rdpCode) c.device().identity().rdpCode = *o.rdpCode;
  BootloaderSettings& bl = c.device().bootloader().settings();
  if (o.clearTimeMs) bl.clearTime = std::chrono::milliseconds(*o.clearTimeMs);
  if (o.installVersion) bl.installVersion = *o.installVersion;
  bl.errorFlags = o.bootloaderErrorFlags;
  bl.errorStage = o.bootloaderErrorStage;
  c.device().lookupTables().settings().busyEvery = o.lutBusyEvery;
  c.faults() = o.faults;
  c.setWireTime(o.wireTime);
  if (o.verbose) {
    // The logger holds a reference to the controller, which must stay in place for as long as it
    // can log.
    c.setLogger([&c](char dir, std::string_view bytes) {
      double t = static_cast<double>(c.now().count()) / 1e6;
      const char* tag = dir == '<' ? "<-" : dir == '>' ? "->" : "!!";
      std::fprintf(stderr, "%10.3f %s %s\n", t, tag, printable(bytes).c_str());
    });
  }
}

// Waits for SIGINT/SIGTERM; SIGUSR1 reboots the device.
template <class Server>
int serve(Server& server) {
  // Has to name the same signals that main() blocks, since sigwait() needs them blocked to collect
  // them.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGUSR1);
  for (;;) {
    int sig = 0;
    if (sigwait(&set, &sig) != 0) return 1;
    if (sig == SIGUSR1) {
      // The server is running by now, so the reboot goes through the lock.
      server.withController([](Controller& c) { c.rebootNow(); });
      std::fprintf(stderr, "vkc-sim: rebooting\n");
      continue;
    }
    server.stop();
    return 0;
  }
}

}  // namespace

// Exit status 2 means bad options, 1 a server that could not start or a failed wait for signals, 0
// a normal end.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = vkc::sim::parseOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "vkc-sim: %s\n", parsed.error.c_str());
    return 2;
  }
  const SimOptions& o = parsed.options;
  if (o.help) {
    std::fputs(vkc::sim::usageText().c_str(), stdout);
    return 0;
  }
  if (o.framePayload) {
    std::string frame = vkc::sim::buildRequest('%', o.address.value_or(0), o.sequence, *o.framePayload);
    // Written by length and without a newline, so the output is exactly the bytes of the frame and
    // can be piped on.
    std::fwrite(frame.data(), 1, frame.size(), stdout);
    return 0;
  }
  // Signals go to the main thread's sigwait only; block them before any thread starts.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGUSR1);
  // Threads inherit this mask from their creator, so threads started later leave these signals to
  // serve().
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // Writing to a connection the peer has closed then fails with an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  vkc::sim::ControllerOptions copts;
  copts.seed = o.seed;
  copts.timeScale = o.timeScale;
  std::string error;
  if (!o.pty.empty() || !o.serial.empty()) {
    vkc::sim::SerialServer server(copts);
    configure(server.controller(), o);
    // If both a pseudo-terminal and a serial device are named, the pseudo-terminal wins.
    bool ok = o.pty.empty() ? server.startDevice(o.serial, &error) : server.startPty(o.pty, &error);
    if (!ok) {
      std::fprintf(stderr, "vkc-sim: %s\n", error.c_str());
      return 1;
    }
    std::fprintf(stderr, "vkc-sim: serving on %s%s%s at %u baud (address %u)\n", server.deviceName().c_str(),
                 o.pty.empty() ? "" : " via ", o.pty.c_str(), server.appliedSpeed(), server.controller().address());
    return serve(server);
  }
  vkc::sim::TcpServer server(copts);
  configure(server.controller(), o);
  if (!server.start(o.port, o.listen, &error)) {
    std::fprintf(stderr, "vkc-sim: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "vkc-sim: listening on %s:%u (address %u)\n", o.listen.c_str(), server.port(),
               server.controller().address());
  return serve(server);
}
