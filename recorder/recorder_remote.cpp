#include "recorder/recorder_remote.h"

#include <array>
#include <vector>

#include "feature/remote_commands.h"
#include "params/number_text.h"
#include "params/parameter_access.h"
#include "recorder/recorder_cache.h"
#include "recorder/recorder_log.h"

namespace vkc {
namespace {

constexpr std::uint16_t kRecordModeParameter = 52309;
constexpr std::uint16_t kRecordIdParameter = 52308;

// Takes a sign as well: "-1" passes, and the cast to unsigned in the "DSO" command then sends
// 4294967295.
std::int32_t integerField(const QStringList& fields, int number) {
  const QString& text = remoteField(fields, number);
  bool ok = false;
  const std::int32_t value = text.toInt(&ok);
  if (!ok) throw RemoteCommandFailure(QStringLiteral("field %1 \"%2\" is not a 32-bit integer").arg(number).arg(text));
  return value;
}

// A reply travels as ASCII: a locale with other digits gets them as the invariant's, with its
// own decimal separator where that is ASCII too.
QString valueText(float value, const NumberText& numbers) {
  const QLocale& locale = numbers.locale();
  if (locale.zeroDigit() == QLatin1String("0")) return numbers.generalFloat(value);
  QString text = NumberText::invariant().generalFloat(value);
  const QString point = locale.decimalPoint();
  // For a locale with non-ASCII digits and a comma, "25.5" becomes "25,5"; a separator outside
  // ASCII leaves the point in place.
  if (point.size() == 1 && point[0].unicode() < 0x80) text.replace(QLatin1Char('.'), point);
  return text;
}

}  // namespace

std::optional<QString> DSO_RemoteData(const RecorderCache& cache, const NumberText& numbers) {
  // Receives pointers to cache points, not copies, so the reply is built completely before
  // anything else can change the cache.
  std::vector<const sDSO_CachePoint*> points(kRemoteDsoMaxPoints);
  const int count = cache.DSO_GetNewestData(points, kRemoteDsoMaxPoints);
  if (count <= 0) return std::nullopt;
  // The values are grouped by channel, not by point: two points with 25.5 and 25.6 on the first
  // channel start the data with "25.5;25.6|" where the decimal separator is a point.
  QString reply = kOkIfNoComError + QLatin1Char('|');
  for (int channel = 0; channel < kDsoChannels; ++channel) {
    for (int i = 0; i < count; ++i) {
      if (i > 0) reply += QLatin1Char(';');
      reply += valueText(points[static_cast<std::size_t>(i)]->Value[static_cast<std::size_t>(channel)], numbers);
    }
    reply += QLatin1Char('|');
  }
  return reply;
}

namespace {

// "Start" with the path of the log file, or "Stop".
QString recorderLog(RecorderLog& log, const QStringList& fields) {
  const QString& sub = remoteField(fields, 1);
  if (sub == QLatin1String("Start")) {
    // An old log is emptied, never read: it may be of any size.
    const QString path = remoteFileTarget(fields, 2, kAnyFileSize);
    // The page's "Start Logging" cannot be pressed while a log runs either.
    if (log.logging()) throw RemoteCommandFailure(QStringLiteral("the real time log is already running"));
    if (const std::optional<QString> error = log.startLogging(path)) {
      throw RemoteCommandFailure(QStringLiteral("File is not writable. ") + *error);
    }
    return QStringLiteral("OK");
  }
  if (sub == QLatin1String("Stop")) {
    if (!log.logging()) throw RemoteCommandFailure(QStringLiteral("the real time log is not running"));
    log.DSO_CsvStopLogging();
    return QStringLiteral("OK");
  }
  throw RemoteCommandFailure(QStringLiteral("unknown sub command \"%1\"").arg(sub));
}

}  // namespace

void addRecorderCommands(RemoteCommands& commands, const RecorderCache& cache, ParameterAccess& access,
                         RecorderLog& log) {
  commands.add(QStringLiteral("Recorder Log"), RemoteNeed::cycle(), [&log](const QStringList& fields) { return recorderLog(log, fields); });
  commands.add(QStringLiteral("DSO"), RemoteNeed::cycleExceptReading({QStringLiteral("GET ALL DATA")}), [&cache, &access, &commands](const QStringList& fields) -> std::optional<QString> {
    const QString& sub = remoteField(fields, 1);
    if (sub == QLatin1String("GET ALL DATA")) return DSO_RemoteData(cache, commands.replyNumbers());
    std::uint16_t parameter = 0;
    if (sub == QLatin1String("SET RECORD MODE")) {
      parameter = kRecordModeParameter;
    } else if (sub == QLatin1String("SET RECORD ID")) {
      parameter = kRecordIdParameter;
    } else {
      return QStringLiteral("Error Field 1 Parameter not supported");
    }
    // A failed request drops the connection, and the placeholder then says so.
    access.ZR_ValueSet(parameter, 1, static_cast<std::uint32_t>(integerField(fields, 2)));
    return kOkIfNoComError;
  });
}

}  // namespace vkc
