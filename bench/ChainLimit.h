// The chain's limit: how fast a decoder could go if nothing but the
// dependent operations that every sample must pass through took time. The
// decoder's (engine/codec/AdpcmBlocks.cpp) are two chains that run side by
// side:
// - the predictor's: an add that sets the sign and a conditional move that
//   picks the truncation toward zero, every sample;
// - the step index's: one load every four samples (a group of two code
//   bytes), from a table that stays in the first-level cache.
// Each is timed alone over the same codes, with the same instructions, and
// the limit is the slower of the two.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

struct ChainLimit {
  double predictorNs;  // a sample
  double indexNs;      // a sample: a quarter of one group's load
  double Ns() const { return predictorNs > indexNs ? predictorNs : indexNs; }
};

// One run of each, for a benchmark loop; returns a value that depends on
// every step, so that none is left out.
std::int32_t RunPredictorChain(const std::vector<std::uint8_t>& codes);
std::int32_t RunIndexChain(const std::vector<std::uint8_t>& codes);

}  // namespace bench
