#pragma once
// Summaries of fixed blocks of consecutive samples, so that a chart with many samples to a
// pixel column is drawn and scaled from a few points a column rather than from every sample.
// Block b holds the samples numbered b * size to (b + 1) * size - 1, numbers counted from the
// first sample the chart held since it was made or cleared: a new sample changes only the
// last block, and dropping the oldest samples drops whole blocks (only a block cut through is
// summarised anew from the samples it keeps).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vkc {

// A sample to draw: its index in the series and its value (NaN: an empty sample, a gap).
struct DrawnPoint {
  std::size_t index = 0;
  float value = 0.0F;
};

// The least and the greatest value of some samples.
struct ValueSpan {
  float lowest = 0.0F;
  float highest = 0.0F;
};

class SampleBlocks {
 public:
  std::size_t blockSize() const { return size_; }

  // Summarises every series anew in blocks of `size` samples; `first` is the number of the
  // samples at index 0. A size of 0 keeps nothing.
  void rebuild(std::size_t size, std::int64_t first, const std::vector<std::vector<float>>& series);
  // The newest sample (the last of each series) was added.
  void appended(std::int64_t first, const std::vector<std::vector<float>>& series);
  // The oldest samples were removed; `first` is the number of the samples now at index 0.
  void removedOldest(std::int64_t first, const std::vector<std::vector<float>>& series);

  // The samples of series `s` from index `from` to `to` (both within the series) reduced to
  // the first, the lowest, the highest and the last of each block, and the first empty one
  // of a block where it has a gap, in order of their indices. A line through them meets, in
  // each block, the same heights as a line through all of them and breaks where they break.
  void decimate(std::size_t s, const std::vector<float>& values, std::int64_t first, std::size_t from, std::size_t to,
                std::vector<DrawnPoint>& points) const;
  // The least and greatest value of series `s` from index `from` to `to`; nothing when all
  // are empty.
  std::optional<ValueSpan> span(std::size_t s, const std::vector<float>& values, std::int64_t first, std::size_t from,
                                std::size_t to) const;

 private:
  // Sample numbers of a block's lowest and highest value and of its first empty sample; -1:
  // none (the lowest and highest are none only when every sample is empty).
  struct Block {
    std::int64_t lowest = -1;
    std::int64_t highest = -1;
    std::int64_t gap = -1;
  };

  static Block summarise(const std::vector<float>& values, std::int64_t first, std::size_t from, std::size_t to);
  static void add(Block& block, const std::vector<float>& values, std::int64_t first, std::size_t index);
  // The summary of the block holding index `from` over `from` to `to`: the kept one when that
  // range is all of the block that is held, else summarised from the samples.
  Block blockAt(std::size_t s, const std::vector<float>& values, std::int64_t first, std::size_t from,
                std::size_t to) const;
  // The index of the last sample of the block holding index `from`, at most `to`.
  std::size_t blockEnd(std::int64_t first, std::size_t from, std::size_t to) const;

  std::size_t size_ = 0;
  std::int64_t firstBlock_ = 0;  // the number of the block kept first
  std::vector<std::vector<Block>> blocks_;  // per series
};

}  // namespace vkc
