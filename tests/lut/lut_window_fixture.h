#pragma once
// The real Form1 with every feature attached, connected to the in-process simulated
// controller, with dialogs that answer the file dialog and a folder for table files.

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <optional>
#include <ostream>
#include <vector>

#include "app/form1.h"
#include "controls/scripted_dialogs.h"
#include "sim/controller.h"
#include "tests/support/scripted_link.h"
#include "tests/support/sim_frame_link.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vkc::test {

// Answers every file dialog with `path` (nothing: cancelled) and keeps the requests.
struct FileAnsweringDialogs : ScriptedDialogs {
  std::optional<QString> chooseFile(const FileDialogRequest& request) override {
    fileRequests.push_back(request);
    return path;
  }
  std::optional<QString> path;
  std::vector<FileDialogRequest> fileRequests;
};

struct LutWindow {
  LutWindow() {
    // The link stands already: the cycle's connection step has nothing to do.
    form.cycleSlots().replace(CycleSlot::ETH_ComManagement, {});
    form.cycleSlots().replace(CycleSlot::FTDI_ComManagement, {});
    form.requests().setEthernetLink(&simLink);
  }

  // The full service connection over the simulated "Ethernet" link, as after "Connected".
  void connect() {
    LinkState& link = form.link();
    link.ConETH = true;
    link.FTDI_Connected = true;
    link.gbServiceComOK = true;
    link.gbBootloaderComOK = true;
    link.ServiceSWAddress = sim.address();
    form.requests().CommSetTimeout(STimeout_Normal);
    form.connection().initialise_service();
  }

  // Writes a table file and loads it with "Load CSV File".
  void load(const QByteArray& text, const char* name = "table.csv") {
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(text);
    file.close();
    dialogs.path = path;
    control("button_LUT_LoadCSVFile").click();
  }

  // A table of `records` records: WAIT lines and the EOF line.
  static QByteArray tableOf(int records) {
    QByteArray text = "Instruction;Field 1;Field 2\n";
    for (int i = 1; i < records; ++i) text += "WAIT;TIME;" + QByteArray::number(i) + "\n";
    return text + "EOF;;\n";
  }

  void cycle() { form.CommunicationManagement(); }
  // Cycles until the download has ended (or `maxCycles` ran); the number of cycles.
  int downloadToEnd(int maxCycles = 1000) {
    int cycles = 0;
    do {
      cycle();
    } while (++cycles < maxCycles && (form.flags().gbButton_LUT_Download || downloading()));
    return cycles;
  }
  bool downloading() {
    const QString text = info();
    return text == QLatin1String("Start Erasing...") || text == QLatin1String("Downloading...") ||
           text == QLatin1String("Analyzing Data...") || text == QLatin1String("Device is Busy. Waiting...");
  }

  Control& control(const char* name) { return form.controls()[QLatin1String(name)]; }
  Control& control(const QString& name) { return form.controls()[name]; }
  QString info() { return control("label_LUT_Download_Info").text(); }
  int progress() { return control("progressBar_LUT_Download").value(); }

  QTemporaryDir dir;
  QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  FileAnsweringDialogs dialogs;
  vkc::testing::CountingSleeper sleeper;
  Form1 form{dialogs, sleeper, settings};
  sim::Controller sim{sim::ControllerOptions{1, true}};
  SimFrameLink simLink{sim};
};

}  // namespace vkc::test
