// Decoder states where a code byte's outcome turns, found with DecodeNibble
// alone: the cases that the decoder's proofs run through.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/codec/AdpcmDecoder.h"

namespace testing_support {

// Predictors at which decoding `byte` from step index `index` crosses zero
// or meets a clamp with either sample (two either side), and the ends of the
// range.
inline std::vector<std::int32_t> CrossingPredictors(std::int32_t index, std::uint8_t byte) {
  std::vector<std::int32_t> predictors;
  auto add = [&](std::int64_t p) {
    predictors.push_back(static_cast<std::int32_t>(std::clamp<std::int64_t>(p, -32768, 32767)));
  };
  for (std::int64_t p : {-32768, -32767, -1, 0, 1, 32766, 32767}) add(p);
  // Each code's difference to within one, from a predictor at the far end
  // of its sign, where no clamp is met.
  auto difference = [](std::int32_t& i, std::uint8_t code) {
    const std::int32_t from = (code & 8) ? 32767 : -32768;
    return engine::DecodeNibble(i, from, code) - from;
  };
  std::int32_t i = index;
  const std::int32_t first = difference(i, byte & 15);
  const std::int32_t second = difference(i, static_cast<std::uint8_t>(byte >> 4));
  for (std::int64_t target : {0, -32768, 32767}) {
    for (std::int64_t at : {target - first, target - first - second}) {
      for (int k = -2; k <= 2; ++k) add(at + k);
    }
  }
  return predictors;
}

// The crossings, and more of the range: every predictor within 64 of either
// end or of zero, and a spread between.
inline std::vector<std::int32_t> TelltalePredictors(std::int32_t index, std::uint8_t byte) {
  std::vector<std::int32_t> predictors = CrossingPredictors(index, byte);
  for (int p = -32768; p <= 32767; p += 257) predictors.push_back(p);
  for (int k = 0; k <= 64; ++k) {
    predictors.push_back(-32768 + k);
    predictors.push_back(32767 - k);
    predictors.push_back(k - 32);
  }
  return predictors;
}

// DecodeNibble code by code from `state`, which it leaves as the last code
// left it.
inline std::vector<std::int16_t> DecodeByNibbles(engine::DecoderState& state,
                                                 const std::vector<std::uint8_t>& codes) {
  std::vector<std::int16_t> samples;
  samples.reserve(2 * codes.size());
  for (std::uint8_t byte : codes) {
    for (std::uint8_t code :
         {static_cast<std::uint8_t>(byte & 15), static_cast<std::uint8_t>(byte >> 4)}) {
      state.predictor = engine::DecodeNibble(state.stepIndex, state.predictor, code);
      samples.push_back(static_cast<std::int16_t>(state.predictor));
    }
  }
  return samples;
}

}  // namespace testing_support
