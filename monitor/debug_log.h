#pragma once
// The debug log of the "Log System" group (debug page): while started, every communication
// cycle with a service connection writes one line with a millisecond time stamp and the raw
// converter values of both object sensors into a text file next to the program. Files are
// opened for appending: a second start within the same second adds a new header to the same
// file. A log that cannot be named or opened stays closed and says why in the debug output.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace vkc {

class Control;
class DebugOutput;
class FeatureContext;
class MonitorClock;

// The log's file name: the program's path (without a trailing ".exe"), "_", the UTC date and
// time as fourteen digits and ".txt". Nothing when the name is longer than the log's name
// buffer holds (`log_File_Name`: 1000 bytes with the terminating zero).
std::optional<QString> debugLogFileName(const QString& programPath, const QDateTime& utc);

// One data line: milliseconds since midnight UTC, then the two sensor texts (each cut to 49
// characters), separated by one blank, ended by CR LF.
QByteArray debugLogLine(const QDateTime& utc, const QString& adc1, const QString& adc2);

class DebugLog {
 public:
  static constexpr int kMaxPathBytes = 999;
  static constexpr int kMaxFieldChars = 49;

  DebugLog(FeatureContext& context, const MonitorClock& clock);

  // The program's own file, whose path names the log (tests point it elsewhere).
  void setProgramPath(const QString& path) { programPath_ = path; }
  bool isOpen() const { return LogFp_.isOpen(); }

  // "Start Logging": names a new log, closes the open one and opens the new one for appending
  // with a header line.
  void open_new_file();
  // "Stop Logging".
  void Stop_Log_file();
  // The cycle's step: one data line while a log is open.
  void Debug_WriteMonitorDataToFile();

 private:
  void fail(const QString& why);

  DebugOutput& debug_;
  const MonitorClock& clock_;
  QString programPath_;
  QFile LogFp_;
  Control& label_log_file_;
  Control& label_MoniTempObj1_ADC_;
  Control& label_MoniTempObj2_ADC_;
  QObject connections_;
};

}  // namespace vkc
