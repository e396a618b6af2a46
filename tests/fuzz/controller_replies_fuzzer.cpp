// libFuzzer harness: a hostile controller (hostile_controller.h) answers every frame the tool
// sends, with replies taken from the input. It plays against
//   the real connection manager over the USB link (device scan, identification, version check,
//   speed change), through a driver layer that hands the frames to the controller;
//   the real window model (one for the whole run; what an input started is stopped before the
//   next) with every feature attached: the steps after a connection (unique ID, limits, every parameter), then rounds of one communication cycle,
//   each after an optional remote request line that starts the features that ask the controller
//   (parameter access, recorder, firmware update, lookup-table and tuning status).
// Checked beyond the sanitizers: every frame the tool sends is well formed whatever it was
// answered before, and every remote reply is one clean line.

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <span>

#include "link/connection_manager.h"
#include "link/ethernet_link.h"
#include "link/ftdi_api.h"
#include "link/link_state.h"
#include "link/request_layer.h"
#include "link/usb_link.h"
#include "remote/connection_commands.h"
#include "remote/remote_reply.h"
#include "tests/fuzz/hostile_controller.h"
#include "tests/support/form1_harness.h"

namespace {

using vkc::fuzz::HostileController;
using vkc::fuzz::InputCursor;

// The window model's link to the controller ("Ethernet": one receive per request, no pauses).
class HostileFrameLink : public vkc::FrameLink {
 public:
  void sendFrame(const vkc::RequestFrame& frame) override {
    pending_ += controller->answer(frame.bytes.data(), frame.length);
  }
  void receiveFrame(vkc::FrameReceiver& receiver) override {
    std::size_t used = 0;
    while (used < pending_.size()) {
      if (receiver.decode_data_frame(static_cast<std::uint8_t>(pending_[used++])) == 1) break;
    }
    pending_.erase(0, used);
  }
  bool waitForBytes(std::chrono::microseconds) override { return !pending_.empty(); }
  void close() override { pending_.clear(); }

  HostileController* controller = nullptr;

 private:
  std::string pending_;
};

// Driver calls with up to three converters, the controller behind each; the input chooses how
// many the scan finds and whether one is busy.
class HostileFtdi : public vkc::FtdiApi {
 public:
  HostileFtdi(HostileController& controller, std::uint8_t choice) : controller_(controller), choice_(choice) {}

  vkc::FT_STATUS FT_CreateDeviceInfoList(std::uint32_t* numDevs) override {
    *numDevs = choice_ % 4;
    return (choice_ & 0x40) != 0 ? vkc::FT_IO_ERROR : vkc::FT_OK;
  }
  vkc::FT_STATUS FT_GetDeviceInfoList(std::span<vkc::FT_DEVICE_LIST_INFO_NODE> list, std::uint32_t* numDevs) override {
    const std::size_t count = std::min<std::size_t>(choice_ % 4, list.size());
    for (std::size_t i = 0; i < count; ++i) {
      list[i] = {};
      list[i].ID = 0x04036001;
      std::strcpy(list[i].Description, "USB Serial");
    }
    *numDevs = static_cast<std::uint32_t>(count);
    return vkc::FT_OK;
  }
  vkc::FT_STATUS FT_Open(int deviceNumber, vkc::FT_HANDLE* handle) override {
    if ((choice_ & 0x20) != 0 && deviceNumber == 0) return vkc::FT_DEVICE_NOT_OPENED;
    *handle = static_cast<vkc::FT_HANDLE>(deviceNumber + 1);
    return vkc::FT_OK;
  }
  vkc::FT_STATUS FT_Close(vkc::FT_HANDLE) override { return vkc::FT_OK; }
  vkc::FT_STATUS FT_ResetPort(vkc::FT_HANDLE) override { return vkc::FT_OK; }
  vkc::FT_STATUS FT_SetBaudRate(vkc::FT_HANDLE, std::uint32_t) override { return vkc::FT_OK; }
  vkc::FT_STATUS FT_SetDataCharacteristics(vkc::FT_HANDLE, std::uint8_t, std::uint8_t, std::uint8_t) override {
    return vkc::FT_OK;
  }
  vkc::FT_STATUS FT_SetFlowControl(vkc::FT_HANDLE, std::uint16_t, std::uint8_t, std::uint8_t) override {
    return vkc::FT_OK;
  }
  vkc::FT_STATUS FT_SetTimeouts(vkc::FT_HANDLE, std::uint32_t, std::uint32_t) override { return vkc::FT_OK; }
  vkc::FT_STATUS FT_Purge(vkc::FT_HANDLE, std::uint32_t) override {
    rx_.clear();
    return vkc::FT_OK;
  }
  vkc::FT_STATUS FT_SetResetPipeRetryCount(vkc::FT_HANDLE, std::uint32_t) override { return vkc::FT_OK; }
  vkc::FT_STATUS FT_SetDeadmanTimeout(vkc::FT_HANDLE, std::uint32_t) override { return vkc::FT_OK; }
  vkc::FT_STATUS FT_SetLatencyTimer(vkc::FT_HANDLE, std::uint8_t) override { return vkc::FT_OK; }
  vkc::FT_STATUS FT_Write(vkc::FT_HANDLE, const void* buffer, std::uint32_t bytesToWrite,
                          std::uint32_t* bytesWritten) override {
    const std::string answer = controller_.answer(static_cast<const char*>(buffer), bytesToWrite);
    rx_.insert(rx_.end(), answer.begin(), answer.end());
    *bytesWritten = bytesToWrite;
    return vkc::FT_OK;
  }
  vkc::FT_STATUS FT_GetQueueStatus(vkc::FT_HANDLE, std::uint32_t* rxBytes) override {
    *rxBytes = static_cast<std::uint32_t>(rx_.size());
    return vkc::FT_OK;
  }
  vkc::FT_STATUS FT_Read(vkc::FT_HANDLE, void* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesReturned) override {
    const std::size_t count = std::min<std::size_t>(bytesToRead, rx_.size());
    std::copy_n(rx_.begin(), count, static_cast<char*>(buffer));
    rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(count));
    *bytesReturned = static_cast<std::uint32_t>(count);
    return vkc::FT_OK;
  }
  bool waitForReceivedBytes(vkc::FT_HANDLE, std::chrono::microseconds) override { return !rx_.empty(); }

