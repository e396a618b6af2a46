#pragma once
// The word-wise CRC-32 that seals lookup tables and settings dump lines: CRC-32/MPEG-2
// (polynomial 0x04C11DB7, most significant bit first, no reflection, no final XOR) fed with
// whole 32-bit words, each as its four bytes from the most significant to the least.
// One function for the tool and the simulated controller, so both sides always agree.

#include <cstdint>
#include <span>

namespace vkc {

// Start value of a new CRC.
inline constexpr std::uint32_t kCRC32Start = 0xFFFFFFFFu;

// One step: the CRC after `word`.
std::uint32_t CRC32Calc(std::uint32_t crc, std::uint32_t word);

// The CRC after all `words` in order, continuing from `crc`.
std::uint32_t CRC32CalcOver(std::span<const std::uint32_t> words, std::uint32_t crc = kCRC32Start);

}  // namespace vkc
