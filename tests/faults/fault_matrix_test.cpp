// Every link fault the controller can show, at every phase of the tool's work with it: the tool
// shows the documented message, never reports the failure as success, leaves only complete
// files behind and is connected again once the fault is gone.
//
// One row of the matrix is one cell (a phase and a fault). Each cell starts the real window on
// the simulated controller, arms the fault for the phase's requests, runs the phase, clears the
// fault and waits for the connection. All cells run in one process, which prints the whole
// matrix as a table at the end.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "controls/colors.h"
#include "params/binding_table.h"
#include "tests/faults/fault_files.h"
#include "tests/faults/fault_window.h"
#include "tests/faults/remote_client.h"
#include "tests/support/gone_since.h"

namespace vkc::test {
namespace {

using sim::FaultKind;

enum class Phase { Connect, ReadAll, WriteAll, FirmwareUpdate, LutDownload, RecorderDrain, Remote };

// Longer than the normal receive time-out (3 s): the answer comes after the tool gave up.
constexpr std::chrono::milliseconds kLateBy{5000};
// Longer than the long receive time-out (32 s) that clearing the update memory is given.
constexpr std::chrono::milliseconds kLateByLong{34000};

struct PhaseSpec {
  Phase phase;
  const char* name;
  const char* prefix;  // the requests the fault aims at
  unsigned skip;       // requests of the phase that pass before the fault hits
  const char* shown;   // the documented text the phase's failure shows
  bool sets = false;   // the requests are sets: a lost answer reads "Set Timeout!"
  std::chrono::milliseconds lateBy = kLateBy;
};

constexpr char kCommError[] = "Communication error with Device";

// The phases, in the order a session meets them, each aimed at one exchange of it.
const PhaseSpec kPhases[] = {
    {Phase::Connect, "connect: identification", "?IF", 0, kCommError},
    {Phase::Connect, "connect: version", "?VI", 0, kCommError},
    {Phase::ReadAll, "read limits", "?PL", 20, kCommError},
    {Phase::ReadAll, "read all", "?PX", 4, kCommError},
    {Phase::WriteAll, "write all", "PS", 1, "Write Configuration Error", true},
    {Phase::FirmwareUpdate, "firmware: activation", "?BC00000001", 0, "Com error during activation."},
    {Phase::FirmwareUpdate, "firmware: clear", "?BC00000002", 0, "Com error during clear memory.", false, kLateByLong},
    {Phase::FirmwareUpdate, "firmware: download", "?BS", 2, "Communication Timeout during downloading the hex file."},
    // The two status queries before it await activation and the cleared memory.
    {Phase::FirmwareUpdate, "firmware: verification", "?BC00000000", 2, "Com error during checking the update memory."},
    {Phase::LutDownload, "table: page", "?LT1", 1, "Communication Timeout. Please Try again."},
    {Phase::LutDownload, "table: check", "?LT2", 0, "Communication Timeout. Please Try again."},
    {Phase::RecorderDrain, "recorder drain", "?RS", 3, "Exception in DSO"},
    {Phase::Remote, "remote request", "?JT", 0, ">TEC Com Error"},
};

// What a remote client asks over and over: a request the tool answers from the controller.
constexpr char kRemoteRequest[] = "JTAG RDP|Get RDP Level";

struct FaultSpec {
  FaultKind kind;
  const char* name;
};

const FaultSpec kFaults[] = {
    {FaultKind::NoAnswer, "no answer"},   {FaultKind::BadCrc, "bad CRC"},       {FaultKind::LateAnswer, "late answer"},
    {FaultKind::ErrorAnswer, "error answer"}, {FaultKind::Disconnect, "disconnect"}, {FaultKind::Reboot, "reboot"},
};

constexpr int kMaxCycles = 600;

// The entries a "Write Config" sends, in table order.
struct Entry {
  const char* input;
  double value;
};
const Entry kEntries[] = {{"textBox_PAR_TEMP1_REGUL_NOM", 31.5}, {"textBox_PAR_TEMP2_REGUL_NOM", 32.5}};

const BindingRow& rowOf(const char* input) {
  for (const BindingRow& row : BindingTable::builtIn().rows()) {
    if (row.input == QLatin1String(input)) return row;
  }
  throw std::runtime_error(input);
}

struct CellResult {
  std::string phase;
  std::string fault;
  bool passed = false;
};

std::vector<CellResult>& results() {
  static std::vector<CellResult> all;
  return all;
}

class Cell {
 public:
  Cell(const PhaseSpec& phase, const FaultSpec& fault) : phase_(phase), fault_(fault) {}

