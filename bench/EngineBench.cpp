// Throughput of the decoder and of one entry's conversion.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

#include "bench/BaselineDecoder.h"
#include "bench/ChainLimit.h"
#include "engine/archive/ArchiveLayout.h"
#include "engine/codec/AdpcmDecoder.h"
#include "engine/codec/AdpcmEncoder.h"
#include "engine/extract/EntryConversion.h"
#include "tools/fixtures/ArchiveBuilder.h"

namespace {

std::vector<std::uint8_t> RandomCodes(std::size_t n) {
  std::mt19937 random(1);
  std::vector<std::uint8_t> codes(n);
  for (auto& c : codes) c = static_cast<std::uint8_t>(random());
  return codes;
}

using DecodeFunction = void (*)(engine::DecoderState&, const std::uint8_t*, std::size_t,
                                std::int16_t*);

// The engine's decoder and the baseline, run side by side: s/sample is the
// time of one call over the samples it writes.
void Decode(benchmark::State& state, DecodeFunction decode,
            const std::vector<std::uint8_t>& codes) {
  std::vector<std::int16_t> samples(codes.size() * 2);
  for (auto _ : state) {
    engine::DecoderState start;
    decode(start, codes.data(), codes.size(), samples.data());
    benchmark::DoNotOptimize(samples.data());
    benchmark::ClobberMemory();
  }
  const auto perCall = static_cast<double>(codes.size() * 2);
  state.counters["samples/s"] =
      benchmark::Counter(perCall, benchmark::Counter::kIsIterationInvariantRate);
  // Seconds a sample, printed with its SI prefix (as "1.5n").
  state.counters["s/sample"] = benchmark::Counter(
      perCall, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const std::vector<std::uint8_t>& Random() {
  static const auto codes = RandomCodes(1 << 20);
  return codes;
}
const std::vector<std::uint8_t>& Speech() {
  static const fixtures::Bytes codes = fixtures::SpeechLikeCodes(1 << 20, 7);
  return codes;
}

void BM_DecodeRandom(benchmark::State& state) { Decode(state, engine::DecodeSamples, Random()); }
void BM_DecodeRandomBaseline(benchmark::State& state) {
  Decode(state, bench::BaselineDecodeSamples, Random());
}
void BM_DecodeSpeech(benchmark::State& state) { Decode(state, engine::DecodeSamples, Speech()); }
void BM_DecodeSpeechBaseline(benchmark::State& state) {
  Decode(state, bench::BaselineDecodeSamples, Speech());
}
BENCHMARK(BM_DecodeRandomBaseline);
BENCHMARK(BM_DecodeRandom);
BENCHMARK(BM_DecodeSpeechBaseline);
BENCHMARK(BM_DecodeSpeech);

// The chain's limit (ChainLimit.h): each of the decoder's two chains alone
// over the same codes, in the same units.
void Chain(benchmark::State& state, std::int32_t (*run)(const std::vector<std::uint8_t>&),
           const std::vector<std::uint8_t>& codes) {
  for (auto _ : state) benchmark::DoNotOptimize(run(codes));
  state.counters["s/sample"] = benchmark::Counter(
      static_cast<double>(codes.size() * 2),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_DecodeRandomPredictorChain(benchmark::State& state) {
  Chain(state, bench::RunPredictorChain, Random());
}
void BM_DecodeRandomIndexChain(benchmark::State& state) {
  Chain(state, bench::RunIndexChain, Random());
}
void BM_DecodeSpeechPredictorChain(benchmark::State& state) {
  Chain(state, bench::RunPredictorChain, Speech());
}
void BM_DecodeSpeechIndexChain(benchmark::State& state) {
  Chain(state, bench::RunIndexChain, Speech());
}
BENCHMARK(BM_DecodeRandomPredictorChain);
BENCHMARK(BM_DecodeRandomIndexChain);
BENCHMARK(BM_DecodeSpeechPredictorChain);
BENCHMARK(BM_DecodeSpeechIndexChain);

// One 50,000-code-byte entry, header and samples written to a file.
void BM_ConvertEntry(benchmark::State& state) {
  const auto block = fixtures::SoundEntryBlock(fixtures::SpeechLikeCodes(50000, 3));
  const auto dir = std::filesystem::temp_directory_path() / "pcs2wav-bench";
  std::filesystem::create_directories(dir);
  const auto folder = platform::OpenOutputFolder(dir.string());
  engine::IndexedEntry entry;
  entry.Record.NameLength = 4;
  std::copy_n("a001", 4, entry.Record.Name.begin());
  entry.Record.DataSize = static_cast<std::uint32_t>(block.size());
  for (auto _ : state) {
    if (!std::holds_alternative<engine::Written>(engine::ConvertEntry(*folder, block, entry)))
      state.SkipWithError("write");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (44 + 4 * 50000));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ConvertEntry);

// Speech-like samples that no code sequence gives exactly: the decoder's
// output for speech-like codes, with a little noise.
std::vector<std::int16_t> NoisySpeech(std::size_t codeBytes) {
  const auto codes = fixtures::SpeechLikeCodes(codeBytes, 5);
  std::vector<std::uint8_t> bytes(codes.size() * 4);
  engine::DecodeBytes(codes.data(), bytes.data(), static_cast<std::int32_t>(codes.size()));
  std::mt19937 random(2);
  std::uniform_int_distribution<int> noise(-40, 40);
  std::vector<std::int16_t> samples(codes.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const int sample = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    samples[i] = static_cast<std::int16_t>(std::clamp(sample + noise(random), -32768, 32767));
  }
  return samples;
}

// One second at 22050 Hz, by effort.
void BM_Encode(benchmark::State& state) {
  static const auto samples = NoisySpeech(11025);
  std::vector<std::uint8_t> codes((samples.size() + 1) / 2);
  for (auto _ : state) {
    engine::EncodeAdpcm(samples, codes, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(codes.data());
  }
  state.counters["samples/s"] = benchmark::Counter(static_cast<double>(samples.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Encode)
    ->Arg(engine::kMinEncoderEffort)
    ->Arg(engine::kDefaultEncoderEffort)
    ->Arg(engine::kMaxEncoderEffort);

}  // namespace

BENCHMARK_MAIN();
