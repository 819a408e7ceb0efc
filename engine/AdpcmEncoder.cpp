#include "engine/AdpcmEncoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "engine/AdpcmDecoder.h"

namespace engine {
namespace {

// Every (step index, code) pair's signed difference in eighths and next step
// index, taken from the decoder's own tables.
struct CodeTable {
  std::array<std::int32_t, 89 * 16> difference8;
  std::array<std::int32_t, 89 * 16> nextIndex;
  std::array<std::int32_t, 89> step;
};

const CodeTable& Codes() {
  static const CodeTable table = [] {
    CodeTable t{};
    for (int index = 0; index < 89; ++index) {
      t.step[static_cast<std::size_t>(index)] = StepSize(index);
      for (int code = 0; code < 16; ++code) {
        const auto at = static_cast<std::size_t>(index * 16 + code);
        const std::int32_t difference8 = StepSize(index) * (2 * (code & 7) + 1);
        t.difference8[at] = (code & 8) ? -difference8 : difference8;
        t.nextIndex[at] = NextStepIndex(index, static_cast<std::uint8_t>(code));
      }
    }
    return t;
  }();
  return table;
}

// DecodeNibble's integer rule: (8p ± step × (2m + 1)) / 8, truncated toward
// zero, then clamped.
inline std::int32_t NextSample(std::int32_t predictor, std::int32_t difference8) {
  return std::clamp((8 * predictor + difference8) / 8, -32768, 32767);
}

inline std::int64_t Squared(std::int32_t d) { return static_cast<std::int64_t>(d) * d; }

// Past the last sample of an odd count the code only has to leave the
// sample as it is: the one that changes it least.
unsigned QuietestCode(const CodeTable& table, std::int32_t index, std::int32_t predictor) {
  unsigned best = 0;
  for (unsigned code = 1; code < 16; ++code) {
    const auto row = static_cast<std::size_t>(index) * 16;
    if (std::abs(NextSample(predictor, table.difference8[row + code]) - predictor) <
        std::abs(NextSample(predictor, table.difference8[row + best]) - predictor))
      best = code;
  }
  return best;
}

void Place(std::span<std::uint8_t> codes, std::size_t n, unsigned code) {
  auto& byte = codes[n / 2];
  byte = (n % 2 == 0) ? static_cast<std::uint8_t>((byte & 0xF0) | code)
                      : static_cast<std::uint8_t>((byte & 0x0F) | code << 4);
}

// Runs the chosen codes through the same arithmetic: the samples the
// decoder will give.
void Replay(std::span<const std::uint8_t> codes, std::span<std::int16_t> decoded) {
  const CodeTable& table = Codes();
  std::int32_t index = 0;
  std::int32_t predictor = 0;
  for (std::size_t n = 0; n < decoded.size(); ++n) {
    const unsigned code = (n % 2 == 0) ? codes[n / 2] & 0x0F : codes[n / 2] >> 4;
    const auto at = static_cast<std::size_t>(index) * 16 + code;
    predictor = NextSample(predictor, table.difference8[at]);
    index = table.nextIndex[at];
    decoded[n] = static_cast<std::int16_t>(predictor);
  }
}

constexpr std::size_t kProgressInterval = 1 << 14;

// One code at a time: the code whose sample is nearest the target.
bool EncodeGreedy(std::span<const std::int16_t> samples, std::span<std::uint8_t> codes,
                  const std::function<bool(std::size_t)>& progress) {
  const CodeTable& table = Codes();
  std::int32_t index = 0;
  std::int32_t predictor = 0;
  for (std::size_t n = 0; n < samples.size(); ++n) {
    if (progress && n % kProgressInterval == 0 && n != 0 && !progress(n)) return false;
    const std::int32_t target = samples[n];
    const auto row = static_cast<std::size_t>(index) * 16;
    unsigned best = 0;
    std::int64_t bestError = INT64_MAX;
    std::int32_t bestSample = 0;
    for (unsigned code = 0; code < 16; ++code) {
      const std::int32_t sample = NextSample(predictor, table.difference8[row + code]);
      const std::int64_t error = Squared(sample - target);
      if (error < bestError) {
        bestError = error;
        best = code;
        bestSample = sample;
      }
    }
    index = table.nextIndex[row + best];
    predictor = bestSample;
    Place(codes, n, best);
  }
  if (samples.size() % 2 != 0) Place(codes, samples.size(), QuietestCode(table, index, predictor));
  return true;
}

// The search at each effort: how many decoder states survive each sample,
// and how far from the nearest magnitude the candidate codes reach (8 tries
// all sixteen codes).
struct Search {
  std::size_t survivors;
  int reach;
};
constexpr Search kSearches[kMaxEncoderEffort + 1] = {
    {1, 0}, {2, 1}, {4, 1}, {8, 1}, {16, 1}, {32, 2}, {64, 2}, {128, 2}, {256, 3}, {512, 8}};

// Decisions become final once all surviving paths share them: at the end of
// each segment of this many samples the best path fixes the codes of the
// segment before, and the paths that left it are dropped.
constexpr std::size_t kSegment = 1024;

struct Node {
  std::int64_t cost;
  std::int32_t predictor;
  std::int32_t index;
  std::uint32_t tag;     // the survivor at the segment's start that this path passes
  std::uint32_t parent;  // the survivor at the sample before
  std::uint32_t code;
};

// A search over decoder states, one sample at a time: every survivor tries
// the codes near its nearest one, equal states keep the cheaper path, and
// the cheapest few survive.
class Trellis {
 public:
  Trellis(std::span<const std::int16_t> samples, std::span<std::uint8_t> codes,
          const Search& search)
      : samples_(samples),
        codes_(codes),
        search_(search),
        table_(Codes()),
        parents_(2 * kSegment * search.survivors),
        choices_(2 * kSegment * search.survivors) {
    // At most sixteen codes from each survivor.
    const std::size_t candidates = 16 * search.survivors;
    while ((std::size_t{1} << hashBits_) < 2 * candidates) ++hashBits_;
    hashStamp_.assign(std::size_t{1} << hashBits_, 0);
    hashSlot_.assign(std::size_t{1} << hashBits_, 0);
    current_.reserve(candidates);
    next_.reserve(candidates);
    current_.push_back(Node{0, 0, 0, 0, 0, 0});
  }