  void run() {
    startLogging();
    const std::uint16_t remotePort = phase_.phase == Phase::Remote ? RemoteClient::freePort() : 0;
    if (phase_.phase != Phase::Connect && phase_.phase != Phase::ReadAll) {
      w_.start(remotePort);
      ASSERT_TRUE(untilConnected()) << status().toStdString();
    }
    arm();
    if (phase_.phase == Phase::Connect || phase_.phase == Phase::ReadAll) w_.start();
    act(remotePort);
    // The fault stays while the tool meets it (and tries to reconnect through it), then goes.
    const bool shown = cycleUntil([this] { return hits() > 0 && phaseFailureShown(); });
    // The log is flushed every cycle: what is on disk while the fault stands is whole.
    EXPECT_EQ(incompleteRecorderLog(readFile(w_.outPath("rt.csv"))), "") << "the recorder log during the fault";
    for (int i = 0; i < 10; ++i) cycle();
    ASSERT_GT(hits(), 0U) << "the fault never hit " << phase_.prefix;
    w_.sim.faults().armed.reset();
    cleared_ = true;
    ASSERT_TRUE(untilConnected()) << "not connected again: " << status().toStdString();
    const auto requests = w_.sim.requestCount();
    for (int i = 0; i < 3; ++i) cycle();
    EXPECT_TRUE(w_.connected()) << status().toStdString();
    EXPECT_EQ(w_.control("panel_connect").backColor(), colors::kLime);
    EXPECT_GT(w_.sim.requestCount(), requests);

    EXPECT_TRUE(shown) << "the phase's message never showed; status " << status().toStdString();
    EXPECT_TRUE(seenStatus(QStringLiteral("Communication error with Device")));
    EXPECT_TRUE(debugText().contains(expectedDebugLine())) << expectedDebugLine().toStdString();
    EXPECT_EQ(falseSuccess_, "") << "a failure looked like success";
    checkPhaseOutcome();
    writeFilesAndCheckFolder();
  }

 private:
  // --- driving ---

  void cycle() {
    w_.cycle();
    pollRemote();
    const QString now = status();
    if (statuses_.empty() || statuses_.back() != now) statuses_.push_back(now);
    if (falseSuccess_.empty()) falseSuccess_ = successClaimedWrongly();
  }

  template <class Done>
  bool cycleUntil(Done done) {
    for (int i = 0; i < kMaxCycles; ++i) {
      if (done()) return true;
      cycle();
    }
    return done();
  }

  bool untilConnected() {
    return cycleUntil([this] { return w_.connected() && !w_.form.flags().gbButton_Bootloader; });
  }

  void arm() {
    sim::ArmedFault fault;
    fault.kind = fault_.kind;
    fault.prefix = phase_.prefix;
    fault.skip = phase_.skip;
    fault.lateBy = phase_.lateBy;
    w_.sim.arm(fault);
  }

  unsigned hits() { return w_.sim.faults().armed ? w_.sim.faults().armed->hits : 0U; }

  void startLogging() {
    w_.dialogs.paths[QStringLiteral("saveFileDialog_CSV")] = w_.outPath("rt.csv");
    w_.control("button_DSO_StartLogging").click();
  }

  // The remote client asks again as soon as it has its reply, as a polling client does.
  void pollRemote() {
    if (!remote_.connected()) return;
    const std::optional<std::string> reply = remote_.reply();
    if (!reply) return;
    remoteReplies_.push_back({*reply, cleared_});
    remote_.send(kRemoteRequest);
  }

  void act(std::uint16_t remotePort) {
    switch (phase_.phase) {
      case Phase::Remote:
        ASSERT_TRUE(remote_.connect(remotePort));
        ASSERT_TRUE(remote_.send(kRemoteRequest));
        break;
      case Phase::Connect:
      case Phase::ReadAll:
      case Phase::RecorderDrain: break;
      case Phase::WriteAll:
        for (const Entry& entry : kEntries) {
          w_.control(entry.input).setText(QLocale::system().toString(entry.value));
        }
        w_.control("button_WriteConfig").click();
        break;
      case Phase::FirmwareUpdate:
        writeFile(w_.inPath("app.hex"), intelHex(2048));
        w_.dialogs.paths[QStringLiteral("openFileDialog_hex")] = w_.inPath("app.hex");
        w_.control("button_LoadHex").click();
        w_.control("button_UpdateDevice").click();
        break;
      case Phase::LutDownload:
        writeFile(w_.inPath("table.csv"), lookupTable(150));
        w_.dialogs.paths[QStringLiteral("openFileDialog_LUT")] = w_.inPath("table.csv");
        w_.control("button_LUT_LoadCSVFile").click();
        w_.control("button_LUT_Download").click();
        break;
    }
  }

