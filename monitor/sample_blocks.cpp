/*
 * Keeps a summary of each fixed-size block of samples, so that drawing and scaling long series
 * need not read every value. Samples are counted by absolute numbers, `first` being that of
 * values[0], and blocks begin at multiples of the block size, so removing old samples does not
 * shift their borders. A summary holds sample numbers, not values, and is only valid with the
 * series it was made from. Hence rebuild, appended and removedOldest must follow each change of
 * the series before decimate or span reads them.
 */
#include "monitor/sample_blocks.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vkc {
namespace {

std::int64_t signedSize(std::size_t size) { return static_cast<std::int64_t>(size); }

}  // namespace

// A negative number means "none yet". Strict comparisons keep the earliest of equal values, and
// NaN leaves before them, so it is recorded only as a gap, the first one in the block. Numbers
// already in the block must not lie below `first`, or the lookup would leave the vector.
void SampleBlocks::add(Block& block, const std::vector<float>& values, std::int64_t first, std::size_t index) {
  const float value = values[index];
  const std::int64_t number = first + signedSize(index);
  if (std::isnan(value)) {
    if (block.gap < 0) block.gap = number;
    return;
  }
  const auto at = [&](std::int64_t n) { return values[static_cast<std::size_t>(n - first)]; };
  if (block.lowest < 0 || value < at(block.lowest)) block.lowest = number;
  if (block.highest < 0 || value > at(block.highest)) block.highest = number;
}

SampleBlocks::Block SampleBlocks::summarise(const std::vector<float>& values, std::int64_t first, std::size_t from,
                                            std::size_t to) {
  Block block;
  for (std::size_t i = from; i <= to; ++i) add(block, values, first, i);
  return block;
}

// With blocks of 10 and first = 25, index 0 is sample 25 in block 2, which ends at sample 29, so
// the result is index 4 unless `to` is smaller.
std::size_t SampleBlocks::blockEnd(std::int64_t first, std::size_t from, std::size_t to) const {
  const std::int64_t size = signedSize(size_);
  const std::int64_t block = (first + signedSize(from)) / size;
  const std::int64_t last = (block + 1) * size - 1 - first;
  return std::min(to, static_cast<std::size_t>(last));
}

void SampleBlocks::rebuild(std::size_t size, std::int64_t first, const std::vector<std::vector<float>>& series) {
  size_ = size;
  blocks_.assign(series.size(), {});
  firstBlock_ = size_ > 0 ? first / signedSize(size_) : 0;
  // Size 0 switches the summaries off; the readers then go through the samples themselves.
  if (size_ == 0) return;
  for (std::size_t s = 0; s < series.size(); ++s) {
    const std::vector<float>& values = series[s];
    for (std::size_t from = 0; from < values.size();) {
      const std::size_t to = blockEnd(first, from, values.size() - 1);
      blocks_[s].push_back(summarise(values, first, from, to));
      from = to + 1;
    }
  }
}

// Reads only the last value of each series, so it must run once after every single sample added.
// With blocks of 10, firstBlock_ 2 and one block held, sample 30 falls in block 3 and opens a new
// one.
void SampleBlocks::appended(std::int64_t first, const std::vector<std::vector<float>>& series) {
  if (size_ == 0) return;
  for (std::size_t s = 0; s < series.size(); ++s) {
    const std::vector<float>& values = series[s];
    if (values.empty()) continue;
    const std::size_t index = values.size() - 1;
    const std::int64_t block = (first + signedSize(index)) / signedSize(size_);
    std::vector<Block>& blocks = blocks_[s];
    if (blocks.empty()) firstBlock_ = block;
    if (blocks.empty() || block >= firstBlock_ + signedSize(blocks.size())) blocks.emplace_back();
    add(blocks.back(), values, first, index);
  }
}

