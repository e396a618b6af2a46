#pragma once
// The "Auto Tuning" page against the controller's own PID tuning. The tool computes nothing:
// every cycle it mirrors the tuning's status, progress and results, serves the start, cancel
// and copy requests, and hands the recommended values to the channel's controller settings,
// which the "Write Config" action then writes.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace vkc {

class Control;
class Dialogs;
class EntryOwners;
class NumberText;
class ParameterAccess;
struct RequestFlags;

// The controller's tuning values, by ZrCom number; the instance is the channel.
namespace atune {
inline constexpr std::int32_t kStart = 51000;
inline constexpr std::int32_t kCancel = 51001;
inline constexpr std::int32_t kModelSpeed = 51002;
inline constexpr std::int32_t kAmplitude2 = 51010;
inline constexpr std::int32_t kOutput2 = 51011;
inline constexpr std::int32_t kKu = 51012;
inline constexpr std::int32_t kTu = 51013;
inline constexpr std::int32_t kKp = 51014;
inline constexpr std::int32_t kTi = 51015;
inline constexpr std::int32_t kTd = 51016;
inline constexpr std::int32_t kCoarseRamp = 51017;
inline constexpr std::int32_t kProximityWidth = 51018;
inline constexpr std::int32_t kStatus = 51020;
inline constexpr std::int32_t kProgress = 51021;
inline constexpr std::int32_t kSlowKp = 51022;
inline constexpr std::int32_t kSlowTi = 51023;
inline constexpr std::int32_t kDamping = 51024;
}  // namespace atune

class AutoTuning {
 public:
  static constexpr std::size_t kResultCount = 12;

  // `control` finds a control of the window by name (once, here); `writeConfig` performs the
  // "Write Config" button's action; a copy that is refused says why through `dialogs`.
  // The values a copy puts into the settings are claimed in `entries` as the tuning's.
  AutoTuning(ParameterAccess& access, const NumberText& numbers, RequestFlags& flags, Dialogs& dialogs,
             EntryOwners& entries, const std::function<Control&(const char*)>& control,
             std::function<void()> writeConfig);

  // The per-cycle step, while the service connection stands.
  void AutoTune_Run();
  // "Start" for the selected channel: raises the request and shows at once that a tuning
  // starts, so the last run's outcome is not read as this one's until the controller answers.
  void requestStart();
  // "Cancel" for the selected channel; the cycle writes it.
  void requestCancel();
  // Takes the results of channel `n` into its controller settings and performs "Write Config",
  // when the channel's last tuning on this connection succeeded and every value read is a
  // number other than zero; `slowPi` chooses the slow PI values. Why it did not, otherwise
  // (the settings are then left as they were).
  std::optional<QString> copyResults(int n, bool slowPi);

  // The channel of the page (1 or 2), as "CH 1" or "CH 2" is selected.
  int channel() const;
  // Selects the page's channel (1 or 2).
  void selectChannel(int n);
  // The channel whose tuning the status text and the progress bar describe, and the one the
  // result values belong to; 0 until a cycle read them for the page's channel.
  int statusChannel() const { return statusOf_; }
  int resultsChannel() const { return resultsOf_; }
  QString statusText() const;
  int progress() const;
  // The twelve result values as the page shows them, without their units, in the page's order.
  const std::array<QString, kResultCount>& resultValues() const { return resultValues_; }
  // A new connection: tunings seen on another connection (maybe another controller) no
  // longer count as finished.
  void connectionStarted();

  // ZrCom value requests on the service channel; a failed one declares the connection lost.
  // 0 after a failed read.
  std::int32_t AutoTune_ReadInt(std::int32_t zrId, std::int32_t inst);
  // 1.0 after a failed read.
  float AutoTune_ReadFloat(std::int32_t zrId, std::int32_t inst);
  // True when the write failed.
  bool AutoTune_WriteInt(std::int32_t zrId, std::int32_t inst, std::int32_t value);

 private:
  // The input boxes of one channel's controller settings that the results go to.
  struct ChannelControls {
    Control* outputEnable;  // the bound labels the hint looks at
    Control* inputSelection;
    Control* kp;
    Control* ti;
    Control* td;
    Control* coarseRamp;
    Control* proximityWidth;
    Control* damping;
  };

  std::optional<std::uint32_t> readWord(std::int32_t zrId, std::int32_t inst);
  void showHint(const ChannelControls& channel);
  void showProgress(float percent);
  void showStatus(std::int32_t status);
  void followTuning(int channel, std::int32_t status);
  static QString copyRefusal(int channel, const QString& why);

  ParameterAccess& access_;
  const NumberText& numbers_;
  RequestFlags& flags_;
  Dialogs& dialogs_;
  EntryOwners& entries_;
  std::function<void()> writeConfig_;
  Control& channel_;
  Control& modelSpeed_;
  Control& hint_;
  Control& cancel_;
  Control& progress_;
  Control& status_;
  Control& useSlowPi_;
  Control& useRamp_;
  Control& useDamping_;
  std::array<Control*, kResultCount> results_{};
  std::array<QString, kResultCount> resultValues_{};
  int statusOf_ = 0;
  int resultsOf_ = 0;
  std::array<ChannelControls, 2> channels_{};
  std::int32_t previousStatus_ = -1;
  // Per channel, as seen on this connection: a tuning was running, and the last one ended
  // with success. Only such results are worth copying: a fresh or failed tuning leaves
  // zeros or stale values that would stop or upset the channel's control.
  std::array<bool, 2> sawRunning_{};
  std::array<bool, 2> succeeded_{};
};

}  // namespace vkc
