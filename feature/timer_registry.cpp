/*
 * Keeps each bound Qt timer in step with its control: a shared lambda copies the interval and
 * starts or stops the timer, at binding and on every change signal.
 */
#include "feature/timer_registry.h"

#include "controls/control.h"

namespace vkc {

struct TimerRegistry::Binding {
  QTimer timer;
  QMetaObject::Connection follow;
};

TimerRegistry::TimerRegistry() = default;

TimerRegistry::~TimerRegistry() {
  // The lambda holds a reference to the binding's timer, so the connection must go before the
  // binding is freed; the control outlives both and may still signal.
  for (const auto& binding : bindings_) QObject::disconnect(binding->follow);
}

void TimerRegistry::bind(Control& control, std::function<void()> tick) {
  auto binding = std::make_unique<Binding>();
  QTimer& timer = binding->timer;
  const auto follow = [&timer, &control] {
    timer.setInterval(control.value());
    if (control.enabled() && !timer.isActive()) timer.start();
    if (!control.enabled() && timer.isActive()) timer.stop();
  };
  QObject::connect(&timer, &QTimer::timeout, std::move(tick));
  binding->follow = QObject::connect(&control, &Control::changed, follow);
  // Run once by hand, since a control enabled before the binding need not signal again.
  follow();
  bindings_.push_back(std::move(binding));
}

void TimerRegistry::stopAll() {
  for (const auto& binding : bindings_) binding->timer.stop();
}

}  // namespace vkc
