/*
 * Logs monitored values into an in-memory table at a chosen interval and exports that table to a
 * file in small pieces. A timer tick counts changes of the clock's second and, when the interval
 * is reached, opens a row, walks the sweep's numeric rows through the MonitorLog handler to fill
 * its cells, and appends it. The export runs on a second timer, first writing rows and then
 * polling for completion. While it runs the table must not be cleared, so export_ doubles as the
 * busy flag.
 */
#include "monitor/monitor_history.h"

#include <QSettings>

#include <cmath>

#include "controls/control.h"
#include "controls/dialogs.h"
#include "feature/feature_context.h"
#include "monitor/history_csv.h"
#include "monitor/monitor_clock.h"
#include "params/number_text.h"
#include "params/parameter_engine.h"
#include "controls/file_dialogs.h"

namespace vkc {
namespace {

const QString kTimeColumn = QStringLiteral("Time");

// The bound a user set in the settings file, else the default.
std::size_t maxRowsSetting(QSettings& settings) {
  // A missing or non-numeric setting leaves ok false. The sign is tested before the cast, because
  // a negative number would turn into a huge unsigned bound.
  bool ok = false;
  const qlonglong rows = settings.value(QLatin1String(MonitorHistory::kMaxRowsKey)).toLongLong(&ok);
  return ok && rows > 0 ? static_cast<std::size_t>(rows) : HistoryTable::kDefaultMaxRows;
}

}  // namespace

// The group title and the export button's text are saved during initialisation, before showBound
// and the export overwrite them. The row bound is read from the settings once, here.
MonitorHistory::MonitorHistory(FeatureContext& context, const MonitorClock& clock)
    : numbers_(context.params.numbers()),
      clock_(clock),
      dialogs_(context.dialogs),
      sweep_(context.params.sweep()),
      table_(maxRowsSetting(context.settings)),
      groupBox_MonitorLogger_(context.control("groupBox_MonitorLogger")),
      groupTitle_(groupBox_MonitorLogger_.text()),
      textBox_MonitorLoggingInterval_(context.control("textBox_MonitorLoggingInterval")),
      label_MonitorLoggingInterval_(context.control("label_MonitorLoggingInterval")),
      label_Logger_AnzEntries_(context.control("label_Logger_AnzEntries")),
      checkBox_ExportAllValuesToCSV_(context.control("checkBox_ExportAllValuesToCSV")),
      button_ExportLoggedDataToCSV_(context.control("button_ExportLoggedDataToCSV")),
      button_ClearMonitorData_(context.control("button_ClearMonitorData")),
      exportButtonText_(button_ExportLoggedDataToCSV_.text()) {
  showBound();
  exportSteps_.setInterval(0);
  QObject::connect(&exportSteps_, &QTimer::timeout, &connections_, [this] { exportStep(); });

  sweep_.setHandler(ParConfigMode::MonitorLog, &rows_);
  const auto onClick = [this, &context](const char* button, void (MonitorHistory::*handler)()) {
    QObject::connect(&context.control(button), &Control::clicked, &connections_, [this, handler] { (this->*handler)(); });
  };
  onClick("button_SetMonitorlogIntervall", &MonitorHistory::CSV_ChangeLogInterval);
  onClick("button_ClearMonitorData", &MonitorHistory::CSV_ClearData);
  onClick("button_ExportLoggedDataToCSV", &MonitorHistory::ExportCSV);
  context.timers.bind(context.control("timer_SaveMoniData"), [this] { CSV_SaveMonitorData_Run(); });
}

MonitorHistory::~MonitorHistory() {
  // The sweep holds a pointer to rows_, a member of this object, so it is withdrawn before the
  // members are destroyed. The export is released while the table it reads still exists.
  sweep_.setHandler(ParConfigMode::MonitorLog, nullptr);
  exportSteps_.stop();
  export_.reset();
}

bool MonitorHistory::MonitorLogRows::numeric(const BoundRow& row) {
  // Rows with an input control are skipped. The value comes from the label's tag, not from its
  // displayed text.
  if (row.input == nullptr) history_.CSV_SaveMonitorValueToMonitorTable(row.row->monitorLogName(), row.label->tag());
  return false;
}

void MonitorHistory::CSV_SaveMonitorData_Run() {
  const QDateTime now = clock_.now().toLocalTime();
  // -1 occurs only before the first tick, so the time column is created ahead of the value
  // columns.
  if (LastSecond_ == -1) table_.addColumn(kTimeColumn);
  const std::int32_t second = now.time().second();
  // Two ticks usually fall in one second, and only the first of them counts.
  if (second == LastSecond_) return;
  LastSecond_ = second;
  ++LogInterval_;
  const std::int32_t interval = numbers_.toInt32(label_MonitorLoggingInterval_.text()).value_or(0);
  // With an interval of 3 the counter goes 1, 2, 3 and the third change of second makes a row. An
  // unreadable label gives 0, which makes a row at every change.
  if (LogInterval_ < interval) return;
  LogInterval_ = 0;
  makeRow(now);
}

void MonitorHistory::makeRow(const QDateTime& now) {
  // The row is opened before any cell is set and joins the table only with appendRow, so the count
  // shown afterwards includes it.
  table_.newRow();
  table_.setCell(table_.addColumn(kTimeColumn), ReturnActualTime(now));
  // The rows are walked here rather than with a whole sweep: the sweep's closing steps may send
  // pending requests to the controller, and this timer never talks to the controller.
  for (const BoundRow& row : sweep_.rows()) {
    if (row.row->kind == RowKind::Numeric) sweep_.PAR_TextB(ParConfigMode::MonitorLog, row);
  }
  table_.appendRow();
  label_Logger_AnzEntries_.setText(numbers_.integer(static_cast<std::int64_t>(table_.rowCount())));
}

void MonitorHistory::CSV_SaveMonitorValueToMonitorTable(const QString& column, const QString& value) {
  const int index = table_.addColumn(column);
  // The number is parsed only as a test; the stored cell keeps the original text and its
  // formatting.
  table_.setCell(index, numbers_.toDouble(value) ? value : QString());
}

void MonitorHistory::CSV_ChangeLogInterval() {
  std::int32_t interval = 1;
  if (const std::optional<std::int32_t> typed = numbers_.toInt32(textBox_MonitorLoggingInterval_.text())) {
    interval = *typed;
    textBox_MonitorLoggingInterval_.setText(QString());
  }
  // The running count is not reset: if 8 seconds have passed and the interval is set to 5, the
  // next change of second makes a row.
  label_MonitorLoggingInterval_.setText(numbers_.integer(std::max(interval, 1)));
  showBound();
}

void MonitorHistory::showBound() {
  // A number of rows says little by itself: how far back the table reaches depends on the
  // interval in force.
  const std::int32_t interval = std::max(numbers_.toInt32(label_MonitorLoggingInterval_.text()).value_or(1), 1);
  // 86400 rows at 1 s reach back 1 day, at 10 s 10 days. The result is rounded to a tenth, and
  // anything below 0.1 gets its own text because 0.04 would otherwise show as 0.
  const double days = static_cast<double>(table_.maxRows()) * interval / (24.0 * 60.0 * 60.0);
  const QString reach = days < 0.1 ? QStringLiteral("< 0.1") : numbers_.general(std::round(days * 10.0) / 10.0);
  groupBox_MonitorLogger_.setText(QStringLiteral("%1 (keeps the newest %2 entries, %3 days at %4 s)")
                                      .arg(groupTitle_, numbers_.integer(static_cast<std::int64_t>(table_.maxRows())),
                                           reach, numbers_.integer(interval)));
}

// The rows being exported are the ones the export reads: they stay until it is done.
void MonitorHistory::CSV_ClearData() {
  if (!exporting()) table_.clear();
}

void MonitorHistory::ExportCSV() {
  if (exporting()) return;  // one export at a time; its button is disabled meanwhile
  std::optional<FileDialogRequest> request = fileDialogRequest(QStringLiteral("saveFileDialog_CSV"));
  if (!request) return;
  request->fileName = QStringLiteral("Monitor History");
  const std::optional<QString> path = dialogs_.chooseFile(*request);
  if (!path) return;
  export_ = std::make_unique<HistoryCsvExport>(table_, *path, checkBox_ExportAllValuesToCSV_.checked());
  // A failure at this point ends the export before its step timer has started.
  if (export_->failed()) {
    endExport(false);
    return;
  }
  button_ExportLoggedDataToCSV_.setEnabled(false);
  button_ClearMonitorData_.setEnabled(false);
  button_ExportLoggedDataToCSV_.setText(QStringLiteral("Exporting... 0 %"));
  // With an interval of 0 the timer fires on each turn of the event loop, so input and painting
  // get their turn between pieces.
  exportSteps_.start();
}

void MonitorHistory::exportStep() {
  if (!export_) return;
  // The timer's interval tells the two phases apart: 0 while rows are being written, 5 ms while
  // waiting for the finish. Changing it after the last piece also ensures that startFinish is
  // called only once per export. That same step goes on to ask for the result straight away.
  if (exportSteps_.interval() == 0) {
    if (!export_->writeRows(exportRowsPerStep_)) {
      button_ExportLoggedDataToCSV_.setText(QStringLiteral("Exporting... %1 %").arg(export_->percentDone()));
      return;
    }
    button_ExportLoggedDataToCSV_.setText(QStringLiteral("Exporting... 100 %"));
    export_->startFinish();
    // Waiting for the disk: looked at now and then rather than on every turn of the loop.
    exportSteps_.setInterval(kExportFinishPollMs);
  }
  if (const std::optional<bool> written = export_->finished()) endExport(*written);
}

void MonitorHistory::endExport(bool written) {
  exportSteps_.stop();
  // Without this the next export would begin in the waiting phase and write no rows.
  exportSteps_.setInterval(0);
  export_.reset();  // the table may drop its oldest rows again
  button_ExportLoggedDataToCSV_.setText(exportButtonText_);
  button_ExportLoggedDataToCSV_.setEnabled(true);
  button_ClearMonitorData_.setEnabled(true);
  if (!written) {
    // The message comes last, when the buttons are usable again and exporting() is already false.
    dialogs_.showMessage({QStringLiteral("Target File is not writable!"), QStringLiteral("Data Export"),
                          MessageButtons::OK, MessageIcon::Error, {}});
  }
}

}  // namespace vkc
