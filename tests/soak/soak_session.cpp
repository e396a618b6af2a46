#include "tests/soak/soak_session.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <thread>

#include "monitor/monitor_history.h"
#include "sim/catalogue.h"

namespace vkc::soak {
namespace {

QString settingsPath(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("settings.ini")); }

constexpr int kMaxConnectCycles = 2000;
// Chart points per cycle: the chart reaches its bound (seven hours of points) within minutes.
constexpr int kEventTurnsPerCycle = 4;

// A remote client's round: the connection, a value, a request served from the controller, the
// recorder's data (a long reply) and the firmware update's status.
const char* const kRemoteRound[] = {
    "Is Connected",
    "Get Parameter|Expert.Temperature Measurement.CH1 Object.ADC Calibration Offset",
    "JTAG RDP|Get RDP Level",
    "DSO|GET ALL DATA",
    "Bootloader|Get Status",
};

}  // namespace

std::optional<QString> LogDialogs::chooseFile(const FileDialogRequest& request) {
  if (request.dialogName == QLatin1String("saveFileDialog_CSV")) return path_;
  return std::nullopt;
}

SoakSession::SoakSession(const SoakOptions& options)
    : options_(options),
      logPath_(dir_.filePath(QStringLiteral("recorder.csv"))),
      settings_(settingsPath(dir_), QSettings::IniFormat),
      // The window reads the history's bound when it is built.
      historyBoundSet_((settings_.setValue(QLatin1String(MonitorHistory::kMaxRowsKey), options.historyRows), true)),
      dialogs_(logPath_),
      form_(dialogs_, sleeper_, settings_, listener_.port()) {
  form_.requests().setEthernetLink(&link_);
  link_.setCommError([this] { form_.requests().CommError(); });
  // The recorder samples ten times a second: the most its drain has to do.
  sim_.setParameter(sim::pid::kControlSpeed, 1, 0);
}

SoakSession::~SoakSession() { form_.Form1_FormClosing(); }

bool SoakSession::start(QString& error) {
  if (!dir_.isValid() || listener_.port() == 0) {
    error = QStringLiteral("no temporary folder or no loopback listener");
    return false;
  }
  if (remotePort_ == 0) {
    error = QStringLiteral("no free port for the remote interface");
    return false;
  }
  form_.Form1_Load({QStringLiteral("vkc-soak"), QStringLiteral("/IP"), QStringLiteral("127.0.0.1"),
                    QStringLiteral("/SeSoTCP_Interface"), QString::number(remotePort_)});
  if (!settle()) {
    error = QStringLiteral("no connection: ") + form_.controls()[QStringLiteral("label_status")].text();
    return false;
  }
  // The chart and the history sample at every turn of the event loop instead of twice a second.
  form_.controls()[QStringLiteral("timer_ChartRun")].setValue(0);
  form_.controls()[QStringLiteral("timer_SaveMoniData")].setValue(0);
  form_.controls()[QStringLiteral("button_DSO_StartLogging")].click();
  if (!QFileInfo::exists(logPath_)) {
    error = QStringLiteral("the recorder log did not start");
    return false;
  }
  if (!remote_.connect(remotePort_) || !remote_.send(kRemoteRound[0])) {
    error = QStringLiteral("the remote interface does not take a client");
    return false;
  }
  sim_.faults().dropProbability = options_.dropProbability;
  return true;
}

void SoakSession::pollRemote() {
  if (!remote_.connected()) {
    if (remote_.connect(remotePort_)) remote_.send(kRemoteRound[nextRemoteRequest_]);
    return;
  }
  if (!remote_.reply()) return;
  ++remoteReplies_;
  nextRemoteRequest_ = (nextRemoteRequest_ + 1) % std::size(kRemoteRound);
  remote_.send(kRemoteRound[nextRemoteRequest_]);
}

void SoakSession::step() {
  sim_.advance(options_.step);
  form_.CommunicationManagement();
  for (int turn = 0; turn < kEventTurnsPerCycle; ++turn) QCoreApplication::processEvents();
  listener_.service();
  pollRemote();
  ++cycles_;
  const bool now = connected();
  if (wasConnected_ && !form_.link().gbServiceComOK) ++reconnects_;
  wasConnected_ = now;
  // The connection manager's TCP connection completes in the kernel, not on the manual clock.
  if (form_.connection().ethernetState() == ConnectionManager::kEthWaitConnection) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool SoakSession::settle() {
  sim_.faults().dropProbability = 0.0;
  for (int i = 0; i < kMaxConnectCycles && !connected(); ++i) step();
  return connected();
}

bool SoakSession::connected() {
  return form_.link().gbServiceComOK && form_.controls()[QStringLiteral("label_status")].text() == QLatin1String("Connected");
}

double SoakSession::simulatedHours() const {
  return std::chrono::duration<double, std::ratio<3600>>(sim_.now()).count();
}

long long SoakSession::logBytes() const { return QFileInfo(logPath_).size(); }

}  // namespace vkc::soak
