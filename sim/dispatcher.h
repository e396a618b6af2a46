#pragma once
// Request dispatch: each request family is one module that registers its payload
// prefixes here. A new family (bootloader, lookup tables, recorder ...) is one more
// module file and one more line in the module list (dispatcher.cpp).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/device.h"
#include "sim/protocol.h"

namespace vkc::sim {

// Context of one request besides the request itself.
struct RequestContext {
  Device& device;
  SimTime now;
};

using Handler = std::function<Answer(RequestContext&, const Request&)>;

class Dispatcher {
 public:
  struct Command {
    std::string prefix;  // payload prefix, e.g. "?PR" or "PS"
    std::string module;  // the module that registered it (for logs and tests)
    Handler handler;
  };

  void add(std::string prefix, std::string module, Handler handler);
  // The command with the longest prefix of `payload`, or nullptr.
  const Command* find(std::string_view payload) const;
  const std::vector<Command>& commands() const { return commands_; }

 private:
  std::vector<Command> commands_;
};

// Every module of the device.
void registerAllModules(Dispatcher& dispatcher);

// One function per module (sim/modules/).
void registerIdentityModule(Dispatcher& dispatcher);     // ?IF ?VI ?BI ?ID CS
void registerParameterModule(Dispatcher& dispatcher);    // ?PR PS ?PL ?PX
void registerZrComModule(Dispatcher& dispatcher);        // ?VR VS ?VL ?VM
void registerDisplayTextModule(Dispatcher& dispatcher);  // ?VB VB
void registerSystemModule(Dispatcher& dispatcher);       // RS ?DS
void registerBootloaderModule(Dispatcher& dispatcher);   // ?BC ?BS
void registerLookupTableModule(Dispatcher& dispatcher);  // ?LT1 ?LT2
void registerSettingsDumpModule(Dispatcher& dispatcher); // ?SD
void registerReadoutProtectionModule(Dispatcher& dispatcher);  // ?JT
void registerRecorderModule(Dispatcher& dispatcher);     // ?RS, record mode and id

}  // namespace vkc::sim
