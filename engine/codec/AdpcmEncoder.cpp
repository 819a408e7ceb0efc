#include "engine/codec/AdpcmEncoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/codec/AdpcmDecoder.h"

namespace engine {
namespace {

// 4 / step for every step index: how many quarter steps a distance spans,
// to choose the magnitudes the greedy pass tries.
struct PerStep {
  std::array<float, 89> perIndex;
  float operator[](std::size_t index) const { return perIndex[index]; }
};

PerStep Fractions(float parts) {
  PerStep t{};
  for (int index = 0; index < 89; ++index)
    t.perIndex[static_cast<std::size_t>(index)] = parts / static_cast<float>(StepSize(index));
  return t;
}

const PerStep& Quarters() {
  static const PerStep table = Fractions(4);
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
double Replay(DecoderState start, std::span<const std::int16_t> samples,
              std::span<const std::uint8_t> codes, std::span<std::int16_t> decoded) {
  DecodeSamples(start, codes.data(), codes.size(), decoded.data());
  double error = 0;
  for (std::size_t n = 0; n < samples.size(); ++n)
    error += static_cast<double>(Squared(decoded[n] - samples[n]));
  return error;
}

// Progress is told every this many samples: at the highest effort a few
// tenths of a second of work, so that a progress line moves within a block.
constexpr std::size_t kProgressInterval = 1 << 12;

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
bool EncodeGreedy(const DecoderState& start, std::span<const std::int16_t> samples,
                  std::span<std::uint8_t> codes, const std::function<bool(std::size_t)>& progress) {
  std::int32_t index = start.StepIndex;
  std::int32_t predictor = start.Predictor;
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
// survives, and with it the `extra` cheapest of the others. States whose
// step indices are equal and whose predictors differ only below bit `merge`
// count as one, the cheaper: that keeps the survivors apart, where the
// futures differ. (With the paths merged that finely, the extra survivors
// crowd around the best path and the search gains less from them.)
struct Search {
  std::size_t extra;
  int merge;
};
constexpr Search kSearches[kMaxEncoderEffort + 1] = {
    {0, 0},  // greedy, not a search
    {0, 6}, {4, 6}, {8, 6}, {16, 6}, {32, 6}, {96, 5}, {128, 5}, {256, 5}, {512, 5},
};

// The codes worth trying from a state: any of the smallest magnitudes (0 to
// 3, either sign) moves the step index down one, and each larger magnitude
// moves it its own way up. So the two codes of the smallest magnitudes whose
// samples lie nearest the target, and each larger magnitude toward it,
// reach every step index that a code can reach, each with the codes nearest
// the target. A sample lies an odd number of eighths of the step away,
// ±(2m + 1): `nearest` is the odd number next to the target's distance, and
// `second` the one beyond it on the target's side (or the one inside, at
// the end of the range).
struct SmallCodes {
  std::array<std::array<std::uint8_t, 2>, 16> byHalfEighths;  // by (floor(q / 2) + 4) × 2 + beyond
};

constexpr std::uint8_t CodeOfOdd(int odd) {
  return static_cast<std::uint8_t>((odd < 0 ? 8 : 0) | ((odd < 0 ? -odd : odd) - 1) / 2);
}

constexpr SmallCodes BuildSmallCodes() {
  SmallCodes t{};
  for (int half = -4; half < 4; ++half) {
    const int nearest = 2 * half + 1;
    for (int beyond = 0; beyond < 2; ++beyond) {
      int second = beyond ? nearest + 2 : nearest - 2;
      if (second > 7 || second < -7) second = 2 * nearest - second;
      t.byHalfEighths[static_cast<std::size_t>((half + 4) * 2 + beyond)] = {CodeOfOdd(nearest),
                                                                            CodeOfOdd(second)};
    }
  }
  return t;
}

constexpr SmallCodes kSmallCodes = BuildSmallCodes();

// The step index that each of the candidate codes' places leaves, by the
// step index before: the smallest magnitudes', then magnitudes 4 to 7.
struct NextIndices {
  std::array<std::array<std::uint8_t, 6>, 89> byIndex;
};

constexpr NextIndices BuildNextIndices() {
  NextIndices t{};
  for (int index = 0; index < 89; ++index) {
    auto& next = t.byIndex[static_cast<std::size_t>(index)];
    next[0] = next[1] = static_cast<std::uint8_t>(NextStepIndex(index, 0));
    for (std::uint8_t m = 4; m < 8; ++m)
      next[m - 2] = static_cast<std::uint8_t>(NextStepIndex(index, m));
  }
  return t;
}

constexpr NextIndices kNextIndices = BuildNextIndices();

// 8 × 65536 / step, rounded, for every step index: a distance times it,
// shifted down 16 bits, is about the distance in eighths of the step.
// Integers, so that every build chooses the same codes.
struct EighthsPerStep {
  std::array<std::int32_t, 89> scaled;
};

constexpr EighthsPerStep BuildEighthsPerStep() {
  EighthsPerStep t{};
  for (int index = 0; index < 89; ++index)
    t.scaled[static_cast<std::size_t>(index)] = (8 * 65536 + StepSize(index) / 2) / StepSize(index);
  return t;
}

constexpr EighthsPerStep kEighthsPerStep = BuildEighthsPerStep();

// The candidate codes from step index `index` and `predictor` for
// `target`. A target at a bound is reached by every code that would pass
// it: of the smallest magnitudes, the largest toward it reaches it if any
// does (and those all leave the same step index); a target that is the
// predictor itself at a bound, by every larger magnitude into that bound.
inline void CandidateCodes(std::int32_t target, std::int32_t predictor, std::size_t index,
                           std::uint8_t* codes) {
  const std::int32_t distance = target - predictor;
  const std::int64_t scaled = std::int64_t{distance} * kEighthsPerStep.scaled[index];
  const auto eighths = static_cast<std::int32_t>(scaled >> 16);  // the floor, -70000..70000
  const std::int32_t floorHalf = std::clamp(eighths >> 1, -4, 3);
  const bool beyond = eighths >= 2 * floorHalf + 1;  // not below the nearest odd number
  const auto& small =
      kSmallCodes.byHalfEighths[static_cast<std::size_t>((floorHalf + 4) * 2 + beyond)];
  codes[0] = small[0];
  codes[1] = target == kMaxSample ? 3 : target == kMinSample ? 11 : small[1];
  const bool down = distance < 0 || (distance == 0 && predictor == kMinSample);
  const std::uint8_t sign = down ? 8 : 0;
  for (std::uint8_t m = 4; m < 8; ++m) codes[m - 2] = static_cast<std::uint8_t>(sign | m);
}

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

// Where the candidate of one merged state is, valid for the sample whose
// number is in `stamp`.
struct Bucket {
  std::uint32_t stamp;
  std::uint32_t at;
};

// A search over decoder states, one sample at a time, in the decoder's exact
// arithmetic: merging and pruning only decide which paths go on.
class Trellis {
 public:
  Trellis(const DecoderState& start, std::span<const std::int16_t> samples,
          std::span<std::uint8_t> codes, const Search& search)
      : samples_(samples),
        codes_(codes),
        search_(search),
        survivors_(89 + search.extra),
        parents_(2 * kSegment * survivors_),
        choices_(2 * kSegment * survivors_),
        cost_(kCandidatesPerState * survivors_),
        sample_(cost_.size()),
        index_(cost_.size()),
        code_(cost_.size()),
        parent_(cost_.size()),
        within_(cost_.size()),
        others_(cost_.size()) {
    int bits = 4;
    while ((std::size_t{1} << bits) < 2 * cost_.size()) ++bits;
    buckets_.assign(std::size_t{1} << bits, Bucket{0, 0});
    hashShift_ = 32 - bits;
    current_.reserve(survivors_);
    next_.reserve(survivors_);
    current_.push_back(Node{0, start.Predictor, static_cast<std::uint16_t>(start.StepIndex), 0});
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
  static constexpr std::size_t kCandidatesPerState = 6;
  // Below step index 20 (a step of 50) the search keeps a quarter of its
  // extra survivors, below 50 (a step of 876) half of them.
  static constexpr std::size_t kQuietIndex = 20;
  static constexpr std::size_t kMiddleIndex = 50;
  static constexpr std::size_t kIndexSurvivors = 24;

  std::size_t HistoryAt(std::size_t n) const { return (n % (2 * kSegment)) * survivors_; }

  // Every survivor's candidate codes, in the arrays of candidates, and the
  // cheapest candidate of every step index. Through local pointers: the
  // byte stores could otherwise alias the vectors' own pointers.
  void Expand(std::int32_t target) {
    cheapest_.fill(INT64_MAX);
    std::int64_t* const costs = cost_.data();
    std::int32_t* const samples = sample_.data();
    std::uint8_t* const indices = index_.data();
    std::uint8_t* const codes = code_.data();
    std::uint16_t* const parents = parent_.data();
    std::size_t k = 0;
    for (std::size_t slot = 0; slot < current_.size(); ++slot) {
      const Node node = current_[slot];
      std::uint8_t tried[kCandidatesPerState];
      CandidateCodes(target, node.predictor, node.index, tried);
      // Each code's step index: the two smallest magnitudes share one.
      const auto& next = kNextIndices.byIndex[node.index];
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 6
#endif
      for (std::size_t c = 0; c < kCandidatesPerState; ++c, ++k) {
        const std::int32_t sample = NextSample(node.index, node.predictor, tried[c]);
        const std::int64_t cost = node.cost + Squared(sample - target);
        costs[k] = cost;
        samples[k] = sample;
        indices[k] = next[c];
        codes[k] = tried[c];
        parents[k] = static_cast<std::uint16_t>(slot);
        const bool cheaper = cost < cheapest_[next[c]];
        cheapest_[next[c]] = cheaper ? cost : cheapest_[next[c]];
        cheapestAt_[next[c]] = cheaper ? static_cast<std::uint32_t>(k) : cheapestAt_[next[c]];
      }
    }
    count_ = k;
  }

  // A fresh table of merged states: a new stamp, and when the stamps wrap,
  // a cleared table.
  std::uint32_t NextStamp() {
    if (++stamp_ == 0) {
      std::fill(buckets_.begin(), buckets_.end(), Bucket{0, 0});
      stamp_ = 1;
    }
    return stamp_;
  }

  std::uint32_t Key(std::size_t k) const {
    return (static_cast<std::uint32_t>(sample_[k] + 32768) >> search_.merge) |
           static_cast<std::uint32_t>(index_[k]) << 16;
  }

  // The position in others_ of the candidate that holds k's merged state in
  // the table of this stamp; or, when none does, k entered at position
  // `fresh`, which is returned.
  std::uint32_t Holder(std::uint32_t k, std::uint32_t fresh, std::uint32_t stamp) {
    const std::uint32_t key = Key(k);
    const std::size_t mask = buckets_.size() - 1;
    for (std::size_t h = (key * 0x9E3779B1u) >> hashShift_;; h = (h + 1) & mask) {
      Bucket& bucket = buckets_[h];
      if (bucket.stamp != stamp) {
        bucket = Bucket{stamp, fresh};
        return fresh;
      }
      if (Key(others_[bucket.at]) == key) return bucket.at;
    }
  }

  void Advance(std::size_t n) {
    Expand(samples_[n]);
    std::int64_t lowest = INT64_MAX;
    for (std::int64_t c : cheapest_) lowest = std::min(lowest, c);
    // The extra survivors: the cheapest of the rest, one a merged state and
    // none in the state of a step index's cheapest. Only candidates within
    // the spread of the sample before are looked at, unless that leaves too
    // few while others lie beyond it.
    // The error of a stretch grows with the square of its step: quiet and
    // middling stretches, where the best path's step is small, add little
    // to the whole, and fewer extra survivors do there.
    std::size_t lowestIndex = 0;
    while (cheapest_[lowestIndex] != lowest) ++lowestIndex;
    extra_ = lowestIndex < kQuietIndex    ? search_.extra / 4
             : lowestIndex < kMiddleIndex ? search_.extra / 2
                                          : search_.extra;
    std::size_t others = GatherOthers(lowest + spread_);
    if (others < extra_ && beyond_ > 0) others = GatherOthers(INT64_MAX);
    const std::size_t take = std::min(others, extra_);
    auto byCost = [this](std::uint32_t a, std::uint32_t b) { return cost_[a] < cost_[b]; };
    if (take < others)
      std::nth_element(others_.begin(), others_.begin() + static_cast<std::ptrdiff_t>(take),
                       others_.begin() + static_cast<std::ptrdiff_t>(others), byCost);
    std::int64_t highest = lowest;
    for (std::size_t k = 0; k < take; ++k) highest = std::max(highest, cost_[others_[k]]);
    // The next sample's extra survivors are likely within this of its
    // cheapest (all of them when there were too few); a step index's
    // cheapest far beyond them is not worth going on with.
    spread_ = take < extra_ ? INT64_MAX / 4 : (highest - lowest) * 3 / 2;
    // A step index's cheapest far beyond the extra survivors is not worth
    // going on with, unless it is among the kIndexSurvivors cheapest: those
    // always go on, lest a loud stretch, where the extra survivors crowd
    // together, leave too few step indices to turn to.
    std::array<std::int64_t, 89> ranked = cheapest_;
    std::nth_element(ranked.begin(), ranked.begin() + (kIndexSurvivors - 1), ranked.end());
    const std::int64_t hopeless =
        std::max(ranked[kIndexSurvivors - 1],
                 take == 0 ? INT64_MAX : lowest + std::min(INT64_MAX / 64, highest - lowest) * 16);

    std::uint16_t* const parents = parents_.data() + HistoryAt(n);
    std::uint8_t* const choices = choices_.data() + HistoryAt(n);
    next_.resize(survivors_);
    std::size_t kept = 0;
    auto keep = [&](std::size_t k) {
      next_[kept] = Node{cost_[k], sample_[k], index_[k], current_[parent_[k]].tag};
      parents[kept] = parent_[k];
      choices[kept] = code_[k];
      ++kept;
    };
    for (std::size_t j = 0; j < 89; ++j) {
      if (cheapest_[j] <= hopeless) keep(cheapestAt_[j]);
    }
    for (std::size_t k = 0; k < take; ++k) keep(others_[k]);
    next_.resize(kept);
    std::swap(current_, next_);
  }

  // The candidates within `limit`, other than the cheapest of each step
  // index, into others_, one for each merged state (its cheapest); returns
  // how many.
  std::size_t GatherOthers(std::int64_t limit) {
    // Those within the limit first, without a branch: most are not.
    std::size_t within = 0;
    for (std::size_t k = 0; k < count_; ++k) {
      within_[within] = static_cast<std::uint32_t>(k);
      within += cost_[k] <= limit ? 1 : 0;
    }
    beyond_ = count_ - within;
    const std::uint32_t stamp = NextStamp();
    std::size_t others = 0;
    for (std::size_t w = 0; w < within; ++w) {
      const std::uint32_t k = within_[w];
      const std::uint32_t cheapest = cheapestAt_[index_[k]];
      if (cheapest == k || ((sample_[k] ^ sample_[cheapest]) >> search_.merge) == 0) continue;
      others_[others] = k;  // where a fresh state goes
      const std::uint32_t at = Holder(k, static_cast<std::uint32_t>(others), stamp);
      if (at == others) {
        ++others;
      } else if (cost_[k] < cost_[others_[at]]) {
        others_[at] = k;  // another holds the state: the cheaper stays
      }
    }
    return others;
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
  std::uint32_t stamp_ = 0;
  // The candidates of the sample at hand.
  std::vector<std::int64_t> cost_;
  std::vector<std::int32_t> sample_;
  std::vector<std::uint8_t> index_;
  std::vector<std::uint8_t> code_;
  std::vector<std::uint16_t> parent_;  // the survivor at the sample before
  std::size_t count_ = 0;
  std::array<std::int64_t, 89> cheapest_{};     // the cost of each step index's cheapest
  std::array<std::uint32_t, 89> cheapestAt_{};  // and where it is
  std::vector<std::uint32_t> within_;           // candidates within the spread
  std::size_t beyond_ = 0;                      // and how many lie beyond it
  std::size_t extra_ = 0;                       // extra survivors at this sample
  std::vector<std::uint32_t> others_;           // candidates for the extra survivors
  std::int64_t spread_ = INT64_MAX / 4;
  std::vector<Node> current_;
  std::vector<Node> next_;
};

}  // namespace

bool EncodeAdpcmFrom(DecoderState& state, std::span<const std::int16_t> samples,
                     std::span<std::uint8_t> codes, int effort,
                     const std::function<bool(std::size_t)>& progress,
                     std::span<std::int16_t> decoded) {
  if (codes.size() != (samples.size() + 1) / 2) return false;
  if (!decoded.empty() && decoded.size() != 2 * codes.size()) return false;
  effort = std::clamp(effort, kMinEncoderEffort, kMaxEncoderEffort);
  const DecoderState start = state;
  // Progress comes from the search when there is one; the greedy pass is quick.
  if (!EncodeGreedy(start, samples, codes, effort == kMinEncoderEffort ? progress : nullptr)) {
    return false;
  }
  std::vector<std::int16_t> scratch(2 * codes.size());
  if (effort > kMinEncoderEffort) {
    // The search keeps the greedy codes where, on rough input such as
    // full-scale noise, its pruning lost the path they take.
    std::vector<std::uint8_t> searched(codes.size());
    if (!Trellis(start, samples, searched, kSearches[effort]).Run(progress)) return false;
    if (Replay(start, samples, searched, scratch) <= Replay(start, samples, codes, scratch))
      std::copy(searched.begin(), searched.end(), codes.begin());
  }
  // What the decoder gives for the chosen codes, and where they leave it.
  if (!decoded.empty()) Replay(start, samples, codes, decoded);
  DecodeSamples(state, codes.data(), codes.size(), scratch.data());
  return !progress || progress(samples.size());
}

bool EncodeAdpcm(std::span<const std::int16_t> samples, std::span<std::uint8_t> codes, int effort,
                 const std::function<bool(std::size_t)>& progress,
                 std::span<std::int16_t> decoded) {
  DecoderState start;
  return EncodeAdpcmFrom(start, samples, codes, effort, progress, decoded);
}

}  // namespace engine
