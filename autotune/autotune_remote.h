#pragma once
// The remote interface's "Auto Tuning" command: "Start" and "Cancel" a channel's tuning as the
// page's buttons do (the channel becomes the page's channel), its "Get Status" and "Get
// Results" as the page shows them, and "Copy" of its results under the page's copy rule.

namespace vkc {

class AutoTuning;
class RemoteCommands;
struct LinkState;

void addAutoTuningCommands(RemoteCommands& commands, AutoTuning& tuning, const LinkState& link);

}  // namespace vkc
