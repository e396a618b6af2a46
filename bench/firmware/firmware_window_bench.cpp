// The firmware download of a 1 MB Intel HEX file as the window runs it: the real window model
// with every feature attached, its communication timer and event loop, connected over a
// pseudo-terminal at 1 Mbaud to the simulated controller with wire time, and its remote
// interface on, asked for the update's status by a client every 20 ms as a script that started
// the update would. So the download shares each cycle with everything else the cycle does (the
// other steps, the service block, the remote server's step, the pause the timer makes).
// Figures: the download's time against the wire time of its own payloads and their answers
// (`capacity_pct`, median and slow end of five runs, beside the goal of 95 %), how much other
// traffic went over the line meanwhile, and the remote status replies during the download.
// Beside them a bare client, asleep in poll(), sends a sample of the same payloads on the same
// line without the tool: what this machine allows.
// The same window over TCP, against the request layer's own round trips of the same payloads to
// a second simulated controller, sent at the end of each cycle (and kept out of its time).

#include <benchmark/benchmark.h>

#include <poll.h>

#include <QEventLoop>
#include <QSettings>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "app/form1.h"
#include "bench/firmware/download_session.h"
#include "bench/support/bench_link.h"
#include "bench/support/spread.h"
#include "controls/scripted_dialogs.h"
#include "link/sleeper.h"
#include "sim/tcp_server.h"
#include "tests/faults/remote_client.h"

namespace vkc::bench {
namespace {

constexpr auto kStatusPollInterval = std::chrono::milliseconds(20);

struct Window {
  explicit Window(std::uint16_t controllerPort) : form(dialogs, sleeper, settings, controllerPort) {}
  Control& control(const char* name) { return form.controls()[QLatin1String(name)]; }

  QTemporaryDir settingsDir;
  QSettings settings{settingsDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  ScriptedDialogs dialogs;
  ThreadSleeper sleeper;
  Form1 form;
  std::uint16_t remotePort = test::RemoteClient::freePort();
};

// Runs the event loop until `done` holds, asking every 10 ms; false after `limit`.
bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(limit, &loop, [&loop] { loop.exit(1); });
  check.start(10);
  return done() || loop.exec() == 0;
}

// Asks for the update's status every 20 ms from a thread of its own, as a script waiting for
// the update would, and keeps each reply's time.
class StatusPoller {
 public:
  explicit StatusPoller(std::uint16_t port) : thread_([this, port] { run(port); }) {}
  ~StatusPoller() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // The reply times in ms; a request without a reply within a second counts as a second.
  std::vector<double> replyMs() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return replyMs_;
  }
  bool connected() const { return connected_; }

