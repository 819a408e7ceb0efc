#include "engine/codec/AdpcmDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace engine {

std::int32_t DecodeNibble(std::int32_t& stepIndex, std::int32_t predictor, std::uint8_t code) {
  const std::int32_t sample = NextSample(stepIndex, predictor, code);
  stepIndex = NextStepIndex(stepIndex, code);
  return sample;
}

namespace {

// The byte-at-a-time decoder's tables, built from the rule in the header.
//
// Since 8p is a multiple of 8, truncating (8p + d8) / 8 toward zero, with
// d8 = ±step × (2m + 1), gives p + floor(d8 / 8) when that is 0 or more and
// p + ceil(d8 / 8) otherwise. A result of 0 or more can only pass the upper
// clamp, a negative one only the lower. Both clamps are comparisons of p with
// bounds known before p is, so the predictor's chain is a comparison and two
// selections per sample; the sums and bounds are computed beside it.
//
// The step index moves by the code alone, so one lookup by (step index, code
// byte) gives the index after both codes of the byte: the only load on the
// index's chain, once a byte instead of once a code. The same position in a
// second table gives where the second code's sums and bounds are. Only the
// rows of the step indices met are read, a few kilobytes.
struct NibbleStep {
  std::int32_t up;    // floor(d8 / 8), the difference when p + up >= 0
  std::int32_t down;  // ceil(d8 / 8), the difference otherwise
  std::int32_t high;  // 32767 - up: above it the sample clamps at 32767
  std::int32_t low;   // -32768 - down: below it the sample clamps at -32768
};

// Far enough from zero that p ± the largest difference keeps p's sign:
// there the truncation is the floor (p > 0) or the ceiling (p < 0).
constexpr std::int32_t kFarPredictor = 65536;

struct ByteTables {
  std::array<NibbleStep, 89 * 16> steps;  // by step index × 16 + code
  // By step index × 256 + code byte.
  std::array<std::uint16_t, 89 * 256> nextRow;     // the next step index × 256
  std::array<std::uint16_t, 89 * 256> secondCode;  // index between the codes × 16 + high code
};

constexpr ByteTables BuildByteTables() {
  ByteTables table{};
  for (int index = 0; index < 89; ++index) {
    for (std::uint8_t code = 0; code < 16; ++code) {
      const auto at = static_cast<std::size_t>(index * 16 + code);
      NibbleStep& step = table.steps[at];
      step.up = UnclampedSample(index, kFarPredictor, code) - kFarPredictor;
      step.down = UnclampedSample(index, -kFarPredictor, code) + kFarPredictor;
      step.high = kMaxSample - step.up;
      step.low = kMinSample - step.down;
    }
    // Code bytes are read low nibble first.
    for (std::uint8_t low = 0; low < 16; ++low) {
      const int middle = NextStepIndex(index, low);
      for (std::uint8_t high = 0; high < 16; ++high) {
        const auto at = static_cast<std::size_t>(index * 256 + high * 16 + low);
        table.nextRow[at] = static_cast<std::uint16_t>(NextStepIndex(middle, high) * 256);
        table.secondCode[at] = static_cast<std::uint16_t>(middle * 16 + high);
      }
    }
  }
  return table;
}

constexpr ByteTables kByteTables = BuildByteTables();

// Both sums exist before either selection, so the compiler selects with
// conditional moves; left to itself, GCC branches around one of the sums, and
// that branch mispredicts on about every other sample of noisy codes. The
// empty statement only pins the value in a register; other compilers get the
// same arithmetic without it.
inline void Materialise([[maybe_unused]] std::int32_t& value) {
#if defined(__GNUC__)
  asm("" : "+r"(value));
#endif
}

inline std::int32_t Apply(std::int32_t predictor, std::size_t at) {
  const NibbleStep& step = kByteTables.steps[at];
  std::int32_t up = predictor + step.up;
  std::int32_t down = predictor + step.down;
  Materialise(up);
  Materialise(down);
  const std::int32_t high = predictor > step.high ? kMaxSample : up;
  const std::int32_t low = predictor < step.low ? kMinSample : down;
  return up < 0 ? low : high;
}

// One code byte: both samples out, the state moved on.
inline void DecodeByte(std::size_t& row, std::int32_t& predictor, unsigned byte,
                       std::int16_t* samples) {
  const std::size_t at = row + byte;
  const std::int32_t first = Apply(predictor, (row >> 4) + (byte & 15));
  row = kByteTables.nextRow[at];
  predictor = Apply(first, kByteTables.secondCode[at]);
  samples[0] = static_cast<std::int16_t>(first);
  samples[1] = static_cast<std::int16_t>(predictor);
}

}  // namespace

void DecodeSamples(DecoderState& state, const std::uint8_t* codes, std::size_t count,
                   std::int16_t* samples) {
  auto row = static_cast<std::size_t>(state.stepIndex) * 256;
  std::int32_t predictor = state.predictor;
  for (std::size_t k = 0; k < count; ++k, samples += 2)
    DecodeByte(row, predictor, codes[k], samples);
  state.stepIndex = static_cast<std::int32_t>(row / 256);
  state.predictor = predictor;
}

void DecodeBytes(const std::uint8_t* codes, std::uint8_t* samples, std::int32_t count) {
  if (count <= 0) return;
  DecoderState start;
  const auto codeBytes = static_cast<std::size_t>(count);
  // The samples go straight into the caller's bytes when those can hold
  // 16-bit values (a buffer from new or malloc always can); through a small
  // aligned buffer otherwise.
  if (reinterpret_cast<std::uintptr_t>(samples) % alignof(std::int16_t) == 0) {
    auto* out = reinterpret_cast<std::int16_t*>(samples);
    DecodeSamples(start, codes, codeBytes, out);
    SamplesToLittleEndian(out, 2 * codeBytes);
    return;
  }
  constexpr std::size_t kChunk = 512;  // code bytes
  std::array<std::int16_t, 2 * kChunk> staged;
  for (std::size_t done = 0; done < codeBytes; done += kChunk) {
    const std::size_t n = std::min(kChunk, codeBytes - done);
    DecodeSamples(start, codes + done, n, staged.data());
    SamplesToLittleEndian(staged.data(), 2 * n);
    std::memcpy(samples + 4 * done, staged.data(), 4 * n);
  }
}

}  // namespace engine
