#pragma once
// The check a firmware file passes before anything of it is sent: every line is empty or a hex
// record, ":" and hex digits, nothing else. The download sends the lines as they are, and the
// controller is put into its bootloader and its update memory cleared before it sees one; a
// line with other bytes (a carriage return inside it above all, which would end the frame it
// travels in and start another) must be found while the controller still runs its firmware.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "firmware/firmware_source.h"

namespace vkc {

// Reads the next line of `source` into `line` and takes off its line end the way the download
// does: the line feed, then one carriage return before it; at the end of a text without a
// line feed, up to two carriage returns.
void readFirmwareLine(CharacterSource& source, std::string& line);

// A line without its line end: empty, or ":" followed by one or more hex digits.
bool isHexRecordLine(std::string_view line);

// The number (from 1) of the first line of the rest of `source` that is not a hex record, or
// nothing when all are. Reads up to the end of that line.
std::optional<std::uint32_t> firstLineThatIsNoHexRecord(CharacterSource& source);

// The same for the firmware file at `path`; nothing also when it cannot be opened (the update
// itself then says so).
std::optional<std::uint32_t> firstLineThatIsNoHexRecord(const QString& path);

// What the user and a remote client are told about such a line.
std::string notAHexRecordText(std::uint32_t line);

}  // namespace vkc
