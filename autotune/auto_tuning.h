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
  // `control` finds a control of the window by name (once, here); `writeConfig` performs the
  // "Write Config" button's action; a copy that is refused says why through `dialogs`.
  AutoTuning(ParameterAccess& access, const NumberText& numbers, RequestFlags& flags, Dialogs& dialogs,
             const std::function<Control&(const char*)>& control, std::function<void()> writeConfig);

  // The per-cycle step, while the service connection stands.
  void AutoTune_Run();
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
  static constexpr std::size_t kResultCount = 12;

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

  int channel() const;
  std::optional<std::uint32_t> readWord(std::int32_t zrId, std::int32_t inst);
  void showHint(const ChannelControls& channel);
  void showProgress(float percent);
  void showStatus(std::int32_t status);
  void followTuning(int channel, std::int32_t status);
  void copyResults(int channel);
  void refuseCopy(int channel, const QString& why);

  ParameterAccess& access_;
  const NumberText& numbers_;
  RequestFlags& flags_;
  Dialogs& dialogs_;
  std::function<void()> writeConfig_;
  Control& channel_;
  Control& modelSpeed_;
  Control& hint_;
  Control& progress_;
  Control& status_;
  Control& useSlowPi_;
  Control& useRamp_;
  Control& useDamping_;
  std::array<Control*, kResultCount> results_{};
  std::array<ChannelControls, 2> channels_{};
  std::int32_t previousStatus_ = -1;
  // Per channel, as seen on this connection: a tuning was running, and the last one ended
  // with success. Only such results are worth copying: a fresh or failed tuning leaves
  // zeros or stale values that would stop or upset the channel's control.
  std::array<bool, 2> sawRunning_{};
  std::array<bool, 2> succeeded_{};
};

}  // namespace vkc
