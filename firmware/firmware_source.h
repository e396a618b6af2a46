#pragma once
// The firmware file while an update runs: read one character at a time, held exclusively so
// that nobody rewrites it under the download.

#include <QString>

#include <cstdint>
#include <cstdio>

namespace vkc {

// What the payload builder reads: the firmware text, one character at a time.
class CharacterSource {
 public:
  virtual ~CharacterSource() = default;
  // True once the read position has reached the end of the text.
  virtual bool IsEndOfFile() const = 0;
  // The next character; only called while not at the end.
  virtual char fgetc() = 0;
};

class FirmwareSource : public CharacterSource {
 public:
  FirmwareSource() = default;
  FirmwareSource(const FirmwareSource&) = delete;
  FirmwareSource& operator=(const FirmwareSource&) = delete;
  ~FirmwareSource() override { fclose(); }

  // Opens a regular file of at most 16 MiB for reading, without waiting, with an exclusive lock;
  // false when it is missing, too large, not a regular file, unreadable or locked by someone
  // else. An open file is closed first.
  bool fopen(const QString& path);
  bool isOpen() const { return file_ != nullptr; }
  bool IsEndOfFile() const override;
  char fgetc() override;
  void fseek(std::uint32_t position);
  void fclose();

  // The number of line feeds from the read position to the end; leaves the position at the end.
  std::uint32_t countLineFeeds();

 private:
  std::FILE* file_ = nullptr;
  std::uint64_t length_ = 0;
  std::uint64_t position_ = 0;
};

}  // namespace vkc
