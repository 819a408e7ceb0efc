// The decoder against the baseline without Google Benchmark, for builds that
// lack it (the 32-bit Windows build, run under Wine): the best of several
// timed calls over a megabyte of codes, in ns a sample, side by side.
// decoder_timing [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/BaselineDecoder.h"
#include "engine/codec/AdpcmDecoder.h"
#include "tools/fixtures/ArchiveBuilder.h"

namespace {

using DecodeFunction = void (*)(engine::DecoderState&, const std::uint8_t*, std::size_t,
                                std::int16_t*);

double BestNsPerSample(DecodeFunction decode, const std::vector<std::uint8_t>& codes, int rounds) {
  std::vector<std::int16_t> samples(codes.size() * 2);
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    engine::DecoderState start;
    const auto begin = std::chrono::steady_clock::now();
    decode(start, codes.data(), codes.size(), samples.data());
    const auto end = std::chrono::steady_clock::now();
    // The samples feed the output, so the call cannot be left out.
    if (samples[samples.size() / 2] == 0x5A && start.predictor == 12345) std::puts("");
    best = std::min(best, std::chrono::duration<double, std::nano>(end - begin).count());
  }
  return best / static_cast<double>(codes.size() * 2);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  std::mt19937 random(1);
  std::vector<std::uint8_t> randomCodes(1 << 20);
  for (auto& c : randomCodes) c = static_cast<std::uint8_t>(random());
  const std::vector<std::uint8_t> speechCodes = fixtures::SpeechLikeCodes(1 << 20, 7);
  std::printf("%-8s %12s %12s %8s\n", "codes", "baseline ns", "decoder ns", "speed-up");
  const struct {
    const char* name;
    const std::vector<std::uint8_t>& codes;
  } inputs[] = {{"random", randomCodes}, {"speech", speechCodes}};
  for (const auto& input : inputs) {
    const double baseline = BestNsPerSample(bench::BaselineDecodeSamples, input.codes, rounds);
    const double decoder = BestNsPerSample(engine::DecodeSamples, input.codes, rounds);
    std::printf("%-8s %12.3f %12.3f %7.2fx\n", input.name, baseline, decoder, baseline / decoder);
  }
  return 0;
}
