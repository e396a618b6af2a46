#pragma once
// The remote interface's configuration-file commands: "Import Config", "Export Config" and
// "Import Expert TMeas".

namespace vkc {

class Control;
class IniConfig;
class RemoteCommands;

void addSettingsFilesCommands(RemoteCommands& commands, IniConfig& ini, Control& checkBox_ImportExpertSettings);

}  // namespace vkc
