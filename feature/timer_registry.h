#pragma once
// Timers of the window model driven by real timers: a timer control's enabled flag starts and
// stops it, its value is the interval in ms, and each tick runs the handler bound to it.

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace vkc {

class Control;

class TimerRegistry {
 public:
  TimerRegistry();
  TimerRegistry(const TimerRegistry&) = delete;
  TimerRegistry& operator=(const TimerRegistry&) = delete;
  ~TimerRegistry();

  // `timer` must be a timer control that outlives this registry.
  void bind(Control& timer, std::function<void()> tick);
  // Stops every timer, for closing the window.
  void stopAll();

 private:
  struct Binding;
  std::vector<std::unique_ptr<Binding>> bindings_;
};

}  // namespace vkc
