#pragma once
// "Get Messages": the box and status texts a client has not been given yet, with their times, so
// that a script (or a service without a window) learns what a person at the window would see.

#include <cstddef>

namespace vkc {

class FeatureContext;

// The most texts one reply gives; the next request gives the ones after them.
inline constexpr std::size_t kMaxMessagesPerReply = 100;

void addMessageCommands(FeatureContext& context);

}  // namespace vkc
