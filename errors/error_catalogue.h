#pragma once
// The texts shown for the controller's error numbers under "Error Description".

#include <QString>

#include <cstdint>

namespace vkc {

// The description of one error number; numbers the catalogue does not know give "...".
QString GetErrorText(std::int32_t errorNumber);

}  // namespace vkc
