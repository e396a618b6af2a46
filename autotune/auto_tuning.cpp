#include "autotune/auto_tuning.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "controls/control.h"
#include "controls/dialogs.h"
#include "feature/request_flags.h"
#include "params/entry_owners.h"
#include "params/number_text.h"
#include "params/parameter_access.h"

namespace vkc {
namespace {

// A result, the label that shows it and how: decimals, then the unit after a blank. In the
// order the results are read each cycle.
struct ResultValue {
  std::int32_t zrId;
  const char* label;
  int decimals;
  const char* unit;  // UTF-8
};
// The row index is shared with results_ and resultValues_, so the order here is also the order
// that resultValues() hands out.
constexpr ResultValue kResults[] = {
    {atune::kAmplitude2, "label_AutoTune_2a", 3, " °C"},
    {atune::kOutput2, "label_AutoTune_2d", 1, " %"},
    {atune::kKu, "label_AutoTune_Ku", 1, " %/°C"},
    {atune::kTu, "label_AutoTune_Tu", 1, " s"},
    {atune::kKp, "label_AutoTune_Kp", 3, " %/°C"},
    {atune::kTi, "label_AutoTune_Ti", 3, " s"},
    {atune::kTd, "label_AutoTune_Td", 3, " s"},
    {atune::kSlowKp, "label_AutoTune_SlowKp", 3, " %/°C"},
    {atune::kSlowTi, "label_AutoTune_SlowTi", 1, " s"},
    {atune::kCoarseRamp, "label_AutoTune_RampMaxSpeed", 3, " °C/s"},
    {atune::kProximityWidth, "label_AutoTune_RampProxWidth", 1, " °C"},
    {atune::kDamping, "label_AutoTuning_DPartDampingValue", 3, ""},
};

// The status texts; any other status leaves the label as it is.
const char* tuningStatusText(std::int32_t status) {
  switch (status) {
    case 0: return "Idle. Press Start to Tune!";
    case 1: return "Ramping to Target Temperature...";
    case 2: return "Preparing for Acquisition...";
    case 3: return "Acquiring Data...";
    case 4: return "Success. Tuning Complete!";
    case 10: return "Error. Check Error Number!";
    default: return nullptr;
  }
}

// Shown from the request until the controller reports its first status after the start.
constexpr char kStarting[] = "Starting...";

bool running(std::int32_t status) { return status >= 1 && status <= 3; }
// Not the opposite of running: an unlisted status, or the -1 that previousStatus_ starts with,
// belongs to neither group.
bool ended(std::int32_t status) { return status == 0 || status == 4 || status == 10; }

}  // namespace

AutoTuning::AutoTuning(ParameterAccess& access, const NumberText& numbers, RequestFlags& flags, Dialogs& dialogs,
                       EntryOwners& entries, const std::function<Control&(const char*)>& control,
                       std::function<void()> writeConfig)
    : access_(access),
      numbers_(numbers),
      flags_(flags),
      dialogs_(dialogs),
      entries_(entries),
      writeConfig_(std::move(writeConfig)),
      channel_(control("comboBox_AutoTune_TEC_Instance")),
      modelSpeed_(control("comboBox_AutoTune_ThermalModelSpeed")),
      hint_(control("label_ATune_Hint")),
      cancel_(control("button_AutoTune_Tuning_Stop")),
      progress_(control("progressBar_AutoTune")),
      status_(control("label_AutoTune_Status")),
      useSlowPi_(control("checkBox_AutoTuning_UseSlowPI_Values")),
      useRamp_(control("checkBox_AutoTune_UseRamp")),
      useDamping_(control("checkBox_AutoTuning_DPartDampingValue")) {
  static_assert(std::size(kResults) == kResultCount);
  for (std::size_t i = 0; i < results_.size(); ++i) results_[i] = &control(kResults[i].label);
  for (int n = 1; n <= 2; ++n) {
    auto named = [&](const char* pattern) -> Control* {
      return &control(QString::fromLatin1(pattern).arg(n).toLatin1().constData());
    };
    channels_[n - 1] = {named("label_PAR_TEC_EN%1"),         named("label_PAR_TEC%1_MODE"),
                        named("textBox_PAR_TEMP%1_REGUL_KP"), named("textBox_PAR_TEMP%1_REGUL_TI"),
                        named("textBox_PAR_TEMP%1_REGUL_TD"), named("textBox_PAR_TEMP%1_NOM_RAMP_S2"),
                        named("textBox_PAR_TEMP%1_NOM_RAMP_T"), named("textBox_PAR_TEMP%1_REGUL_D_PT1")};
  }
}

// Any index but 1, including -1 for no selection, counts as channel 1. The result is therefore 1
// or 2, which the n - 1 indexing elsewhere relies on.
int AutoTuning::channel() const { return channel_.selectedIndex() == 1 ? 2 : 1; }

void AutoTuning::selectChannel(int n) { channel_.setSelectedIndex(n == 2 ? 1 : 0); }

QString AutoTuning::statusText() const { return status_.text(); }

int AutoTuning::progress() const { return progress_.value(); }

void AutoTuning::requestStart() {
  flags_.gbButton_ATune_Start = true;
  cancel_.setEnabled(true);
  status_.setText(QLatin1String(kStarting));
  progress_.setValue(0);
  statusOf_ = channel();
}

void AutoTuning::requestCancel() { flags_.gbButton_ATune_Stop = true; }

// Turns the inverted result of ZR_ValueGet, where true means failure, into an empty optional. The
// value numbers, up to 51024, fit 16 bits unsigned but not signed.
std::optional<std::uint32_t> AutoTuning::readWord(std::int32_t zrId, std::int32_t inst) {
  std::uint32_t word = 0;
  if (access_.ZR_ValueGet(static_cast<std::uint16_t>(zrId), static_cast<std::uint8_t>(inst), word)) return std::nullopt;
  return word;
}

std::int32_t AutoTuning::AutoTune_ReadInt(std::int32_t zrId, std::int32_t inst) {
  return static_cast<std::int32_t>(readWord(zrId, inst).value_or(0));
}

// The word carries the bits of a float and is not converted as a number: 0x3F800000 gives 1.0.
float AutoTuning::AutoTune_ReadFloat(std::int32_t zrId, std::int32_t inst) {
  const std::optional<std::uint32_t> word = readWord(zrId, inst);
  return word ? std::bit_cast<float>(*word) : 1.0f;
}

bool AutoTuning::AutoTune_WriteInt(std::int32_t zrId, std::int32_t inst, std::int32_t value) {
  return access_.ZR_ValueSet(static_cast<std::uint16_t>(zrId), static_cast<std::uint8_t>(inst),
                             static_cast<std::uint32_t>(value));
}

void AutoTuning::AutoTune_Run() {
  const int n = channel();
  // What this cycle reads comes before the start it is about to write: it would show the last
  // run's status in place of "Starting...".
  const bool starting = flags_.gbButton_ATune_Start;
  showHint(channels_[n - 1]);
  const float progress = AutoTune_ReadFloat(atune::kProgress, n);
  if (!starting) showProgress(progress);
  for (std::size_t i = 0; i < results_.size(); ++i) {
    const ResultValue& r = kResults[i];
    const float value = AutoTune_ReadFloat(r.zrId, n);
    resultValues_[i] = numbers_.fixed(static_cast<double>(value), r.decimals);
    results_[i]->setText(resultValues_[i] + QString::fromUtf8(r.unit));
  }
  resultsOf_ = n;
  const std::int32_t status = AutoTune_ReadInt(atune::kStatus, n);
  if (!starting) {
    showStatus(status);
    statusOf_ = n;
  }
  // A run has ended: the controller may have changed its settings, so the pages read them again.
  if (running(previousStatus_) && ended(status)) flags_.gbButton_ReadConfig_Clicked = true;
  previousStatus_ = status;
  followTuning(n, status);

  if (starting) {
    flags_.gbButton_ATune_Start = false;
    AutoTune_WriteInt(atune::kModelSpeed, n, modelSpeed_.selectedIndex() == 1 ? 1 : 0);
    AutoTune_WriteInt(atune::kStart, n, 1);
    // The results of the run before this one are no longer this channel's to copy.
    sawRunning_[n - 1] = false;
    succeeded_[n - 1] = false;
  }
  if (flags_.gbButton_ATune_Stop) {
    flags_.gbButton_ATune_Stop = false;
    AutoTune_WriteInt(atune::kCancel, n, 1);
  }
  // Something to cancel: a tuning of the selected channel runs, or was just started.
  cancel_.setEnabled(starting || running(status));
  if (flags_.gbButton_ATune_CopyValues) {
    flags_.gbButton_ATune_CopyValues = false;
    if (const std::optional<QString> refused = copyResults(n, useSlowPi_.checked())) {
      dialogs_.showMessage({*refused, QStringLiteral("Auto Tuning"), MessageButtons::OK, MessageIcon::Warning, {}});
    }
  }
}

void AutoTuning::connectionStarted() {
  sawRunning_ = {};
  succeeded_ = {};
  // Until the controller reports a running tuning, there is none to cancel.
  cancel_.setEnabled(false);
}

// Statuses 1, 3, 4 set sawRunning and then turn it into succeeded; further 4s keep the success. A
// 4 with no run seen before it doesn't count, as it may stem from an earlier connection. Status 10
// clears both marks, as does 0, which is also what a failed read yields. Other values change
// nothing.
void AutoTuning::followTuning(int n, std::int32_t status) {
  bool& sawRunning = sawRunning_[n - 1];
  bool& succeeded = succeeded_[n - 1];
  if (running(status)) {
    sawRunning = true;
    succeeded = false;
  } else if (status == 4) {
    succeeded = succeeded || sawRunning;
    sawRunning = false;
  } else if (ended(status)) {
    sawRunning = false;
    succeeded = false;
  }
}

void AutoTuning::showHint(const ChannelControls& channel) {
  hint_.setText(QString());
  if (channel.outputEnable->text() == QLatin1String("Static OFF")) {
    hint_.setText(QStringLiteral("Please set 'Output Enable' to 'Static ON' on the 'Operation' page"));
  }
  if (channel.inputSelection->text() != QLatin1String("Temperature Controller")) {
    hint_.setText(QStringLiteral("Please set 'Output Stage Control Input Selection' to 'Temperature Controller' on the 'Operation' page"));
  }
}

void AutoTuning::showProgress(float percent) {
  // Whole percent, cut towards zero; a value that is not a number counts as none.
  const double whole = std::isnan(percent) ? 0.0 : std::trunc(static_cast<double>(percent));
  const double lowest = progress_.minimum();
  const double highest = progress_.maximum();
  // Clamped while still a double, because converting an out-of-range value to int is undefined.
  // 99.9 shows as 99, and infinity as the maximum.
  progress_.setValue(static_cast<int>(std::clamp(whole, lowest, highest)));
}

void AutoTuning::showStatus(std::int32_t status) {
  if (const char* text = tuningStatusText(status)) status_.setText(QString::fromLatin1(text));
}

std::optional<QString> AutoTuning::copyResults(int n, bool slowPi) {
  if (!succeeded_[n - 1]) {
    return copyRefusal(n, QStringLiteral("its last auto tuning on this connection did not end with "
                                         "\"Success. Tuning Complete!\"."));
  }
  const ChannelControls& boxes = channels_[n - 1];
  struct Copy {
    Control* box;
    std::int32_t zrId;
    const char* name;
  };
  std::vector<Copy> copies;
  if (slowPi) {
    copies = {{boxes.kp, atune::kSlowKp, "Slow PI Kp"}, {boxes.ti, atune::kSlowTi, "Slow PI Ti"}};
  } else {
    copies = {{boxes.kp, atune::kKp, "Kp"}, {boxes.ti, atune::kTi, "Ti"}, {boxes.td, atune::kTd, "Td"}};
  }
  if (useRamp_.checked()) {
    copies.push_back({boxes.coarseRamp, atune::kCoarseRamp, "Coarse Temperature Ramp"});
    copies.push_back({boxes.proximityWidth, atune::kProximityWidth, "Proximity Width"});
  }
  if (useDamping_.checked()) copies.push_back({boxes.damping, atune::kDamping, "D Part Damping"});

  // Read them all first: after a failed read the connection is gone, and the stand-in value
  // 1.0 must not end up in the settings and be written once the connection returns. A zero
  // (or no number at all) is no result: written, it would stop the channel's control.
  std::vector<QString> texts;
  for (const Copy& copy : copies) {
    const std::optional<std::uint32_t> word = readWord(copy.zrId, n);
    if (!word) return copyRefusal(n, QStringLiteral("the connection was lost while reading them."));
    const float value = std::bit_cast<float>(*word);
    if (value == 0.0f || !std::isfinite(value)) {
      return copyRefusal(n, QStringLiteral("the controller reports %1 = %2.")
                                .arg(QLatin1String(copy.name), numbers_.generalFloat(value)));
    }
    texts.push_back(numbers_.generalFloat(value));
  }
  for (std::size_t i = 0; i < copies.size(); ++i) {
    copies[i].box->setText(texts[i]);
    entries_.claim(*copies[i].box, EntrySource::Tuning);
  }
  if (slowPi) {
    boxes.td->setText(QStringLiteral("0"));
    entries_.claim(*boxes.td, EntrySource::Tuning);
  }
  writeConfig_();
  return std::nullopt;
}

QString AutoTuning::copyRefusal(int n, const QString& why) {
  return QStringLiteral("The Auto Tuning results of CH%1 were not written: ").arg(n) + why;
}

}  // namespace vkc
