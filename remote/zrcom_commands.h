#pragma once
// "Read ZrComParameter" and "Write ZrComParameter": one value by its ZrCom number and instance,
// with one controller request each. The controller's refusal is answered with its error number
// and the catalogue's text, and the connection stands.

namespace vkc {

class FeatureContext;

void addZrComCommands(FeatureContext& context);

}  // namespace vkc
