#pragma once
// The remote interface's "DSO" command: the controller recorder's record mode and record id,
// and the newest points of the recorder cache; and the "Recorder Log" command, which starts
// the real-time data logger into a file and stops it, as its two buttons do.

#include <QString>

#include <optional>

namespace vkc {

class NumberText;
class ParameterAccess;
class RecorderCache;
class RecorderLog;
class RemoteCommands;

inline constexpr int kRemoteDsoMaxPoints = 1000;

// The newest fully set points (at most 1000, oldest first) as six groups of values, each
// group followed by "|"; nothing when the cache holds no such point.
std::optional<QString> DSO_RemoteData(const RecorderCache& cache, const NumberText& numbers);

void addRecorderCommands(RemoteCommands& commands, const RecorderCache& cache, ParameterAccess& access,
                         RecorderLog& log);

}  // namespace vkc