 private:
  void run(std::uint16_t port) {
    test::RemoteClient client;
    connected_ = client.connect(port);
    while (connected_ && !stop_ && client.connected()) {
      const auto sent = Clock::now();
      if (!client.send("Bootloader|Get Status")) break;
      std::optional<std::string> reply;
      while (!(reply = client.reply()) && client.connected() && secondsSince(sent) < 1.0) {
        pollfd socket{client.descriptor(), POLLIN, 0};
        ::poll(&socket, 1, 100);
      }
      replyMs_.push_back(1000.0 * secondsSince(sent));
      std::this_thread::sleep_until(sent + kStatusPollInterval);
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<bool> connected_{false};
  std::vector<double> replyMs_;
  std::thread thread_;
};

// A sample of the payloads from a bare client asleep in poll() on the line of `sim`: the share
// of the wire it reaches, or a negative number on failure. The request layer records the
// frames on the wire first.
double bareSampleCapacity(PtySim& sim, const std::vector<std::string>& payloads) {
  constexpr std::size_t kSample = 400;
  {
    BenchLink tool(0, sim.emptySysfs.path().toStdString());
    tool.state.SeSoTCP_NoUSBDelay = true;
    if (!tool.connect("USB", "")) return -1;
    sim.wire.requests.clear();
    sim.wire.recording = true;
    for (const char* command : {"?BC00000001", "?BC00000002"}) tool.requests.BL_Query(0, 11, command);
    for (std::size_t i = 0; i < std::min(kSample, payloads.size()); ++i) {
      tool.requests.BL_Query(0, static_cast<std::uint32_t>(payloads[i].size()), payloads[i].data());
    }
    sim.wire.recording = false;
  }
  return bareReplayCapacity(sim, BareWait::Asleep);
}

struct WindowFigures {
  double downloadSeconds = 0;
  double floorSeconds = 0;
  std::uint64_t payloadBytes = 0, otherBytes = 0, otherRequests = 0;
  std::vector<double> statusReplyMs;
};

// How the window reaches the simulated controller whose bytes `wire` counts: over the extra
// serial port of a pseudo-terminal, or over TCP to `controllerPort`. With `floor`, each cycle
// that sent payloads ends with a step that gets the count of payloads sent so far and returns
// the seconds it took, which are no part of the download's time.
struct WindowLink {
  WireRecord& wire;
  std::uint16_t controllerPort = 0;  // 0: the pseudo-terminal
  std::function<double(std::size_t)> floor;
};

// One update of `path` in a window; nothing on failure, with `error` set.
std::optional<WindowFigures> updateInTheWindow(const WindowLink& to, const QString& path, std::string& error) {
  WireRecord& wire = to.wire;
  Window window(to.controllerPort ? to.controllerPort : EthernetLink::kControllerPort);
  QStringList arguments{QStringLiteral("vkc-service"), QStringLiteral("/SeSoTCP_Interface"),
                        QString::number(window.remotePort)};
  if (to.controllerPort) arguments << QStringLiteral("/IP") << QStringLiteral("127.0.0.1");
  window.form.Form1_Load(arguments);
  LinkState& link = window.form.link();
  if (!runUntil([&] { return link.gbServiceComOK; }, std::chrono::seconds(20))) {
    error = "the window did not connect";
    return std::nullopt;
  }
  WindowFigures figures;
  Control& status = window.control("label_BootloaderStatus");
  Clock::time_point started;
  std::uint64_t bytesAtStart = 0, payloadBytesAtStart = 0, otherRequestsAtStart = 0;
  std::unique_ptr<StatusPoller> poller;
  bool downloadEnded = false;
  double pausedSeconds = 0;
  std::uint64_t payloadsAtCycleStart = 0;
  if (to.floor) {
    window.form.cycleSlots().add(CycleSlot::PAR_ConfigValidate, [&] { payloadsAtCycleStart = wire.payloadRequests; });
    window.form.cycleSlots().add(CycleSlot::CalculateMonitorCHxActualOutputPower, [&] {
      if (wire.payloadRequests == payloadsAtCycleStart) return;
      const auto pauseStart = Clock::now();
      figures.floorSeconds += to.floor(wire.payloadRequests);
      if (poller && !downloadEnded) pausedSeconds += secondsSince(pauseStart);
    });
  }
  const auto watch = QObject::connect(&status, &Control::changed, [&] {
    if (status.text() == QLatin1String("Downloading hex file...") && !poller) {
      started = Clock::now();
      bytesAtStart = wire.bytes;
      payloadBytesAtStart = wire.payloadBytes;
      otherRequestsAtStart = wire.otherRequests;
      poller = std::make_unique<StatusPoller>(window.remotePort);
    } else if (status.text() == QLatin1String("Verify downloaded application...") && poller && !downloadEnded) {
      figures.downloadSeconds = secondsSince(started) - pausedSeconds;
      figures.payloadBytes = wire.payloadBytes - payloadBytesAtStart;
      figures.otherBytes = wire.bytes - bytesAtStart - figures.payloadBytes;
      figures.otherRequests = wire.otherRequests - otherRequestsAtStart;
      figures.statusReplyMs = poller->replyMs();
      downloadEnded = true;
    }
  });
  // "Update" is offered from the next cycle on, as the user meets it.
  window.control("textBox_BootloaderPath").setText(path);
  Control& update = window.control("button_UpdateDevice");
  if (!runUntil([&] { return update.enabled(); }, std::chrono::seconds(10))) {
    error = "\"Update\" was not offered";
    return std::nullopt;
  }
  update.click();
  if (!window.form.flags().gbButton_Bootloader) {
    error = "\"Update\" did not start the update";
    return std::nullopt;
  }
  const bool ended = runUntil([&] { return !window.form.flags().gbButton_Bootloader; }, std::chrono::seconds(120));
  QObject::disconnect(watch);
  const bool pollerConnected = poller && poller->connected();
  poller.reset();
  window.form.Form1_FormClosing();
  if (!ended || !downloadEnded) {
    error = "the update did not end: " + status.text().toStdString();
    return std::nullopt;
  }
  if (!window.dialogs.messages().empty() &&
      !window.dialogs.messages().back().text.startsWith(QLatin1String("New firmware successfully"))) {
    error = "the update failed: " + window.dialogs.messages().back().text.toStdString();
    return std::nullopt;
  }
  if (!pollerConnected) {
    error = "the remote interface took no connection";
    return std::nullopt;
  }
  return figures;
}

void BM_PtyDownloadInTheWindowAgainstWireFloor(benchmark::State& state) {
  const QString& path = megabyteHexFile();
  if (path.isEmpty()) return state.SkipWithError("objcopy made no hex file");
  const std::vector<std::string> payloads = payloadsOf(path);
  std::vector<double> downloadS, capacityPct, otherWirePct, otherRequests, statusReplyMs, bareCapacityPct;
  double floor = 0;
  for (auto _ : state) {
    auto sim = std::make_unique<PtySim>();
    if (!sim->ok) return state.SkipWithError("no pseudo-terminal");
    const double bare = bareSampleCapacity(*sim, payloads);
    if (bare < 0) return state.SkipWithError("the bare client had no answer");
    bareCapacityPct.push_back(100.0 * bare);
    std::string error;
    const std::optional<WindowFigures> figures = updateInTheWindow({sim->wire, 0, {}}, path, error);
    if (!figures) return state.SkipWithError(error.c_str());
    state.SetIterationTime(figures->downloadSeconds);
    floor = wireSeconds(figures->payloadBytes);
    downloadS.push_back(figures->downloadSeconds);
    capacityPct.push_back(100.0 * floor / figures->downloadSeconds);
    otherWirePct.push_back(100.0 * wireSeconds(figures->otherBytes) / figures->downloadSeconds);
    otherRequests.push_back(static_cast<double>(figures->otherRequests));
    statusReplyMs.insert(statusReplyMs.end(), figures->statusReplyMs.begin(), figures->statusReplyMs.end());
  }
  reportSpread(state, "download_s", downloadS);
  state.counters["wire_floor_s"] = floor;
  reportShareSpread(state, "capacity_pct", capacityPct);
  reportShareSpread(state, "bare_asleep_sample_capacity_pct", bareCapacityPct);
  // The other requests' share of the line during the download, and how many there were.
  reportSpread(state, "other_wire_pct", otherWirePct);
  reportSpread(state, "other_requests", otherRequests);
  reportSpread(state, "status_reply_ms", statusReplyMs);
  state.counters["status_replies"] = static_cast<double>(statusReplyMs.size());
  const double slow = percentile(capacityPct, 0.01);
  const bool held = percentile(capacityPct, 0.5) >= kPtyCapacityGoalPct && slow >= kPtyCapacityGoalPct;
  state.SetLabel("the window's cycles; goal capacity_pct_median and _p01 >= 95 %: " + verdict(held));
}
BENCHMARK(BM_PtyDownloadInTheWindowAgainstWireFloor)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

// Over TCP the floor is the request layer's own round trips of the same payloads to a second
// simulated controller, sent at the end of each of the window's cycles that sent payloads (and
// kept out of the download's time), so that floor and window meet the same load.
void BM_TcpDownloadInTheWindowAgainstRoundTrips(benchmark::State& state) {
  const QString& path = megabyteHexFile();
  if (path.isEmpty()) return state.SkipWithError("objcopy made no hex file");
  const std::vector<std::string> payloads = payloadsOf(path);
  std::vector<double> downloadS, ofRoundTripsPct, otherRequests, statusReplyMs;
  for (auto _ : state) {
    WireRecord wire, floorWire;
    sim::TcpServer server, floorServer;
    countWireBytes(server.controller(), wire);
    countWireBytes(floorServer.controller(), floorWire);
    if (!server.start(0) || !floorServer.start(0)) return state.SkipWithError("cannot listen");
    BenchLink floorLink(floorServer.port());
    if (!floorLink.connect("Ethernet", "127.0.0.1")) return state.SkipWithError("the floor did not connect");
    for (const char* command : {"?BC00000001", "?BC00000002"}) floorLink.requests.BL_Query(0, 11, command);
    std::size_t floorSent = 0;
    bool floorFailed = false;
    const auto floor = [&](std::size_t sent) {
      const auto start = Clock::now();
      for (; floorSent < std::min(sent, payloads.size()); ++floorSent) {
        const std::string& payload = payloads[floorSent];
        floorFailed = floorFailed ||
                      floorLink.requests.BL_Query(0, static_cast<std::uint32_t>(payload.size()), payload.data()) != 0;
      }
      return secondsSince(start);
    };
    std::string error;
    const std::optional<WindowFigures> figures = updateInTheWindow({wire, server.port(), floor}, path, error);
    if (!figures) return state.SkipWithError(error.c_str());
    if (floorFailed || floorSent != payloads.size()) return state.SkipWithError("the floor's requests failed");
    state.SetIterationTime(figures->downloadSeconds);
    downloadS.push_back(figures->downloadSeconds);
    ofRoundTripsPct.push_back(100.0 * figures->floorSeconds / figures->downloadSeconds);
    otherRequests.push_back(static_cast<double>(figures->otherRequests));
    statusReplyMs.insert(statusReplyMs.end(), figures->statusReplyMs.begin(), figures->statusReplyMs.end());
  }
  reportSpread(state, "download_s", downloadS);
  reportShareSpread(state, "of_round_trips_pct", ofRoundTripsPct);
  reportSpread(state, "other_requests", otherRequests);
  reportSpread(state, "status_reply_ms", statusReplyMs);
  // On loopback a round trip takes tens of microseconds, about what the window's other work
  // between two requests costs (the remote interface served during each wait among it); a real
  // controller takes a millisecond. So this shows that cost rather than checking a goal: the
  // goal over TCP is the update's own steps'.
  state.SetLabel("the window's cycles; no goal (the share shows the window's own cost per request)");
}
BENCHMARK(BM_TcpDownloadInTheWindowAgainstRoundTrips)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vkc::bench
