#pragma once
// The "Monitor Data Logger" of the maintenance page: every N seconds (N the logging interval)
// a row of all monitored values, copied from the texts the parameter sweep last stored with
// the monitor labels, kept in memory for export as a ";"-separated file. The table keeps the
// newest rows up to its bound (the group's title says how many, and how many days that is).

#include <QObject>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "monitor/history_table.h"
#include "params/sweep_row_handler.h"

namespace vkc {

class Control;
class HistoryCsvExport;
class Dialogs;
class FeatureContext;
class MonitorClock;
class NumberText;
class ParameterSweep;

class MonitorHistory {
 public:
  // The settings key of the bound (a number of rows) where a user may change it.
  static constexpr const char* kMaxRowsKey = "monitorHistory/maxEntries";

  MonitorHistory(FeatureContext& context, const MonitorClock& clock);
  // An export still running is given up: its temporary file goes, an old file stays.
  ~MonitorHistory();
  MonitorHistory(const MonitorHistory&) = delete;
  MonitorHistory& operator=(const MonitorHistory&) = delete;

  const HistoryTable& table() const { return table_; }

  // The logging tick (every 500 ms): counts the seconds of the clock and makes a row every
  // N of them.
  void CSV_SaveMonitorData_Run();
  // Stores one cell of the row being filled, adding its column first when the table lacks it.
  // A text that is not a number in the user's locale is stored as an empty cell.
  void CSV_SaveMonitorValueToMonitorTable(const QString& column, const QString& value);
  // "Set": a whole number from the text box (then emptied) becomes the interval, at least 1;
  // any other text gives 1 and stays in the box.
  void CSV_ChangeLogInterval();
  // "Clear Data": every row goes, the columns stay.
  void CSV_ClearData();
  // "Export Logged Monitor Data to CSV File": after the save dialog the file is written a
  // piece per turn of the event loop, with the progress on the export button; "Clear Data" and
  // the export button wait until it is done.
  void ExportCSV();
  bool exporting() const { return export_ != nullptr; }

  // Rows written per turn of the event loop: a piece takes a few milliseconds, so the window
  // goes on between the pieces and the export still runs near the disk's pace.
  static constexpr std::size_t kExportRowsPerStep = 4096;
  static constexpr int kExportFinishPollMs = 5;
  void setExportRowsPerStep(std::size_t rows) { exportRowsPerStep_ = std::max<std::size_t>(rows, 1); }

 private:
  // The `MonitorLog` sweep: each read-only numeric row adds its tag under its log name.
  class MonitorLogRows : public SweepRowHandler {
   public:
    explicit MonitorLogRows(MonitorHistory& history) : history_(history) {}
    bool numeric(const BoundRow& row) override;

   private:
    MonitorHistory& history_;
  };

  void makeRow(const QDateTime& now);
  void exportStep();
  void endExport(bool written);
  // The group's title with the bound, in rows and in days at the interval in force.
  void showBound();

  const NumberText& numbers_;
  const MonitorClock& clock_;
  Dialogs& dialogs_;
  ParameterSweep& sweep_;
  HistoryTable table_;
  MonitorLogRows rows_{*this};
  Control& groupBox_MonitorLogger_;
  const QString groupTitle_;
  Control& textBox_MonitorLoggingInterval_;
  Control& label_MonitorLoggingInterval_;
  Control& label_Logger_AnzEntries_;
  Control& checkBox_ExportAllValuesToCSV_;
  Control& button_ExportLoggedDataToCSV_;
  Control& button_ClearMonitorData_;
  const QString exportButtonText_;
  std::unique_ptr<HistoryCsvExport> export_;
  std::size_t exportRowsPerStep_ = kExportRowsPerStep;
  QTimer exportSteps_;
  std::int32_t LastSecond_ = -1;
  std::int32_t LogInterval_ = 0;
  QObject connections_;
};

}  // namespace vkc