  bool Run(const std::function<bool(std::size_t)>& progress) {
    const std::size_t count = samples_.size();
    for (std::size_t n = 0; n < count; ++n) {
      if (n % kSegment == 0 && n != 0) {
        if (progress && n % kProgressInterval == 0 && !progress(n)) return false;
        EndSegment(n);
      }
      Advance(n);
    }
    Finish(count);
    return true;
  }

 private:
  std::size_t HistoryAt(std::size_t n) const { return (n % (2 * kSegment)) * search_.survivors; }

  void Expand(const Node& node, std::uint32_t slot, unsigned code, std::int32_t target,
              std::uint64_t stamp) {
    const auto at = static_cast<std::size_t>(node.index) * 16 + code;
    const std::int32_t sample = NextSample(node.predictor, table_.difference8[at]);
    const std::int32_t index = table_.nextIndex[at];
    const std::int64_t cost = node.cost + Squared(sample - target);
    const auto key = static_cast<std::uint32_t>(sample + 32768) | static_cast<std::uint32_t>(index)
                                                                      << 16;
    const std::size_t mask = (std::size_t{1} << hashBits_) - 1;
    for (std::size_t h = (key * 0x9E3779B1u) >> (32 - hashBits_);; h = (h + 1) & mask) {
      if (hashStamp_[h] != stamp) {
        hashStamp_[h] = stamp;
        hashSlot_[h] = static_cast<std::uint32_t>(next_.size());
        next_.push_back(Node{cost, sample, index, node.tag, slot, code});
        return;
      }
      Node& other = next_[hashSlot_[h]];
      if (other.predictor == sample && other.index == index) {
        if (cost < other.cost) other = Node{cost, sample, index, node.tag, slot, code};
        return;
      }
    }
  }

