#include "bench/BaselineDecoder.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace bench {
namespace {

// For every step index and code, the signed difference d8 = ±step × (2m + 1)
// in eighths as its floor and ceiling in whole steps, and the next step
// index times 16 (the next row's offset). Built from the engine's StepSize
// and NextStepIndex.
//
// Since 8p is a multiple of 8, truncating (8p + d8) / 8 toward zero gives
// p + floor(d8 / 8) when 8p + d8 >= 0, which is when p + floor(d8 / 8) >= 0,
// and p + ceil(d8 / 8) otherwise. A result of 0 or more can only pass the
// upper clamp, a negative one only the lower.
// Three arrays rather than one of structs: the next row's load then needs no
// address arithmetic beyond x86's scaled index, and it is the chain that
// bounds the speed.
struct Transitions {
  std::array<std::int32_t, 89 * 16> floor8;
  std::array<std::int32_t, 89 * 16> ceil8;
  std::array<std::int32_t, 89 * 16> nextRow;
};

constexpr Transitions BuildTransitions() {
  Transitions table{};
  for (int index = 0; index < 89; ++index) {
    for (int code = 0; code < 16; ++code) {
      const int difference8 = engine::StepSize(index) * (2 * (code & 7) + 1);
      const int d8 = (code & 8) ? -difference8 : difference8;
      const auto at = static_cast<std::size_t>(index * 16 + code);
      table.floor8[at] = d8 >= 0 ? d8 / 8 : -((-d8 + 7) / 8);
      table.ceil8[at] = d8 >= 0 ? (d8 + 7) / 8 : -(-d8 / 8);
      table.nextRow[at] = engine::NextStepIndex(index, static_cast<std::uint8_t>(code)) * 16;
    }
  }
  return table;
}

constexpr Transitions kTransitions = BuildTransitions();

inline std::int32_t Step(std::int32_t& row, std::int32_t predictor, unsigned code) {
  const auto at = static_cast<std::size_t>(row) + code;
  const std::int32_t up = predictor + kTransitions.floor8[at];
  const std::int32_t high = std::min(up, 32767);
  const std::int32_t low = std::max(predictor + kTransitions.ceil8[at], -32768);
  row = kTransitions.nextRow[at];
  const std::int32_t negative = up >> 31;  // all ones when up < 0; no branch to mispredict
  return (high & ~negative) | (low & negative);
}

}  // namespace

void BaselineDecodeSamples(engine::DecoderState& state, const std::uint8_t* codes,
                           std::size_t count, std::int16_t* samples) {
  std::int32_t row = state.stepIndex * 16;
  std::int32_t predictor = state.predictor;
  for (std::size_t k = 0; k < count; ++k) {
    const unsigned byte = codes[k];
    const std::int32_t first = Step(row, predictor, byte & 0x0F);
    predictor = Step(row, first, byte >> 4);
    samples[0] = static_cast<std::int16_t>(first);
    samples[1] = static_cast<std::int16_t>(predictor);
    samples += 2;
  }
  state.stepIndex = row / 16;
  state.predictor = predictor;
}

}  // namespace bench
