#pragma once
// The remote interface's "Lookup Table" command: "Load" a table file, "Download" it (refused
// where the page's "Download" button could not be pressed, or a download runs), "Get Status"
// of the download with the loaded file, and a channel's "Cancel" of the table it executes.

namespace vkc {

class Control;
class LutFeature;
class RemoteCommands;
struct LinkState;

// `info` and `progressBar` are the download's label_LUT_Download_Info and progressBar_LUT_Download.
void addLutCommands(RemoteCommands& commands, LutFeature& feature, const LinkState& link, const Control& info,
                    const Control& progressBar);

}  // namespace vkc