  // --- what the tool shows ---

  QString status() { return w_.control("label_status").text(); }
  QString debugText() { return w_.control("textBox_debug").text(); }
  // The text as the connection shows it: alone, or after since when the controller is gone.
  bool seenStatus(const QString& text) const {
    return std::any_of(statuses_.begin(), statuses_.end(),
                       [&](const QString& s) { return s == text || showsGoneSinceThen(s, text); });
  }

  bool messageShown(const QString& caption, const QString& text) {
    for (const MessageBoxRequest& box : w_.dialogs.messages()) {
      if (box.caption == caption && box.text == text) return true;
    }
    return false;
  }

  QString expectedDebugLine() const {
    if (fault_.kind == FaultKind::ErrorAnswer) return QStringLiteral("Error Code: 2");
    return phase_.sets ? QStringLiteral("Set Timeout!") : QStringLiteral("Query Timeout!");
  }

  // The documented message of the phase's failure.
  bool phaseFailureShown() {
    const QString text = QString::fromUtf8(phase_.shown);
    switch (phase_.phase) {
      case Phase::Connect:
      case Phase::ReadAll: return seenStatus(text);
      case Phase::WriteAll: return messageShown(QStringLiteral("Error"), text);
      case Phase::FirmwareUpdate:
        return messageShown(QStringLiteral("Bootloader Error"), QStringLiteral("Firmware Update Error\n") + text);
      case Phase::LutDownload: return w_.control("label_LUT_Download_Info").text() == text;
      case Phase::RecorderDrain: return debugText().contains(text);
      case Phase::Remote: return !remoteReplies_.empty() && remoteReplies_.front().text == phase_.shown;
    }
    return false;
  }

  // A failure shown as success, checked after every cycle; empty when there is none.
  std::string successClaimedWrongly() {
    if (status() == QLatin1String("Connected") && !w_.form.link().gbServiceComOK) return "\"Connected\" without a connection";
    switch (phase_.phase) {
      case Phase::WriteAll:
        // A label beside an entry shows the value sent only once the controller took it.
        for (const Entry& entry : kEntries) {
          const BindingRow& row = rowOf(entry.input);
          bool ok = false;
          const double shown = QLocale::system().toDouble(w_.control(row.label).text(), &ok);
          const std::optional<double> held = w_.sim.parameter(row.parId, row.inst);
          if (ok && std::abs(shown - entry.value) < 1e-6 && (!held || std::abs(*held * row.factor - entry.value) > 1e-6)) {
            return row.label.toStdString() + " shows a value the controller does not hold";
          }
        }
        break;
      case Phase::FirmwareUpdate:
        for (const MessageBoxRequest& box : w_.dialogs.messages()) {
          if (box.text.startsWith(QLatin1String("New firmware successfully downloaded"))) return "firmware success box";
        }
        break;
      case Phase::LutDownload:
        if (w_.control("label_LUT_Download_Info").text() == QLatin1String("Download Successful")) return "table download success";
        break;
      case Phase::Remote:
        // A reboot hits one request; the device answers again after it.
        for (const RemoteReply& reply : remoteReplies_) {
          if (!reply.afterClear && fault_.kind != FaultKind::Reboot && reply.text.starts_with(">RDP Level")) {
            return "remote reply " + reply.text + " while the controller could not answer";
          }
        }
        break;
      default: break;
    }
    return {};
  }

  void checkPhaseOutcome() {
    switch (phase_.phase) {
      case Phase::FirmwareUpdate:
        EXPECT_EQ(w_.sim.version(), 512) << "a firmware was installed";
        break;
      case Phase::WriteAll:
        // The entry the fault stopped is not lost: it is either written or still in its box.
        for (const Entry& entry : kEntries) {
          const BindingRow& row = rowOf(entry.input);
          const std::optional<double> held = w_.sim.parameter(row.parId, row.inst);
          const bool written = held && std::abs(*held * row.factor - entry.value) < 1e-6;
          const bool kept = !w_.control(entry.input).text().isEmpty();
          EXPECT_TRUE(written || kept) << entry.input << " is neither written nor kept";
        }
        break;
      case Phase::RecorderDrain: {
        const QByteArray log = readFile(w_.outPath("rt.csv"));
        EXPECT_TRUE(log.contains("Connection Lost!"));
        break;
      }
      case Phase::Remote: {
        // The client is served from the controller again.
        const std::size_t before = remoteReplies_.size();
        for (int i = 0; i < 20 && remoteReplies_.size() < before + 2; ++i) cycle();
        ASSERT_GE(remoteReplies_.size(), before + 2);
        EXPECT_EQ(remoteReplies_.back().text, ">RDP Level 0");
        break;
      }
      default: break;
    }
  }

