/*
 * Writes a text log of two label texts, driven by two buttons and a step of the communication
 * cycle. The start button derives a file name from the program's path and the clock, opens that
 * file and writes a header. Each cycle step then adds one line, and does nothing while no file is
 * open. The open state of LogFp_ alone decides whether logging runs. A failure to name, open or
 * write ends in fail(), so a later step cannot go on with a broken file.
 */
#include "monitor/debug_log.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <unistd.h>

#include "controls/control.h"
#include "controls/debug_output.h"
#include "feature/file_target.h"
#include "feature/feature_context.h"
#include "monitor/monitor_clock.h"

namespace vkc {
namespace {

const QString kNoLog = QStringLiteral("N/A");

QString ownProgramPath() {
  if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

}  // namespace

std::optional<QString> debugLogFileName(const QString& programPath, const QDateTime& utc) {
  QString base = programPath;
  // Only an extension: an ".exe" inside a folder's name is part of the path.
  if (base.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) base.chop(4);
  // Both values go in with one arg call, so a "%2" inside the path is not taken for a placeholder.
  const QString name =
      QStringLiteral("%1_%2.txt").arg(base, utc.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")));
  // The limit counts encoded bytes, not characters. The stamp and ending add 19, so a base of 980
  // bytes just fits: 980 + 19 = 999.
  if (QFile::encodeName(name).size() > DebugLog::kMaxPathBytes) return std::nullopt;
  return name;
}

QByteArray debugLogLine(const QDateTime& utc, const QString& adc1, const QString& adc2) {
  const QTime time = utc.toUTC().time();
  // Starts again from 0 at midnight UTC; 00:01:02.003 gives 62003.
  const auto milliseconds = static_cast<std::uint32_t>(time.msecsSinceStartOfDay());
  QByteArray line = QByteArray::number(milliseconds);
  for (const QString* text : {&adc1, &adc2}) {
    line += ' ';
    line += text->left(DebugLog::kMaxFieldChars).toLatin1();
  }
  line += "\r\n";
  return line;
}

DebugLog::DebugLog(FeatureContext& context, const MonitorClock& clock)
    : debug_(context.debug),
      clock_(clock),
      programPath_(ownProgramPath()),
      label_log_file_(context.control("label_log_file")),
      label_MoniTempObj1_ADC_(context.control("label_MoniTempObj1_ADC")),
      label_MoniTempObj2_ADC_(context.control("label_MoniTempObj2_ADC")) {
  // connections_ is the last member and so destroyed first, which ends both button connections
  // before the file and label references go.
  QObject::connect(&context.control("button_StartLogFile"), &Control::clicked, &connections_,
                   [this] { open_new_file(); });
  QObject::connect(&context.control("button_StopLogFile"), &Control::clicked, &connections_,
                   [this] { Stop_Log_file(); });
  context.cycle.add(CycleSlot::Debug_WriteMonitorDataToFile, [this] { Debug_WriteMonitorDataToFile(); });
}

void DebugLog::open_new_file() {
  // Closed before the new name is checked, so a failed start also ends the previous log.
  if (LogFp_.isOpen()) LogFp_.close();
  const std::optional<QString> name = debugLogFileName(programPath_, clock_.now());
  if (!name) {
    fail(QStringLiteral("Debug log not started: its path would be longer than %1 bytes (program at %2)")
             .arg(kMaxPathBytes)
             .arg(programPath_));
    return;
  }
  // Set before opening because later write errors take the file's name from this label; fail()
  // resets it.
  label_log_file_.setText(*name);
  QString refused;
  const int fd = openRegularFileForWriting(*name, WriteOpen::Append, &refused);
  if (fd < 0 || !LogFp_.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
    if (fd >= 0) ::close(fd);
    fail(QStringLiteral("Debug log not started: %1 cannot be opened (%2)").arg(*name, fd < 0 ? refused : LogFp_.errorString()));
    return;
  }
  if (LogFp_.write("TimeStamp ADC1 ADC2\r\n") < 0 || !LogFp_.flush()) {
    fail(QStringLiteral("Debug log stopped: %1 cannot be written (%2)").arg(*name, LogFp_.errorString()));
  }
}

void DebugLog::Stop_Log_file() {
  if (LogFp_.isOpen()) LogFp_.close();
}

void DebugLog::Debug_WriteMonitorDataToFile() {
  if (!LogFp_.isOpen()) return;
  const QByteArray line = debugLogLine(clock_.now(), label_MoniTempObj1_ADC_.text(), label_MoniTempObj2_ADC_.text());
  // Each line goes to the file at once: the log is never closed when the program ends.
  if (LogFp_.write(line) != line.size() || !LogFp_.flush()) {
    // (A file opened on its descriptor has no name of its own: the label holds it.)
    fail(QStringLiteral("Debug log stopped: %1 cannot be written (%2)").arg(label_log_file_.text(), LogFp_.errorString()));
  }
}

// Callers build the message beforehand, while the label and LogFp_ still hold the name and error
// that this clears.
void DebugLog::fail(const QString& why) {
  if (LogFp_.isOpen()) LogFp_.close();
  label_log_file_.setText(kNoLog);
  debug_.DebugMsg(why);
}

}  // namespace vkc
