#include "lut/lut_channel.h"

#include <optional>

#include "controls/control.h"
#include "lut/lut_error_msg.h"
#include "lut/lut_values.h"

namespace vkc {
namespace {

constexpr std::int32_t kStatusExecuting = 4;

}  // namespace

QString LUT_StatusText(std::int32_t status, std::int32_t index) {
  switch (status) {
    case 0: return QStringLiteral("Not Initialized");
    case 1: return QStringLiteral("Table Data not valid");
    case 2: return QStringLiteral("Analyzing Data Table");
    case 3: return QStringLiteral("Ready (Data Table OK)");
    // The executed record's line in the CSV file: records count from 0 and the title is line 1.
    case kStatusExecuting: return QStringLiteral("Executing Line %1").arg(static_cast<qint64>(index) + 2);
    case 5: return QStringLiteral("Max Nr of Sub Tables exceeded");
    case 6: return QStringLiteral("Sub Table ID not found!");
    default: return QStringLiteral("Unknown Status Nr. %1").arg(status);
  }
}

LutChannel::LutChannel(int channel, LutChannelControls controls, bool& startFlag, bool& cancelFlag,
                       ParameterAccess& access, Dialogs& dialogs)
    : channel_(channel),
      controls_(controls),
      startFlag_(startFlag),
      cancelFlag_(cancelFlag),
      access_(access),
      dialogs_(dialogs) {}

void LutChannel::LUT_Status() {
  QString hint;
  if (controls_.outputEnable.text() != QLatin1String("Live OFF/ON")) {
    hint = QStringLiteral("Please set 'Output Enable' to 'Live OFF/ON' on the 'Operation' page");
  }
  // The input selection matters more: without the temperature controller no table acts.
  if (controls_.inputMode.text() != QLatin1String("Temperature Controller")) {
    hint = QStringLiteral("Please set 'Output Stage Control Input Selection' to 'Temperature Controller' on the 'Operation' page");
  }
  controls_.hint.setText(hint);

  const std::int32_t status = LUT_ReadInt(access_, lutvalue::kStatus, channel_);
  const std::int32_t index = status == kStatusExecuting ? LUT_ReadInt(access_, lutvalue::kIndex, channel_) : 0;
  controls_.status.setText(LUT_StatusText(status, index));
  // A table that is not initialised, not valid or merely ready has nothing to cancel.
  controls_.cancel.setEnabled(status == kStatusExecuting || startFlag_);
}

void LutChannel::LUT_Events() {
  if (startFlag_) {
    startFlag_ = false;
    start();
  }
  if (cancelFlag_) {
    cancelFlag_ = false;
    LUT_WriteInt(access_, lutvalue::kCancel, channel_, 1);
  }
}

void LutChannel::start() {
  const std::optional<std::int32_t> tableId = numbers_.toInt32(controls_.tableId.text());
  if (!tableId) {
    LUT_ErrorMsg(dialogs_, QStringLiteral("CH%1 Table ID to execute is out of Range").arg(channel_));
    return;
  }
  const std::optional<std::int32_t> repetitions = numbers_.toInt32(controls_.repetitions.text());
  if (!repetitions) {
    LUT_ErrorMsg(dialogs_, QStringLiteral("CH%1 Nr of Executions is out of Range").arg(channel_));
    return;
  }
  // Their results are not looked at: a failed write has declared the connection lost, and
  // the next ones of this cycle fail at once.
  LUT_WriteInt(access_, lutvalue::kTableId, channel_, *tableId);
  LUT_WriteInt(access_, lutvalue::kRepetitions, channel_, *repetitions);
  LUT_WriteInt(access_, lutvalue::kStart, channel_, 1);
}

}  // namespace vkc
