// The decoder against the baseline and against the chain's limit
// (ChainLimit.h), without Google Benchmark, for builds that lack it (the
// 32-bit Windows build, run under Wine): the best of several timed calls
// over a megabyte of codes, in ns a sample, side by side.
// decoder_timing [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/BaselineDecoder.h"
#include "bench/ChainLimit.h"
#include "engine/codec/AdpcmDecoder.h"
#include "tools/fixtures/ArchiveBuilder.h"

namespace {

using DecodeFunction = void (*)(engine::DecoderState&, const std::uint8_t*, std::size_t,
                                std::int16_t*);

double NsPerSample(std::chrono::steady_clock::time_point begin,
                   const std::vector<std::uint8_t>& codes) {
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - begin;
  return took.count() / static_cast<double>(codes.size() * 2);
}

struct Times {
  double baseline = 1e300, decoder = 1e300, predictorChain = 1e300, indexChain = 1e300;
};

// The four are timed in turn, round after round, so that all of them see
// the same machine; each keeps its best.
Times BestOf(const std::vector<std::uint8_t>& codes, int rounds) {
  std::vector<std::int16_t> samples(codes.size() * 2);
  Times best;
  std::int32_t sink = 0;
  auto decode = [&](DecodeFunction f, double& time) {
    engine::DecoderState start;
    const auto begin = std::chrono::steady_clock::now();
    f(start, codes.data(), codes.size(), samples.data());
    time = std::min(time, NsPerSample(begin, codes));
    sink += samples[samples.size() / 2] + start.predictor;
  };
  auto chain = [&](std::int32_t (*run)(const std::vector<std::uint8_t>&), double& time) {
    const auto begin = std::chrono::steady_clock::now();
    sink += run(codes);
    time = std::min(time, NsPerSample(begin, codes));
  };
  for (int r = 0; r < rounds; ++r) {
    decode(bench::BaselineDecodeSamples, best.baseline);
    decode(engine::DecodeSamples, best.decoder);
    chain(bench::RunPredictorChain, best.predictorChain);
    chain(bench::RunIndexChain, best.indexChain);
  }
  // The results feed the output, so no call can be left out.
  if (sink == 0x7A5A5A5A) std::puts("");
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  std::mt19937 random(1);
  std::vector<std::uint8_t> randomCodes(1 << 20);
  for (auto& c : randomCodes) c = static_cast<std::uint8_t>(random());
  const std::vector<std::uint8_t> speechCodes = fixtures::SpeechLikeCodes(1 << 20, 7);
  std::printf("%-8s %12s %12s %8s %10s %10s %9s\n", "codes", "baseline ns", "decoder ns",
              "speed-up", "limit ns", "(pred/idx)", "/limit");
  const struct {
    const char* name;
    const std::vector<std::uint8_t>& codes;
  } inputs[] = {{"random", randomCodes}, {"speech", speechCodes}};
  for (const auto& input : inputs) {
    const Times t = BestOf(input.codes, rounds);
    const bench::ChainLimit limit{t.predictorChain, t.indexChain};
    std::printf("%-8s %12.3f %12.3f %7.2fx %10.3f %4.2f/%4.2f %8.2fx\n", input.name, t.baseline,
                t.decoder, t.baseline / t.decoder, limit.Ns(), limit.predictorNs, limit.indexNs,
                t.decoder / limit.Ns());
  }
  return 0;
}
