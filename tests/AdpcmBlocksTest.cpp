// The block path of the decoder, each of its paths (one code at a time and
// SSE2, where built), against DecodeNibble code by code: every code byte from
// every step index at the predictors where its case turns, every group of
// two bytes from every step index, and blocks whose unclamped samples cross
// a bound at their first, a middle and their last sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "DecoderCases.h"
#include "engine/codec/AdpcmBlocks.h"
#include "engine/codec/AdpcmDecoder.h"
#include "tools/fixtures/ArchiveBuilder.h"

namespace engine::adpcm_blocks {

// ctest and failures name the path, as the cases' names do.
void PrintTo(Path path, std::ostream* os) { *os << (path == Path::kSse2 ? "Sse2" : "Portable"); }

}  // namespace engine::adpcm_blocks

namespace {

using engine::DecoderState;
using engine::adpcm_blocks::kBlockBytes;
using engine::adpcm_blocks::Path;
using testing_support::DecodeByNibbles;

std::vector<Path> AvailablePaths() {
  std::vector<Path> paths;
  for (Path path : {Path::kPortable, Path::kSse2}) {
    if (engine::adpcm_blocks::Available(path)) paths.push_back(path);
  }
  return paths;
}

std::string PathName(const testing::TestParamInfo<Path>& info) {
  return testing::PrintToString(info.param);
}

class BlockPath : public testing::TestWithParam<Path> {
 protected:
  // Decodes `codes` from `start` along the path under test and by nibbles;
  // true when the samples and the states they end in agree.
  testing::AssertionResult SameAsNibbles(DecoderState start,
                                         const std::vector<std::uint8_t>& codes) {
    DecoderState byNibbles = start;
    const std::vector<std::int16_t> expected = DecodeByNibbles(byNibbles, codes);
    DecoderState byBlocks = start;
    std::vector<std::int16_t> samples(2 * codes.size());
    engine::adpcm_blocks::Decode(GetParam(), byBlocks, codes.data(), codes.size(), samples.data());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (samples[i] != expected[i]) {
        return testing::AssertionFailure()
               << "from index " << start.StepIndex << " predictor " << start.Predictor
               << ": sample " << i << " is " << samples[i] << ", not " << expected[i];
      }
    }
    if (byBlocks.StepIndex != byNibbles.StepIndex || byBlocks.Predictor != byNibbles.Predictor)
      return testing::AssertionFailure() << "the state at the end differs";
    return testing::AssertionSuccess();
  }
};

// Codes of the smallest magnitude, each toward zero: after them the
// predictor shrinks and never meets a clamp, so a block made of a test's
// bytes and this is decoded without the clamps unless the test's bytes
// crossed a bound.
void AppendQuietCodes(DecoderState state, std::vector<std::uint8_t>& codes, std::size_t total) {
  DecodeByNibbles(state, codes);
  while (codes.size() < total) {
    std::uint8_t byte = 0;
    for (int half = 0; half < 2; ++half) {
      const std::uint8_t code = state.Predictor > 0 ? 8 : 0;
      state.Predictor = engine::DecodeNibble(state.StepIndex, state.Predictor, code);
      byte = static_cast<std::uint8_t>(byte | code << (4 * half));
    }
    codes.push_back(byte);
  }
}

// Every code byte as a block's first group (the byte twice) from every step
// index, at the predictors where its case turns: both selections of the
// truncation, both clamps, and the ends of the range. Reads every entry of
// the step tables where its outcome turns, unclamped and clamped.
TEST_P(BlockPath, EveryByteFromEveryStateMatchesDecodeNibble) {
  for (std::int32_t index = 0; index <= 88; ++index) {
    for (int byte = 0; byte < 256; ++byte) {
      const auto code = static_cast<std::uint8_t>(byte);
      for (std::int32_t predictor : testing_support::CrossingPredictors(index, code)) {
        const DecoderState start{index, predictor};
        std::vector<std::uint8_t> codes = {code, code};
        AppendQuietCodes(start, codes, kBlockBytes);
        ASSERT_TRUE(SameAsNibbles(start, codes)) << "byte " << byte;
      }
    }
  }
}

