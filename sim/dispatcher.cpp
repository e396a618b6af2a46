/*
 * Keeps a flat list of payload prefixes with their handlers, filled by the module registration
 * functions, and looks up the longest prefix that begins a request.
 */
#include "sim/dispatcher.h"

namespace vkc::sim {

void Dispatcher::add(std::string prefix, std::string module, Handler handler) {
  commands_.push_back({std::move(prefix), std::move(module), std::move(handler)});
}

const Dispatcher::Command* Dispatcher::find(std::string_view payload) const {
  const Command* best = nullptr;
  for (const auto& c : commands_) {
    // If both "?L" and "?LT1" match a payload, the longer one wins; between equal prefixes the
    // strict comparison keeps the one added first.
    if (payload.starts_with(c.prefix) && (!best || c.prefix.size() > best->prefix.size())) best = &c;
  }
  return best;
}

void registerAllModules(Dispatcher& dispatcher) {
  using Register = void (*)(Dispatcher&);
  static constexpr Register kModules[] = {
      registerIdentityModule,
      registerParameterModule,
      registerZrComModule,
      registerDisplayTextModule,
      registerSystemModule,
      registerBootloaderModule,
      registerLookupTableModule,
      registerSettingsDumpModule,
      registerReadoutProtectionModule,
      registerRecorderModule,
  };
  for (Register r : kModules) r(dispatcher);
}

}  // namespace vkc::sim
