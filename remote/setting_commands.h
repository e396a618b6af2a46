#pragma once
// Every setting by the key the configuration files use (the binding table's labels): the list of
// keys, the value a label shows, and an entry for the next "Write Config" as an import makes it.

namespace vkc {

class BindingTable;
class FeatureContext;

void addSettingCommands(FeatureContext& context, const BindingTable& table);

}  // namespace vkc