// Every group of two bytes, by the classes that move the step index (all
// sixteen codes of each byte's first nibble), from every step index, as a
// block's first group and as the next block's: both ends of the index's
// chain, where it runs alone and beside the decoding of the block before.
TEST_P(BlockPath, EveryGroupFromEveryStepIndexMatchesDecodeNibble) {
  std::mt19937 random(3);
  const std::uint8_t magnitudes[5] = {0, 4, 5, 6, 7};  // one of each of the index's classes
  for (std::int32_t index = 0; index <= 88; ++index) {
    for (int classes = 0; classes < 625; ++classes) {
      std::uint8_t nibbles[4];
      int rest = classes;
      for (auto& nibble : nibbles) {
        nibble = static_cast<std::uint8_t>(magnitudes[rest % 5] | (random() & 8));
        rest /= 5;
      }
      if (classes % 25 == 0) nibbles[0] = static_cast<std::uint8_t>(random() & 15);
      const auto first = static_cast<std::uint8_t>(nibbles[0] | nibbles[1] << 4);
      const auto second = static_cast<std::uint8_t>(nibbles[2] | nibbles[3] << 4);
      const DecoderState start{index, 0};
      std::vector<std::uint8_t> codes = {first, second};
      AppendQuietCodes(start, codes, kBlockBytes);
      codes.push_back(first);
      codes.push_back(second);
      AppendQuietCodes(start, codes, 2 * kBlockBytes);
      ASSERT_TRUE(SameAsNibbles(start, codes)) << "bytes " << int{first} << " " << int{second};
    }
  }
}

// The first sample, counting from 0, whose unclamped value lies outside
// -32768..32767, or -1: the test's own arithmetic, UnclampedSample along the
// exact run.
std::int64_t FirstCrossing(DecoderState state, const std::vector<std::uint8_t>& codes) {
  for (std::size_t n = 0; n < 2 * codes.size(); ++n) {
    const auto code = static_cast<std::uint8_t>(n % 2 == 0 ? codes[n / 2] & 15 : codes[n / 2] >> 4);
    const std::int32_t unclamped = engine::UnclampedSample(state.StepIndex, state.Predictor, code);
    if (unclamped != engine::ClampSample(unclamped)) return static_cast<std::int64_t>(n);
    state.Predictor = engine::DecodeNibble(state.StepIndex, state.Predictor, code);
  }
  return -1;
}

void PlaceCode(std::vector<std::uint8_t>& codes, std::size_t n, std::uint8_t code) {
  auto& byte = codes[n / 2];
  byte = n % 2 == 0 ? static_cast<std::uint8_t>((byte & 0xF0) | code)
                    : static_cast<std::uint8_t>((byte & 0x0F) | code << 4);
}

// Codes whose first crossing is sample `at`, toward the upper bound or the
// lower: up to three samples before it, every choice of codes is tried until
// one crosses there and not before; before those, codes that hold the step
// index high (up two, down one, down one) and steer toward zero. After it,
// noise, which crosses again now and then.
std::vector<std::uint8_t> CrossingAt(std::size_t at, bool upward, std::size_t bytes,
                                     DecoderState start) {
  std::vector<std::uint8_t> codes(bytes);
  std::mt19937 random(static_cast<std::uint32_t>(at * 2 + upward));
  for (std::size_t n = at + 1; n < 2 * bytes; ++n)
    PlaceCode(codes, n, static_cast<std::uint8_t>(random() & 15));
  const std::size_t searched = at < 3 ? 0 : at - 3;
  DecoderState state = start;
  for (std::size_t n = 0; n < searched; ++n) {
    const std::uint8_t magnitude = n % 3 == 0 ? 4 : 0;
    const auto code = static_cast<std::uint8_t>(magnitude | (state.Predictor > 0 ? 8 : 0));
    PlaceCode(codes, n, code);
    state.Predictor = engine::DecodeNibble(state.StepIndex, state.Predictor, code);
  }
  const std::size_t free = at + 1 - searched;
  for (std::uint32_t choice = 0; choice < (1u << (4 * free)); ++choice) {
    DecoderState tried = state;
    bool crossedFirstAtTheLast = true;
    for (std::size_t k = 0; k < free && crossedFirstAtTheLast; ++k) {
      const auto code = static_cast<std::uint8_t>(choice >> (4 * k) & 15);
      const std::int32_t unclamped =
          engine::UnclampedSample(tried.StepIndex, tried.Predictor, code);
      const bool crosses = unclamped != engine::ClampSample(unclamped);
      const bool last = k + 1 == free;
      crossedFirstAtTheLast = last ? crosses && ((code & 8) == 0) == upward : !crosses;
      tried.Predictor = engine::DecodeNibble(tried.StepIndex, tried.Predictor, code);
    }
    if (!crossedFirstAtTheLast) continue;
    for (std::size_t k = 0; k < free; ++k)
      PlaceCode(codes, searched + k, static_cast<std::uint8_t>(choice >> (4 * k) & 15));
    return codes;
  }
  ADD_FAILURE() << "no codes cross first at sample " << at;
  return codes;
}

