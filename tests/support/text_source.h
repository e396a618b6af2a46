#pragma once
// A firmware file's text held in memory, read character by character as the download reads a
// file, and a plain reference of how the download splits it into lines, for the tests and fuzz
// harnesses of the hex record check and the payload builder.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/firmware_source.h"

namespace vkc::test {

class TextSource : public CharacterSource {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}
  bool IsEndOfFile() const override { return position_ >= text_.size(); }
  char fgetc() override { return text_[position_++]; }

 private:
  std::string text_;
  std::size_t position_ = 0;
};

// The text's lines as the download takes them: each up to and including its line feed (the
// last one up to the end), without at most two line-end characters at its end.
inline std::vector<std::string_view> linesWithoutEnds(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    std::string_view line = text.substr(start, end - start);
    for (int i = 0; i < 2 && !line.empty() && (line.back() == '\n' || line.back() == '\r'); ++i) line.remove_suffix(1);
    lines.push_back(line);
    start = end;
  }
  return lines;
}

}  // namespace vkc::test
