#include "engine/AdpcmEncoder.h"

#include <algorithm>
#include <array>

#include "engine/AdpcmDecoder.h"

namespace engine {
namespace {

// Every (step index, code) pair's signed difference in eighths and next step
// index, taken from the decoder's own tables.
struct CodeTable {
  std::array<std::int32_t, 89 * 16> difference8;
  std::array<std::uint8_t, 89 * 16> nextIndex;
};

const CodeTable& Codes() {
  static const CodeTable table = [] {
    CodeTable t{};
    for (int index = 0; index < 89; ++index) {
      for (int code = 0; code < 16; ++code) {
        const auto at = static_cast<std::size_t>(index * 16 + code);
        const std::int32_t difference8 = StepSize(index) * (2 * (code & 7) + 1);
        t.difference8[at] = (code & 8) ? -difference8 : difference8;
        t.nextIndex[at] =
            static_cast<std::uint8_t>(NextStepIndex(index, static_cast<std::uint8_t>(code)));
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

constexpr std::size_t kProgressInterval = 1 << 14;

// One code at a time: the code whose sample is nearest the target.
bool EncodeGreedy(std::span<const std::int16_t> samples, std::span<std::uint8_t> codes,
                  const std::function<bool(std::size_t)>& progress,
                  std::span<std::int16_t> decoded) {
  const CodeTable& table = Codes();
  std::int32_t index = 0;
  std::int32_t predictor = 0;
  const std::size_t total = codes.size() * 2;
  for (std::size_t n = 0; n < total; ++n) {
    if (progress && n % kProgressInterval == 0 && n != 0 && !progress(n)) return false;
    // Past the last sample the target is the sample itself: change it least.
    const std::int32_t target = n < samples.size() ? samples[n] : predictor;
    const auto row = static_cast<std::size_t>(index) * 16;
    unsigned best = 0;
    std::int64_t bestError = INT64_MAX;
    std::int32_t bestSample = 0;
    for (unsigned code = 0; code < 16; ++code) {
      const std::int32_t sample = NextSample(predictor, table.difference8[row + code]);
      const std::int64_t error = static_cast<std::int64_t>(sample - target) * (sample - target);
      if (error < bestError) {
        bestError = error;
        best = code;
        bestSample = sample;
      }
    }
    index = table.nextIndex[row + best];
    predictor = bestSample;
    auto& byte = codes[n / 2];
    byte = (n % 2 == 0) ? static_cast<std::uint8_t>(best)
                        : static_cast<std::uint8_t>(byte | best << 4);
    if (!decoded.empty()) decoded[n] = static_cast<std::int16_t>(bestSample);
  }
  return !progress || progress(total);
}

}  // namespace

bool EncodeAdpcm(std::span<const std::int16_t> samples, std::span<std::uint8_t> codes, int effort,
                 const std::function<bool(std::size_t)>& progress,
                 std::span<std::int16_t> decoded) {
  (void)effort;
  if (codes.size() != (samples.size() + 1) / 2) return false;
  if (!decoded.empty() && decoded.size() != 2 * codes.size()) return false;
  return EncodeGreedy(samples, codes, progress, decoded);
}

}  // namespace engine