// Blocks whose unclamped samples cross a bound first at their first sample,
// at the second (the same code byte), in the middle, and at their last, for
// both bounds, in the first block and in later ones: each is redone with the
// clamps from its exact start, and the blocks after it decode as before.
TEST_P(BlockPath, BlocksThatCrossABoundAreRedoneExactly) {
  const std::size_t samplesPerBlock = 2 * kBlockBytes;
  for (std::size_t block : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
    for (std::size_t within : {std::size_t{0}, std::size_t{1}, samplesPerBlock / 2 - 1,
                               samplesPerBlock / 2, samplesPerBlock - 1}) {
      for (bool upward : {true, false}) {
        // Near enough to the bound for the largest step there to cross at once.
        const DecoderState start{80, upward ? 20000 : -20000};
        const std::size_t at = block * samplesPerBlock + within;
        const std::vector<std::uint8_t> codes = CrossingAt(at, upward, 6 * kBlockBytes + 5, start);
        ASSERT_EQ(FirstCrossing(start, codes), static_cast<std::int64_t>(at));
        ASSERT_TRUE(SameAsNibbles(start, codes))
            << "crossing at sample " << at << (upward ? " upward" : " downward");
      }
    }
  }
}

// Full-scale runs that clamp in block after block, between speech-like
// codes that never do: the blocks decoded with the clamps at once after a
// redo, and the return to the unclamped ones.
TEST_P(BlockPath, RunsOfClampingBlocksAndQuietOnesMatchDecodeNibble) {
  const fixtures::Bytes speech = fixtures::SpeechLikeCodes(20 * kBlockBytes, 11);
  std::vector<std::uint8_t> codes;
  for (int loud : {0x77, 0xFF, 0x7F, 0xF7}) {
    codes.insert(codes.end(), 40 * kBlockBytes + 3, static_cast<std::uint8_t>(loud));
    codes.insert(codes.end(), speech.begin(), speech.end());
  }
  EXPECT_TRUE(SameAsNibbles({}, codes));
}

// Runs of every length around the block size and its multiples, from
// states all over the range: where the blocks end and the codes left over
// are decoded one at a time.
TEST_P(BlockPath, RunsOfEveryLengthAroundABlockMatchDecodeNibble) {
  std::mt19937 random(8);
  std::vector<std::uint8_t> noise(5 * kBlockBytes);
  for (auto& c : noise) c = static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> speech = fixtures::SpeechLikeCodes(5 * kBlockBytes, 12);
  for (const auto* source : {&noise, &speech}) {
    for (std::size_t blocks = 0; blocks <= 3; ++blocks) {
      for (std::size_t extra = 0; extra < 6; ++extra) {
        for (std::size_t count :
             {blocks * kBlockBytes + extra, blocks * kBlockBytes + kBlockBytes - 1 - extra}) {
          if (count > source->size()) continue;
          const std::vector<std::uint8_t> codes(
              source->begin(), source->begin() + static_cast<std::ptrdiff_t>(count));
          const DecoderState start{static_cast<std::int32_t>(random() % 89),
                                   static_cast<std::int32_t>(random() % 65536) - 32768};
          ASSERT_TRUE(SameAsNibbles(start, codes)) << "count " << count;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, BlockPath, testing::ValuesIn(AvailablePaths()), PathName);

}  // namespace