  void Advance(std::size_t n) {
    const std::int32_t target = samples_[n];
    const std::uint64_t stamp = n + 1;
    next_.clear();
    for (std::uint32_t slot = 0; slot < current_.size(); ++slot) {
      const Node node = current_[slot];
      if (search_.reach >= 8) {
        for (unsigned code = 0; code < 16; ++code) Expand(node, slot, code, target, stamp);
        continue;
      }
      // The magnitude m whose difference step × (2m + 1) / 8 is nearest the
      // distance to the target, its neighbours, and for a near target the
      // smallest difference the other way.
      const std::int32_t distance = target - node.predictor;
      const unsigned sign = distance < 0 || target == -32768 ? 8 : 0;
      const int nearest =
          std::min(7, static_cast<int>(4 * std::abs(distance) /
                                       table_.step[static_cast<std::size_t>(node.index)]));
      const int low = std::max(0, nearest - search_.reach);
      // At a clamp every larger magnitude gives the same sample too, each
      // with its own step index.
      const bool clamp = target == 32767 || target == -32768;
      const int high = clamp ? 7 : std::min(7, nearest + search_.reach);
      for (int m = low; m <= high; ++m)
        Expand(node, slot, sign | static_cast<unsigned>(m), target, stamp);
      if (nearest <= search_.reach) Expand(node, slot, sign ^ 8, target, stamp);
    }
    if (next_.size() > search_.survivors) {
      std::nth_element(next_.begin(),
                       next_.begin() + static_cast<std::ptrdiff_t>(search_.survivors) - 1,
                       next_.end(), [](const Node& a, const Node& b) { return a.cost < b.cost; });
      next_.resize(search_.survivors);
    }
    const std::size_t history = HistoryAt(n);
    for (std::size_t slot = 0; slot < next_.size(); ++slot) {
      parents_[history + slot] = static_cast<std::uint16_t>(next_[slot].parent);
      choices_[history + slot] = static_cast<std::uint8_t>(next_[slot].code);
    }
    std::swap(current_, next_);
  }

  std::size_t Best() const {
    return static_cast<std::size_t>(
        std::min_element(current_.begin(), current_.end(),
                         [](const Node& a, const Node& b) { return a.cost < b.cost; }) -
        current_.begin());
  }

  // Writes the codes of samples [from, to) on the path through survivor
  // `slot` after sample to - 1; returns the survivor it passes after sample
  // from - 1.
  std::size_t Commit(std::size_t from, std::size_t to, std::size_t slot) {
    for (std::size_t n = to; n-- > from;) {
      const std::size_t at = HistoryAt(n) + slot;
      Place(codes_, n, choices_[at]);
      slot = parents_[at];
    }
    return slot;
  }

  // Before sample n, a multiple of the segment: the best path fixes the
  // segment before the last, and only the paths that share it go on, each
  // tagged afresh with its own slot.
  void EndSegment(std::size_t n) {
    const std::size_t best = Best();
    const std::uint32_t tag = current_[best].tag;
    if (n >= 2 * kSegment) Commit(n - 2 * kSegment, n - kSegment, tag);
    const std::int64_t base = current_[best].cost;
    const std::size_t history = HistoryAt(n - 1);
    std::size_t kept = 0;
    for (std::size_t slot = 0; slot < current_.size(); ++slot) {
      if (current_[slot].tag != tag) continue;
      current_[kept] = current_[slot];
      current_[kept].cost -= base;
      current_[kept].tag = static_cast<std::uint32_t>(kept);
      parents_[history + kept] = parents_[history + slot];
      choices_[history + kept] = choices_[history + slot];
      ++kept;
    }
    current_.resize(kept);
  }

  void Finish(std::size_t count) {
    if (count == 0) return;
    const std::size_t best = Best();
    const std::size_t start = ((count - 1) / kSegment) * kSegment;  // of the last segment
    const std::size_t slot = Commit(start, count, best);
    if (start >= kSegment) Commit(start - kSegment, start, slot);
    if (count % 2 != 0)
      Place(codes_, count, QuietestCode(table_, current_[best].index, current_[best].predictor));
  }

  std::span<const std::int16_t> samples_;
  std::span<std::uint8_t> codes_;
  Search search_;
  const CodeTable& table_;
  std::vector<std::uint16_t> parents_;
  std::vector<std::uint8_t> choices_;
  int hashBits_ = 4;
  std::vector<std::uint64_t> hashStamp_;
  std::vector<std::uint32_t> hashSlot_;
  std::vector<Node> current_;
  std::vector<Node> next_;
};

}  // namespace

bool EncodeAdpcm(std::span<const std::int16_t> samples, std::span<std::uint8_t> codes, int effort,
                 const std::function<bool(std::size_t)>& progress,
                 std::span<std::int16_t> decoded) {
  if (codes.size() != (samples.size() + 1) / 2) return false;
  if (!decoded.empty() && decoded.size() != 2 * codes.size()) return false;
  effort = std::clamp(effort, kMinEncoderEffort, kMaxEncoderEffort);
  const bool done = effort == kMinEncoderEffort
                        ? EncodeGreedy(samples, codes, progress)
                        : Trellis(samples, codes, kSearches[effort]).Run(progress);
  if (!done) return false;
  if (!decoded.empty()) Replay(codes, decoded);
  return !progress || progress(samples.size());
}

}  // namespace engine
