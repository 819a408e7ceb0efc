#include "engine/codec/AdpcmDecoder.h"

#include <algorithm>
#include <array>

namespace engine {

std::int32_t DecodeNibble(std::int32_t& stepIndex, std::int32_t predictor, std::uint8_t code) {
  const std::int32_t step = StepSize(stepIndex);
  const std::int32_t magnitude = code & 7;
  // In eighths the sum is exact: 8p ± step × (2m + 1). Integer division in C++
  // truncates toward zero, which is the rounding of the floating-point form.
  const std::int32_t difference8 = step * (2 * magnitude + 1);
  const std::int32_t sum8 = (code & 8) ? 8 * predictor - difference8 : 8 * predictor + difference8;
  stepIndex = NextStepIndex(stepIndex, code);
  return std::clamp(sum8 / 8, -32768, 32767);
}

namespace {

// The byte-at-a-time decoder's tables, built from StepSize and NextStepIndex.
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

struct ByteTables {
  std::array<NibbleStep, 89 * 16> steps;  // by step index × 16 + code
  // By step index × 256 + code byte.
  std::array<std::uint16_t, 89 * 256> nextRow;     // the next step index × 256
  std::array<std::uint16_t, 89 * 256> secondCode;  // index between the codes × 16 + high code
};

constexpr ByteTables BuildByteTables() {
  ByteTables table{};
  for (int index = 0; index < 89; ++index) {
    for (int code = 0; code < 16; ++code) {
      const int difference8 = StepSize(index) * (2 * (code & 7) + 1);
      const int d8 = (code & 8) ? -difference8 : difference8;
      const auto at = static_cast<std::size_t>(index * 16 + code);
      NibbleStep& step = table.steps[at];
      step.up = d8 >= 0 ? d8 / 8 : -((-d8 + 7) / 8);
      step.down = d8 >= 0 ? (d8 + 7) / 8 : -(-d8 / 8);
      step.high = 32767 - step.up;
      step.low = -32768 - step.down;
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
  const std::int32_t high = predictor > step.high ? 32767 : up;
  const std::int32_t low = predictor < step.low ? -32768 : down;
  return up < 0 ? low : high;
}

// Two samples, little-endian, in what compilers make one 32-bit store.
inline void PutPair(std::uint8_t* at, std::int32_t first, std::int32_t second) {
  const std::uint32_t pair = static_cast<std::uint16_t>(first) |
                             static_cast<std::uint32_t>(static_cast<std::uint16_t>(second)) << 16;
  at[0] = static_cast<std::uint8_t>(pair);
  at[1] = static_cast<std::uint8_t>(pair >> 8);
  at[2] = static_cast<std::uint8_t>(pair >> 16);
  at[3] = static_cast<std::uint8_t>(pair >> 24);
}

// One code byte: both samples out, the state moved on.
inline void DecodeByte(std::size_t& row, std::int32_t& predictor, unsigned byte,
                       std::uint8_t* samples) {
  const std::size_t at = row + byte;
  const std::int32_t first = Apply(predictor, (row >> 4) + (byte & 15));
  row = kByteTables.nextRow[at];
  predictor = Apply(first, kByteTables.secondCode[at]);
  PutPair(samples, first, predictor);
}

}  // namespace

void DecodeBytesFrom(DecoderState& state, const std::uint8_t* codes, std::uint8_t* samples,
                     std::int32_t count) {
  auto row = static_cast<std::size_t>(state.stepIndex) * 256;
  std::int32_t predictor = state.predictor;
  for (std::int32_t k = 0; k < count; ++k, samples += 4)
    DecodeByte(row, predictor, codes[k], samples);
  state.stepIndex = static_cast<std::int32_t>(row / 256);
  state.predictor = predictor;
}

void DecodeBytes(const std::uint8_t* codes, std::uint8_t* samples, std::int32_t count) {
  DecoderState start;
  DecodeBytesFrom(start, codes, samples, count);
}

}  // namespace engine
