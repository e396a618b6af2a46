#pragma once
// "Set Parameter" and "Get Parameter": values addressed by the fixed names of the remote
// interface, applied to and read from the window's controls.

namespace vkc {

class FeatureContext;
class RemoteNameTables;

void addParameterCommands(FeatureContext& context, const RemoteNameTables& names);

}  // namespace vkc
