#include "engine/codec/AdpcmEncoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "engine/codec/AdpcmDecoder.h"

namespace engine {
namespace {

// 4 / step for every step index: how many quarter steps a distance spans,
// to choose the magnitudes worth trying.
struct QuarterSteps {
  std::array<float, 89> perIndex;
  float operator[](std::size_t index) const { return perIndex[index]; }
};

const QuarterSteps& Quarters() {
  static const QuarterSteps table = [] {
    QuarterSteps t{};
    for (int index = 0; index < 89; ++index)
      t.perIndex[static_cast<std::size_t>(index)] = 4.0f / static_cast<float>(StepSize(index));
    return t;
  }();
  return table;
}

inline std::int64_t Squared(std::int32_t d) { return static_cast<std::int64_t>(d) * d; }

// Past the last sample of an odd count the code only has to leave the
// sample as it is: the one that changes it least.
std::uint8_t QuietestCode(std::int32_t index, std::int32_t predictor) {
  std::uint8_t best = 0;
  for (std::uint8_t code = 1; code < 16; ++code) {
    if (std::abs(NextSample(index, predictor, code) - predictor) <
        std::abs(NextSample(index, predictor, best) - predictor))
      best = code;
  }
  return best;
}

void Place(std::span<std::uint8_t> codes, std::size_t n, unsigned code) {
  auto& byte = codes[n / 2];
  byte = (n % 2 == 0) ? static_cast<std::uint8_t>((byte & 0xF0) | code)
                      : static_cast<std::uint8_t>((byte & 0x0F) | code << 4);
}

// What the decoder gives for the chosen codes, into `decoded` (2 ×
// codes.size() samples), and its squared error against `samples`.
double Replay(std::span<const std::int16_t> samples, std::span<const std::uint8_t> codes,
              std::span<std::int16_t> decoded) {
  DecoderState start;
  DecodeSamples(start, codes.data(), codes.size(), decoded.data());
  double error = 0;
  for (std::size_t n = 0; n < samples.size(); ++n)
    error += static_cast<double>(Squared(decoded[n] - samples[n]));
  return error;
}

constexpr std::size_t kProgressInterval = 1 << 14;

// The least squared error that one code from (index, predictor) can leave
// at `target`, trying the magnitudes around the nearest one.
std::int64_t LeastError(std::int32_t index, std::int32_t predictor, std::int32_t target) {
  const std::int32_t distance = target - predictor;
  const unsigned sign = distance < 0 ? 8 : 0;
  const int nearest = std::min(7, static_cast<int>(static_cast<float>(std::abs(distance)) *
                                                   Quarters()[static_cast<std::size_t>(index)]));
  std::int64_t least = INT64_MAX;
  for (int m = std::max(0, nearest - 1); m <= std::min(7, nearest + 1); ++m) {
    const std::int32_t sample =
        NextSample(index, predictor, static_cast<std::uint8_t>(sign | static_cast<unsigned>(m)));
    least = std::min(least, Squared(sample - target));
  }
  return least;
}

// One code at a time: the code whose sample, and the best next sample after
// it, are nearest their targets.
bool EncodeGreedy(std::span<const std::int16_t> samples, std::span<std::uint8_t> codes,
                  const std::function<bool(std::size_t)>& progress) {
  std::int32_t index = 0;
  std::int32_t predictor = 0;
  for (std::size_t n = 0; n < samples.size(); ++n) {
    if (progress && n % kProgressInterval == 0 && n != 0 && !progress(n)) return false;
    const std::int32_t target = samples[n];
    const bool last = n + 1 == samples.size();
    std::uint8_t best = 0;
    std::int64_t bestError = INT64_MAX;
    std::int32_t bestSample = 0;
    for (std::uint8_t code = 0; code < 16; ++code) {
      const std::int32_t sample = NextSample(index, predictor, code);
      std::int64_t error = Squared(sample - target);
      if (error >= bestError) continue;
      if (!last) error += LeastError(NextStepIndex(index, code), sample, samples[n + 1]);
      if (error < bestError) {
        bestError = error;
        best = code;
        bestSample = sample;
      }
    }
    index = NextStepIndex(index, best);
    predictor = bestSample;
    Place(codes, n, best);
  }
  if (samples.size() % 2 != 0) Place(codes, samples.size(), QuietestCode(index, predictor));
  return true;
}

// The search at each effort. The future of a path depends mostly on its
// step index, and the cheapest path so far is often not the one whose step
// index suits what follows: so the cheapest state of every step index
// survives, and with it the `extra` cheapest of the others. Each survivor
// tries the magnitudes from `down` below to `up` above its nearest one (all
// sixteen codes when both are 7); states whose step indices are equal and
// whose predictors differ only below bit `merge` count as one.
struct Search {
  std::size_t extra;
  int up;
  int down;
  int merge;
};
constexpr Search kSearches[kMaxEncoderEffort + 1] = {
    {0, 0, 0, 0},  // greedy, not a search
    {0, 2, 1, 2},  {0, 3, 1, 2},  {4, 3, 1, 2},   {8, 3, 1, 2},   {16, 3, 1, 2},
    {32, 3, 1, 2}, {64, 4, 2, 2}, {128, 4, 2, 1}, {256, 7, 7, 1},
};

// Decisions become final once all surviving paths share them: at the end of
// each segment of this many samples the best path fixes the codes of the
// segment before, and the paths that left it are dropped.
constexpr std::size_t kSegment = 1024;

struct Node {
  std::int64_t cost;
  std::int32_t predictor;
  std::uint16_t index;
  std::uint16_t tag;  // the survivor at the segment's start that this path passes
};

struct Candidate {
  std::int64_t cost;
  std::int32_t predictor;
  std::uint8_t index;
  std::uint8_t code;
  std::uint16_t parent;  // the survivor at the sample before
};

// Where the candidate of one merged state is, valid for the sample whose
// number is in `stamp`.
struct Bucket {
  std::uint32_t stamp;
  std::uint32_t at;
};

constexpr bool Cheaper(const Candidate& a, const Candidate& b) { return a.cost < b.cost; }

// A search over decoder states, one sample at a time, in the decoder's exact
// arithmetic: merging and pruning only decide which paths go on.
class Trellis {
 public:
  Trellis(std::span<const std::int16_t> samples, std::span<std::uint8_t> codes,
          const Search& search)
      : samples_(samples),
        codes_(codes),
        search_(search),
        survivors_(89 + search.extra),
        parents_(2 * kSegment * survivors_),
        choices_(2 * kSegment * survivors_),
        candidates_(16 * survivors_),
        others_(16 * survivors_) {
    int bits = 4;
    while ((std::size_t{1} << bits) < 2 * candidates_.size()) ++bits;
    buckets_.assign(std::size_t{1} << bits, Bucket{0, 0});
    hashShift_ = 32 - bits;
    current_.reserve(survivors_);
    next_.reserve(survivors_);
    current_.push_back(Node{0, 0, 0, 0});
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
  std::size_t HistoryAt(std::size_t n) const { return (n % (2 * kSegment)) * survivors_; }

  void Expand(const Node& node, std::uint16_t slot, unsigned code, std::int32_t target,
              std::uint32_t stamp) {
    const auto nibble = static_cast<std::uint8_t>(code);
    const std::int32_t sample = NextSample(node.index, node.predictor, nibble);
    const std::int64_t cost = node.cost + Squared(sample - target);
    const auto index = static_cast<std::uint8_t>(NextStepIndex(node.index, nibble));
    // Hopeless: dearer than the cheapest of its step index so far, and than
    // the extra survivors of the sample before were above their cheapest.
    if (cost >= indexBest_[index] && cost > runningMin_ + spread_) return;
    indexBest_[index] = std::min(indexBest_[index], cost);
    runningMin_ = std::min(runningMin_, cost);
    const std::uint32_t key = (static_cast<std::uint32_t>(sample + 32768) >> search_.merge) |
                              static_cast<std::uint32_t>(index) << 16;
    const std::size_t mask = buckets_.size() - 1;
    for (std::size_t h = (key * 0x9E3779B1u) >> hashShift_;; h = (h + 1) & mask) {
      Bucket& bucket = buckets_[h];
      const Candidate fresh{cost, sample, index, static_cast<std::uint8_t>(code), slot};
      if (bucket.stamp != stamp) {
        bucket = Bucket{stamp, static_cast<std::uint32_t>(count_)};
        candidates_[count_++] = fresh;
        return;
      }
      Candidate& other = candidates_[bucket.at];
      if (other.index == index && ((other.predictor ^ sample) >> search_.merge) == 0) {
        if (cost < other.cost) other = fresh;
        return;
      }
    }
  }

  void Advance(std::size_t n) {
    const std::int32_t target = samples_[n];
    const auto stamp = static_cast<std::uint32_t>(n + 1);
    if (stamp == 0) std::fill(buckets_.begin(), buckets_.end(), Bucket{0, 0});  // wrapped
    count_ = 0;
    indexBest_.fill(INT64_MAX);
    runningMin_ = INT64_MAX / 2;
    // At a clamp every larger magnitude gives the same sample too, each
    // with its own step index.
    const bool clamp = target == 32767 || target == -32768;
    const bool all = search_.up >= 7 && search_.down >= 7;
    for (std::size_t slot = 0; slot < current_.size(); ++slot) {
      const Node node = current_[slot];
      const auto from = static_cast<std::uint16_t>(slot);
      if (all) {
        for (unsigned code = 0; code < 16; ++code) Expand(node, from, code, target, stamp);
        continue;
      }
      // The magnitude m whose difference step × (2m + 1) / 8 is nearest the
      // distance to the target (a float estimate is enough to choose
      // candidates), the magnitudes around it, and for a near target the
      // smallest difference the other way.
      const std::int32_t distance = target - node.predictor;
      const unsigned sign = distance < 0 || target == -32768 ? 8 : 0;
      const int nearest = std::min(
          7, static_cast<int>(static_cast<float>(std::abs(distance)) * Quarters()[node.index]));
      const int low = std::max(0, nearest - search_.down);
      const int high = clamp ? 7 : std::min(7, nearest + search_.up);
      for (int m = low; m <= high; ++m)
        Expand(node, from, sign | static_cast<unsigned>(m), target, stamp);
      if (nearest <= search_.down) Expand(node, from, sign ^ 8, target, stamp);
    }
    Select();
    const std::size_t history = HistoryAt(n);
    next_.clear();
    for (std::size_t k = 0; k < count_; ++k) {
      const Candidate& c = candidates_[k];
      next_.push_back(Node{c.cost, c.predictor, c.index, current_[c.parent].tag});
      parents_[history + k] = c.parent;
      choices_[history + k] = c.code;
    }
    std::swap(current_, next_);
  }

  // Keeps the cheapest candidate of every step index, then the extra
  // cheapest of the others, at the front of candidates_.
  void Select() {
    std::array<std::int32_t, 89> cheapest;
    cheapest.fill(-1);
    for (std::size_t k = 0; k < count_; ++k) {
      std::int32_t& at = cheapest[candidates_[k].index];
      if (at < 0 || Cheaper(candidates_[k], candidates_[static_cast<std::size_t>(at)]))
        at = static_cast<std::int32_t>(k);
    }
    std::size_t kept = 0;
    std::size_t others = 0;
    std::int64_t lowest = INT64_MAX;
    for (std::size_t k = 0; k < count_; ++k) {
      const Candidate c = candidates_[k];
      if (cheapest[c.index] == static_cast<std::int32_t>(k)) {
        candidates_[kept++] = c;  // kept <= k: nothing unread is overwritten
        lowest = std::min(lowest, c.cost);
      } else {
        others_[others++] = c;
      }
    }
    const std::size_t take = std::min(others, search_.extra);
    if (take < others)
      std::nth_element(others_.begin(), others_.begin() + static_cast<std::ptrdiff_t>(take),
                       others_.begin() + static_cast<std::ptrdiff_t>(others), Cheaper);
    std::int64_t highest = lowest;
    for (std::size_t k = 0; k < take; ++k) {
      candidates_[kept++] = others_[k];
      highest = std::max(highest, others_[k].cost);
    }
    count_ = kept;
    // The next sample's extra survivors are likely within this of its cheapest.
    spread_ = take == 0 ? 0 : (highest - lowest) * 3 / 2;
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
    const std::uint16_t tag = current_[best].tag;
    if (n >= 2 * kSegment) Commit(n - 2 * kSegment, n - kSegment, tag);
    const std::int64_t base = current_[best].cost;
    const std::size_t history = HistoryAt(n - 1);
    std::size_t kept = 0;
    for (std::size_t slot = 0; slot < current_.size(); ++slot) {
      if (current_[slot].tag != tag) continue;
      current_[kept] = current_[slot];
      current_[kept].cost -= base;
      current_[kept].tag = static_cast<std::uint16_t>(kept);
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
      Place(codes_, count, QuietestCode(current_[best].index, current_[best].predictor));
  }

  std::span<const std::int16_t> samples_;
  std::span<std::uint8_t> codes_;
  Search search_;
  std::size_t survivors_;  // at most
  std::vector<std::uint16_t> parents_;
  std::vector<std::uint8_t> choices_;
  std::vector<Bucket> buckets_;
  int hashShift_ = 0;
  std::vector<Candidate> candidates_;
  std::vector<Candidate> others_;
  std::size_t count_ = 0;
  std::array<std::int64_t, 89> indexBest_{};
  std::int64_t runningMin_ = 0;
  std::int64_t spread_ = INT64_MAX / 4;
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
  // Progress comes from the search when there is one; the greedy pass is quick.
  if (!EncodeGreedy(samples, codes, effort == kMinEncoderEffort ? progress : nullptr)) return false;
  if (effort > kMinEncoderEffort) {
    // The search keeps the greedy codes where, on rough input such as
    // full-scale noise, its pruning lost the path they take.
    std::vector<std::uint8_t> searched(codes.size());
    if (!Trellis(samples, searched, kSearches[effort]).Run(progress)) return false;
    std::vector<std::int16_t> scratch(2 * codes.size());
    if (Replay(samples, searched, scratch) <= Replay(samples, codes, scratch))
      std::copy(searched.begin(), searched.end(), codes.begin());
  }
  if (!decoded.empty()) Replay(samples, codes, decoded);
  return !progress || progress(samples.size());
}

}  // namespace engine
