#pragma once
// Every feature of the program, in the order they attach. Adding a feature means one line in
// feature_list.cpp.

#include <span>

#include "feature/feature_context.h"

namespace vkc {

std::span<const FeatureEntry> featureList();

}  // namespace vkc