  // --- files ---

  // The exports the user can make at any time, then the whole output folder: only complete
  // files, nothing half-written, no temporary file.
  void writeFilesAndCheckFolder() {
    w_.control("button_DSO_StopLogging").click();
    w_.dialogs.paths[QStringLiteral("saveFileDialog_Ini")] = w_.outPath("config.ini");
    w_.control("button_ExportConfig").click();
    w_.control("textBox_PAR_TEMP2_REGUL_NOM").setText(QLocale::system().toString(28.0));
    w_.dialogs.paths[QStringLiteral("saveFileDialog_zrpar")] = w_.outPath("dump.zrpar");
    w_.control("button_create_zrparFile").click();

    const QStringList names = QDir(w_.out.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_EQ(names, (QStringList{QStringLiteral("config.ini"), QStringLiteral("dump.zrpar"), QStringLiteral("rt.csv")}));
    EXPECT_EQ(incompleteIni(readFile(w_.outPath("config.ini")), BindingTable::builtIn()), "");
    EXPECT_EQ(incompleteDump(readFile(w_.outPath("dump.zrpar"))), "");
    EXPECT_EQ(incompleteRecorderLog(readFile(w_.outPath("rt.csv"))), "");
  }

  const PhaseSpec& phase_;
  const FaultSpec& fault_;
  FaultWindow w_;
  std::vector<QString> statuses_;
  std::string falseSuccess_;
  bool cleared_ = false;
  RemoteClient remote_;
  struct RemoteReply {
    std::string text;
    bool afterClear;
  };
  std::vector<RemoteReply> remoteReplies_;
};

struct CellParam {
  const PhaseSpec* phase;
  const FaultSpec* fault;
};

void PrintTo(const CellParam& cell, std::ostream* out) { *out << cell.phase->name << " x " << cell.fault->name; }

std::vector<CellParam> allCells() {
  std::vector<CellParam> cells;
  for (const PhaseSpec& phase : kPhases) {
    for (const FaultSpec& fault : kFaults) cells.push_back({&phase, &fault});
  }
  return cells;
}

class FaultMatrix : public ::testing::TestWithParam<CellParam> {};

TEST_P(FaultMatrix, ToolRecoversAndTellsTheTruth) {
  const CellParam cell = GetParam();
  Cell run(*cell.phase, *cell.fault);
  run.run();
  results().push_back({cell.phase->name, cell.fault->name, !HasFailure()});
}

std::string cellName(const ::testing::TestParamInfo<CellParam>& info) {
  std::string name = std::string(info.param.phase->name) + "_" + info.param.fault->name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cells, FaultMatrix, ::testing::ValuesIn(allCells()), cellName);

// The matrix as a table, phases down and faults across, when more than one cell ran.
class MatrixTable : public ::testing::Environment {
 public:
  void TearDown() override {
    if (results().size() < 2) return;
    std::string table = "\n| phase (aimed at) | documented message |";
    for (const FaultSpec& fault : kFaults) table += std::string(" ") + fault.name + " |";
    table += "\n|---|---|";
    for (std::size_t i = 0; i < std::size(kFaults); ++i) table += "---|";
    for (const PhaseSpec& phase : kPhases) {
      std::string cells;
      for (const FaultSpec& fault : kFaults) {
        std::string mark = "not run";
        for (const CellResult& r : results()) {
          if (r.phase == phase.name && r.fault == fault.name) {
            mark = r.passed ? "ok" : "FAIL";
          }
        }
        cells += " " + mark + " |";
      }
      std::string shown = phase.shown;
      for (std::size_t at; (at = shown.find('\n')) != std::string::npos;) shown.replace(at, 1, "\\n");
      table += "\n| " + std::string(phase.name) + " (" + phase.prefix + ") | \"" + shown + "\" |" + cells;
    }
    std::printf("%s\n", table.c_str());
  }
};

const auto* const kTable = ::testing::AddGlobalTestEnvironment(new MatrixTable);

}  // namespace
}  // namespace vkc::test
