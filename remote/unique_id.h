#pragma once
// The controller's unique identifier ("?ID"), read at each service connection and shown as six
// groups of four hexadecimal digits.

#include <QString>

#include <optional>
#include <string_view>

namespace vkc {

class Control;
class DebugOutput;
class RequestLayer;

// "0001-0A0B-00FF-1234-ABCD-0000" from the first 24 hexadecimal characters of a reply;
// nothing when the reply does not start with them.
std::optional<QString> formatUniqueId(std::string_view reply);

// Reads the identifier into the label's text and tag. A failed request declares the connection
// lost; a failed or unreadable reply leaves the label as it was.
void UpdateUniqueId(RequestLayer& requests, Control& label_UniqueId, DebugOutput& debug);

}  // namespace vkc