void SampleBlocks::removedOldest(std::int64_t first, const std::vector<std::vector<float>>& series) {
  if (size_ == 0) return;
  const std::int64_t size = signedSize(size_);
  // `first` is already the number after the cut. If it moved from 0 to 25 with blocks of 10,
  // blocks 0 and 1 go, and block 2 is summarised again because its numbers may point at removed
  // samples.
  const std::int64_t newFirstBlock = first / size;
  for (std::size_t s = 0; s < series.size(); ++s) {
    std::vector<Block>& blocks = blocks_[s];
    const std::vector<float>& values = series[s];
    const auto dropped = static_cast<std::size_t>(std::max<std::int64_t>(0, newFirstBlock - firstBlock_));
    blocks.erase(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(std::min(dropped, blocks.size())));
    if (values.empty()) {
      blocks.clear();
    } else if (!blocks.empty() && first % size != 0) {
      // The block the cut went through keeps only its newer samples.
      blocks.front() = summarise(values, first, 0, blockEnd(first, 0, values.size() - 1));
    }
  }
  // Set only after the loop, since every series works out its dropped blocks from the old value.
  firstBlock_ = newFirstBlock;
}

// Expects a range within one block. The kept summary fits only if the range covers all samples
// still held of that block; a part, as at the edge of a view, is summarised afresh.
SampleBlocks::Block SampleBlocks::blockAt(std::size_t s, const std::vector<float>& values, std::int64_t first,
                                          std::size_t from, std::size_t to) const {
  const std::int64_t size = signedSize(size_);
  const std::int64_t block = (first + signedSize(from)) / size;
  const std::int64_t heldStart = std::max<std::int64_t>(block * size - first, 0);
  const std::size_t heldEnd = blockEnd(first, from, values.size() - 1);
  const std::vector<Block>& blocks = blocks_[s];
  const std::int64_t kept = block - firstBlock_;
  if (signedSize(from) == heldStart && to == heldEnd && kept >= 0 && kept < signedSize(blocks.size())) {
    return blocks[static_cast<std::size_t>(kept)];
  }
  return summarise(values, first, from, to);
}

// Gives at most five points per block: first, lowest, highest, first gap and last. Peaks and gaps
// thus survive however many samples a block holds.
void SampleBlocks::decimate(std::size_t s, const std::vector<float>& values, std::int64_t first, std::size_t from,
                            std::size_t to, std::vector<DrawnPoint>& points) const {
  points.clear();
  if (from > to || to >= values.size()) return;
  if (size_ == 0) {
    for (std::size_t i = from; i <= to; ++i) points.push_back({i, values[i]});
    return;
  }
  for (std::size_t begin = from; begin <= to;) {
    const std::size_t end = blockEnd(first, begin, to);
    const Block block = blockAt(s, values, first, begin, end);
    // The lowest, highest and gap in order of their places (one sample may be more than one).
    std::array<std::int64_t, 3> inside{block.lowest, block.highest, block.gap};
    // Three exchanges sort the three numbers: 28, 21, -1 becomes 21, 28, -1, then 21, -1, 28, then
    // -1, 21, 28.
    if (inside[0] > inside[1]) std::swap(inside[0], inside[1]);
    if (inside[1] > inside[2]) std::swap(inside[1], inside[2]);
    if (inside[0] > inside[1]) std::swap(inside[0], inside[1]);
    points.push_back({begin, values[begin]});
    for (const std::int64_t number : inside) {
      if (number < 0) continue;
      const auto index = static_cast<std::size_t>(number - first);
      // In sorted order equal numbers are neighbours, so comparing with the last point is enough
      // to avoid duplicates.
      if (index != points.back().index) points.push_back({index, values[index]});
    }
    if (end != points.back().index) points.push_back({end, values[end]});
    begin = end + 1;
  }
}

std::optional<ValueSpan> SampleBlocks::span(std::size_t s, const std::vector<float>& values, std::int64_t first,
                                            std::size_t from, std::size_t to) const {
  if (from > to || to >= values.size()) return std::nullopt;
  std::optional<ValueSpan> result;
  const auto include = [&](const Block& block) {
    // Lowest and highest are set by the same first number, so one test finds a block of nothing
    // but gaps. If all blocks are like that, the result stays empty.
    if (block.lowest < 0) return;
    const float lowest = values[static_cast<std::size_t>(block.lowest - first)];
    const float highest = values[static_cast<std::size_t>(block.highest - first)];
    if (!result) result = ValueSpan{lowest, highest};
    result->lowest = std::min(result->lowest, lowest);
    result->highest = std::max(result->highest, highest);
  };
  if (size_ == 0) {
    include(summarise(values, first, from, to));
    return result;
  }
  for (std::size_t begin = from; begin <= to;) {
    const std::size_t end = blockEnd(first, begin, to);
    include(blockAt(s, values, first, begin, end));
    begin = end + 1;
  }
  return result;
}

}  // namespace vkc
