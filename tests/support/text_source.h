#pragma once
// A firmware file's text held in memory, read character by character as the download reads a
// file, for the tests and fuzz harnesses of the hex record check and the payload builder.

#include <cstddef>
#include <string>
#include <string_view>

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

}  // namespace vkc::test
