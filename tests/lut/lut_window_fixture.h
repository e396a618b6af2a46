#pragma once
// The real Form1 with every feature attached, connected to the in-process simulated
// controller, with dialogs that answer the file dialog, and the table-file steps of the tests.

#include <QFile>

#include <ostream>

#include "tests/support/form1_harness.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vkc::test {

struct LutWindow : BasicForm1Harness<FileAnsweringDialogs> {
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

  using BasicForm1Harness::control;
  Control& control(const QString& name) { return form.controls()[name]; }
  QString info() { return control("label_LUT_Download_Info").text(); }
  int progress() { return control("progressBar_LUT_Download").value(); }

};

}  // namespace vkc::test