 private:
  HostileController& controller_;
  std::uint8_t choice_;
  std::deque<char> rx_;
};

// A fresh connection manager on the USB link for each input: a few of its steps, as cycles make
// them, from the scan to the full connection if the answers allow it.
void connectOverUsb(HostileController& controller, InputCursor& input) {
  const std::uint8_t choice = input.byte();
  vkc::LinkState state;
  state.SeSoTCP_NoUSBDelay = true;
  vkc::testing::CountingSleeper sleeper;
  vkc::RequestLayer requests(state, sleeper);
  HostileFtdi driver(controller, choice);
  vkc::UsbLink usb(driver);
  vkc::EthernetLink ethernet(state, sleeper);
  vkc::ConnectionManager manager(state, requests, usb, ethernet, sleeper);
  requests.setUsbLink(&usb);
  manager.setQueryDummyBranchId((choice & 0x10) != 0);
  for (int step = 0, steps = 3 + (choice >> 7) * 4; step < steps && !input.empty(); ++step) manager.FTDI_ComManagement();
}

// The files the remote lines name: a small firmware file and a lookup table.
constexpr char kFirmware[] =
    ":020000040800F2\n:10000000000002200D0200081502000817020008A5\n"
    ":10001000190200081B0200081D02000800000000A8\n:0400000508000131B9\n:00000001FF\n";
constexpr char kTable[] = "Instruction;Field 1;Field 2\nSTATUS;ENABLE;\nLIN_RAMP_TIME;30000;40.0\nWAIT;TIME;20000\nEOF;;\n";

struct Session {
  Session() {
    harness.form.requests().setEthernetLink(&link);
    writeFile(QStringLiteral("fw.hex"), kFirmware);
    writeFile(QStringLiteral("t.csv"), kTable);
  }
  void writeFile(const QString& name, const char* text) {
    QFile file(harness.dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != static_cast<qint64>(std::strlen(text))) __builtin_trap();
  }
  QString path(const char* name) const { return harness.dir.filePath(QLatin1String(name)); }

  vkc::test::Form1Harness harness;
  HostileFrameLink link;
};

Session* session = nullptr;

