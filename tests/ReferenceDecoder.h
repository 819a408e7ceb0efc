// The decoder written out in floating point, term by term in the order of its
// definition, with none of the engine's code: the independent reference for
// the engine's integer and table arithmetic and for the golden checksums.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace testing_support {

inline std::int32_t ReferenceNibble(std::int32_t& index, std::int32_t predictor,
                                    std::uint8_t code) {
  static const int kSteps[89] = {
      7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
      25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
      88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
      307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
      1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
      3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
      12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  static const int kAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
  const double step = kSteps[index];
  const int m = code & 7;
  double d = 0;
  switch (m) {
    case 0:
      d = step * 0.125;
      break;
    case 1:
      d = step * 0.25 + step * 0.125;
      break;
    case 2:
      d = step * 0.5 + step * 0.125;
      break;
    case 3:
      d = (step * 0.5 + step * 0.25) + step * 0.125;
      break;
    case 4:
      d = step * 0.125 + step;
      break;
    case 5:
      d = (step * 0.25 + step) + step * 0.125;
      break;
    case 6:
      d = (step * 0.5 + step) + step * 0.125;
      break;
    case 7:
      d = ((step * 0.5 + step) + step * 0.25) + step * 0.125;
      break;
  }
  index += kAdjust[m];
  const double x = (code & 8) ? predictor - d : predictor + d;
  std::int32_t s = static_cast<std::int32_t>(std::trunc(x));
  s = std::max(-32768, std::min(32767, s));
  index = std::max(0, std::min(88, index));
  return s;
}

// A run of code bytes from the start state, low nibble first, as the
// little-endian 16-bit samples of a WAV file's data.
inline std::vector<std::uint8_t> ReferenceSamples(const std::vector<std::uint8_t>& codes) {
  std::vector<std::uint8_t> out;
  out.reserve(codes.size() * 4);
  std::int32_t index = 0, predictor = 0;
  for (std::uint8_t byte : codes) {
    for (std::uint8_t code :
         {static_cast<std::uint8_t>(byte & 15), static_cast<std::uint8_t>(byte >> 4)}) {
      predictor = ReferenceNibble(index, predictor, code);
      out.push_back(static_cast<std::uint8_t>(predictor));
      out.push_back(static_cast<std::uint8_t>(predictor >> 8));
    }
  }
  return out;
}

}  // namespace testing_support
