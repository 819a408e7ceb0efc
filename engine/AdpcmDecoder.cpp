#include "engine/AdpcmDecoder.h"

#include <algorithm>

namespace engine {
namespace {

// The standard IMA ADPCM step sizes (IMA Digital Audio Focus and Technical
// Working Groups, "Recommended Practices for Enhancing Digital Audio
// Compatibility in Multimedia Systems", 1992).
constexpr std::int32_t kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// The standard IMA step-index adjustment, by magnitude (the sign bit plays no part).
constexpr std::int32_t kIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

}  // namespace

std::int32_t DecodeNibble(std::int32_t& stepIndex, std::int32_t predictor, std::uint8_t code) {
  const std::int32_t step = kStepTable[stepIndex];
  const std::int32_t magnitude = code & 7;
  // In eighths the sum is exact: 8p ± step × (2m + 1). Integer division in C++
  // truncates toward zero, which is the rounding of the floating-point form.
  const std::int32_t difference8 = step * (2 * magnitude + 1);
  const std::int32_t sum8 = (code & 8) ? 8 * predictor - difference8 : 8 * predictor + difference8;
  stepIndex = std::clamp(stepIndex + kIndexAdjust[magnitude], 0, 88);
  return std::clamp(sum8 / 8, -32768, 32767);
}

void DecodeBytes(const std::uint8_t* codes, std::uint8_t* samples, std::int32_t count) {
  std::int32_t stepIndex = 0;
  std::int32_t predictor = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const std::uint8_t byte = codes[k];
    for (std::uint8_t code :
         {static_cast<std::uint8_t>(byte & 0x0F), static_cast<std::uint8_t>(byte >> 4)}) {
      predictor = DecodeNibble(stepIndex, predictor, code);
      const auto bits = static_cast<std::uint16_t>(predictor);
      *samples++ = static_cast<std::uint8_t>(bits);
      *samples++ = static_cast<std::uint8_t>(bits >> 8);
    }
  }
}

}  // namespace engine
