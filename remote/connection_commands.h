#pragma once
// Remote commands that hand work to the communication cycle or report the connection:
// "Write Config", "Read Config", "Reset TEC", "Is Connected" and "IsFlashReady".

#include <QString>

namespace vkc {

class FeatureContext;
struct LinkState;

// The placeholder's replacement: the controller connection as it stands.
QString connectionWord(const LinkState& link);

void addConnectionCommands(FeatureContext& context);

}  // namespace vkc
