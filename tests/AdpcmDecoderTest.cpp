#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "DecoderCases.h"
#include "ReferenceDecoder.h"
#include "engine/codec/AdpcmDecoder.h"

namespace {

using testing_support::ReferenceNibble;

std::vector<std::int16_t> Decode(const std::vector<std::uint8_t>& codes) {
  std::vector<std::uint8_t> bytes(codes.size() * 4);
  engine::DecodeBytes(codes.data(), bytes.data(), static_cast<std::int32_t>(codes.size()));
  std::vector<std::int16_t> samples(codes.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  return samples;
}

TEST(AdpcmDecoder, WorkedExample) {
  std::vector<std::uint8_t> bytes(16);
  const std::uint8_t codes[] = {0x07, 0x0F, 0x7F, 0x80};
  engine::DecodeBytes(codes, bytes.data(), 4);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x0D, 0x00, 0x0F, 0x00, 0xF5, 0xFF, 0xF9, 0xFF, 0xC5,
                                              0xFF, 0x35, 0x00, 0x45, 0x00, 0x36, 0x00}));
}

TEST(AdpcmDecoder, RunsClampAtBothEnds) {
  const std::vector<std::int16_t> rising = {13,   43,   106,   242,   536,  1167,
                                            2524, 5434, 11672, 25044, 32767};
  const auto up = Decode(std::vector<std::uint8_t>(40, 0x77));
  const auto down = Decode(std::vector<std::uint8_t>(40, 0xFF));
  for (std::size_t i = 0; i < up.size(); ++i) {
    const std::int16_t expected = i < rising.size() ? rising[i] : 32767;
    EXPECT_EQ(up[i], expected) << "sample " << i;
    EXPECT_EQ(down[i], i < rising.size() - 1 ? -expected : -32768) << "sample " << i;
  }
}

TEST(AdpcmDecoder, SmallestStepRunsStayAtZero) {
  for (int byte : {0x00, 0x88, 0x08, 0x80}) {
    for (std::int16_t s : Decode(std::vector<std::uint8_t>(32, static_cast<std::uint8_t>(byte)))) {
      ASSERT_EQ(s, 0) << "byte " << byte;
    }
  }
}

TEST(AdpcmDecoder, FlippingTheSignBitsNegatesEverySample) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> codes(5000);
  // Small magnitudes keep the samples away from the clamps.
  for (auto& c : codes) c = static_cast<std::uint8_t>((random() & 0x33) | (random() & 0x88));
  std::vector<std::uint8_t> flipped(codes);
  for (auto& c : flipped) c ^= 0x88;
  const auto a = Decode(codes);
  const auto b = Decode(flipped);
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_LT(std::abs(a[i]), 32767);
    ASSERT_EQ(a[i], -b[i]) << "sample " << i;
  }
}

TEST(AdpcmDecoder, StepIndexClampsAtBothEnds) {
  for (std::uint8_t code = 0; code < 16; ++code) {
    std::int32_t index = 0;
    engine::DecodeNibble(index, 0, code);
    EXPECT_EQ(index, (code & 7) < 4 ? 0 : (code & 7) * 2 - 6) << "code " << int{code};
    index = 88;
    engine::DecodeNibble(index, 0, code);
    EXPECT_EQ(index, (code & 7) < 4 ? 87 : 88) << "code " << int{code};
  }
}

TEST(AdpcmDecoder, MatchesFloatingPointFormFromEveryState) {
  for (std::int32_t index = 0; index <= 88; ++index) {
    for (std::int32_t predictor = -32768; predictor <= 32767; predictor += 257) {
      for (std::uint8_t code = 0; code < 16; ++code) {
        std::int32_t a = index, b = index;
        ASSERT_EQ(engine::DecodeNibble(a, predictor, code), ReferenceNibble(b, predictor, code))
            << "index " << index << " predictor " << predictor << " code " << int{code};
        ASSERT_EQ(a, b);
      }
    }
  }
}

TEST(AdpcmDecoder, LongRandomRunsMatchTheReference) {
  std::mt19937 random(42);
  std::vector<std::uint8_t> codes(200000);
  for (auto& c : codes) c = static_cast<std::uint8_t>(random());
  const auto samples = Decode(codes);
  std::int32_t index = 0, predictor = 0;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    for (int half = 0; half < 2; ++half) {
      predictor = ReferenceNibble(index, predictor,
                                  static_cast<std::uint8_t>(half ? codes[k] >> 4 : codes[k] & 15));
      ASSERT_EQ(samples[2 * k + static_cast<std::size_t>(half)], predictor) << "code byte " << k;
    }
  }
  EXPECT_EQ(Decode(codes), samples) << "a second call starts from the same state";
}

TEST(AdpcmDecoder, NonPositiveCountsWriteNothing) {
  const std::uint8_t codes[] = {0x77, 0x77};
  for (std::int32_t count : {0, -1, -2147483647 - 1}) {
    std::vector<std::uint8_t> buffer(8, 0xAB);
    engine::DecodeBytes(codes, buffer.data(), count);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(8, 0xAB)) << "count " << count;
  }
}

using testing_support::TelltalePredictors;

// A run shorter than a block, decoded code by code, against DecodeNibble:
// every code byte from every step index, at every predictor where a case
// changes. That reads every entry of the decoder's tables where its outcome
// turns. AdpcmBlocksTest proves the block path the same way.
TEST(AdpcmDecoder, ShortRunMatchesDecodeNibbleFromEveryState) {
  for (std::int32_t index = 0; index <= 88; ++index) {
    for (int byte = 0; byte < 256; ++byte) {
      const auto code = static_cast<std::uint8_t>(byte);
      for (std::int32_t predictor : TelltalePredictors(index, code)) {
        engine::DecoderState state{index, predictor};
        std::int16_t out[2];
        engine::DecodeSamples(state, &code, 1, out);
        std::int32_t i = index;
        const std::int32_t first = engine::DecodeNibble(i, predictor, code & 15);
        const std::int32_t second = engine::DecodeNibble(i, first, code >> 4);
        ASSERT_EQ(out[0], first) << index << " " << predictor << " " << byte;
        ASSERT_EQ(out[1], second) << index << " " << predictor << " " << byte;
        ASSERT_EQ(state.stepIndex, i);
        ASSERT_EQ(state.predictor, second);
      }
    }
  }
}

}  // namespace