// A remote request line that makes features ask the controller, chosen and filled in by the input.
QString remoteLine(InputCursor& input) {
  const std::uint8_t choice = input.byte();
  const QString channel = QString::number(1 + (choice >> 7));
  switch (choice % 16) {
    case 0: {
      const unsigned id = input.byte() | (unsigned{input.byte()} << 8);
      return QStringLiteral("Read ZrComParameter|%1|%2").arg(id).arg(input.byte());
    }
    case 1: return QStringLiteral("JTAG RDP|Get RDP Level");
    case 2: return QStringLiteral("DSO|SET RECORD MODE|%1<DSO|GET ALL DATA").arg(input.byte() % 4);
    case 3: return QStringLiteral("DSO|SET RECORD ID|%1").arg(input.byte());
    case 4: return QStringLiteral("Bootloader|Start|") + session->path("fw.hex");
    case 5: return QStringLiteral("Bootloader|Get Status<Bootloader|Cancel");
    case 6: return QStringLiteral("Lookup Table|Load|%1<Lookup Table|Download|%2").arg(session->path("t.csv"), channel);
    case 7: return QStringLiteral("Lookup Table|Get Status|%1<Lookup Table|Cancel|%1").arg(channel);
    case 8: return QStringLiteral("Auto Tuning|Start|%1").arg(channel);
    case 9: return QStringLiteral("Auto Tuning|Get Status|%1<Auto Tuning|Get Results|%1").arg(channel);
    case 10: return QStringLiteral("Auto Tuning|Cancel|%1").arg(channel);
    case 11: return QStringLiteral("Read Config<Is Connected");
    case 12: return QStringLiteral("Write Config<IsFlashReady");
    case 13: return QStringLiteral("Reset TEC");
    default: return QStringLiteral("Is Connected");
  }
}

void checkReply(const QByteArray& line) {
  if (line.size() < 3 || !line.startsWith('>') || !line.endsWith("\r\n")) __builtin_trap();
  const QByteArray body = line.chopped(2);
  if (body.contains('\r') || body.contains('\n')) __builtin_trap();
  for (char c : line) {
    if (static_cast<unsigned char>(c) >= 0x80) __builtin_trap();
  }
}

// What an input started (an update, a table download, a tuning run) is stopped and its raised
// flags lowered, against a silent controller; then the connection stands again, as after
// "Connected" (the steps that follow a connection run only when the input asks for them: they
// are many requests).
void resetFixture() {
  static const QString stopEverything = QStringLiteral(
      "Bootloader|Cancel<Lookup Table|Cancel|1<Lookup Table|Cancel|2<Auto Tuning|Cancel|1<Auto Tuning|Cancel|2");
  InputCursor nothing(nullptr, 0);
  HostileController silent(nothing);
  session->link.controller = &silent;
  vkc::RemoteReply ignored;
  vkc::ProcessMessage(stopEverything, session->harness.form.remoteCommands(), ignored);
  if (!(session->harness.form.flags() == vkc::RequestFlags{})) session->harness.form.CommunicationManagement();
  session->harness.form.flags() = vkc::RequestFlags{};
  session->link.controller = nullptr;

  vkc::LinkState& state = session->harness.form.link();
  state.ConETH = true;
  state.FTDI_Connected = true;
  state.gbServiceComOK = true;
  state.gbBootloaderComOK = true;
  state.gbWrongVersionConnected = false;
  state.SeSoTCP_ResetIsPending = false;
  state.ServiceSWAddress = session->harness.sim.address();
  session->harness.form.requests().CommSetTimeout(vkc::STimeout_Normal);
  session->harness.form.requests().clearReception();
  session->link.close();
}

constexpr int kRounds = 4;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(*argc, *argv);
  session = new Session();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return -1;
  InputCursor input(data, size);
  HostileController controller(input);
  const std::uint8_t plan = input.byte();
  if ((plan & 1) != 0) {
    connectOverUsb(controller, input);
    return 0;
  }
  resetFixture();
  session->link.controller = &controller;
  if ((plan & 2) != 0) session->harness.form.connection().initialise_service();
  for (int round = 0; round < kRounds && !input.empty(); ++round) {
    if ((input.byte() & 1) != 0) {
      vkc::RemoteReply reply;
      vkc::ProcessMessage(remoteLine(input), session->harness.form.remoteCommands(), reply);
      session->harness.form.CommunicationManagement();
      checkReply(reply.finish(vkc::connectionWord(session->harness.form.link())));
    } else {
      session->harness.form.CommunicationManagement();
    }
  }
  session->link.controller = nullptr;
  return 0;
}
