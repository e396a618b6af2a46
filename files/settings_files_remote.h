#pragma once
// The remote interface's configuration-file commands: "Import Config", "Export Config" and
// "Import Expert TMeas", and "Compare Config" (the number of keys whose file value differs from
// the controller's, and the keys: `N|KEY|KEY…`; it changes nothing).

namespace vkc {

class ConfigCompare;
class Control;
class IniConfig;
class RemoteCommands;

void addSettingsFilesCommands(RemoteCommands& commands, IniConfig& ini, ConfigCompare& compare,
                              Control& checkBox_ImportExpertSettings);

}  // namespace vkc
