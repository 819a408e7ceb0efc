#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "Sha256.h"
#include "WaveFiles.h"
#include "engine/codec/AdpcmDecoder.h"
#include "engine/codec/AdpcmEncoder.h"
#include "tools/fixtures/ArchiveBuilder.h"

namespace {

using testing_support::wave_files::Decode;
using testing_support::wave_files::Samples;

std::int16_t Clip(double x) { return static_cast<std::int16_t>(std::clamp(x, -32768.0, 32767.0)); }

Samples RandomSamples(std::size_t n) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> any(-32768, 32767);
  Samples s(n);
  for (auto& x : s) x = static_cast<std::int16_t>(any(random));
  return s;
}

// Voiced syllables: a gliding pitch with falling harmonics under a slow
// envelope, pauses between them, and a little breath noise.
Samples SpeechLike(std::size_t n, std::uint32_t seed, double level = 9000, double breath = 300) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0, breath);
  Samples s(n);
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / 22050;
    const double pitch = 140 + 40 * std::sin(2 * std::numbers::pi * 1.3 * t);
    phase += 2 * std::numbers::pi * pitch / 22050;
    const double envelope = std::max(0.0, std::sin(2 * std::numbers::pi * 3.1 * t));
    double voiced = 0;
    for (int h = 1; h <= 12; ++h) voiced += std::sin(h * phase) / h;
    s[i] = Clip(level * envelope * voiced + noise(random));
  }
  return s;
}

Samples Square(std::size_t n) {
  Samples s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = (i / 37) % 2 ? -32768 : 32767;
  return s;
}

Samples Stereo(std::size_t frames) {
  const Samples left = SpeechLike(frames, 1);
  Samples s(2 * frames);
  for (std::size_t i = 0; i < frames; ++i) {
    s[2 * i] = left[i];
    s[2 * i + 1] =
        Clip(12000 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / 22050));
  }
  return s;
}

struct Input {
  std::string name;
  Samples samples;
};

const std::vector<Input>& Inputs() {
  static const std::vector<Input> inputs = {
      {"random", RandomSamples(3001)}, {"speech", SpeechLike(20000, 2)}, {"silence", Samples(999)},
      {"square", Square(3000)},        {"stereo", Stereo(5000)},         {"empty", Samples()},
  };
  return inputs;
}

double SquaredError(const Samples& target, const Samples& decoded) {
  double sum = 0;
  for (std::size_t i = 0; i < target.size(); ++i) {
    const double d = static_cast<double>(target[i]) - decoded[i];
    sum += d * d;
  }
  return sum;
}

struct Encoded {
  std::vector<std::uint8_t> codes;
  Samples believed;
};

Encoded Encode(const Samples& samples, int effort) {
  Encoded e{std::vector<std::uint8_t>((samples.size() + 1) / 2), {}};
  e.believed.resize(e.codes.size() * 2);
  EXPECT_TRUE(engine::EncodeAdpcm(samples, e.codes, effort, {}, e.believed));
  return e;
}

class EncoderEffort : public testing::TestWithParam<int> {};

// The decoder gives exactly the samples the encoder aimed at, and searching
// further never loses to one code at a time.
TEST_P(EncoderEffort, DecoderGivesWhatTheEncoderBelievedAndNoWorseThanGreedy) {
  for (const auto& input : Inputs()) {
    SCOPED_TRACE(input.name);
    const Encoded chosen = Encode(input.samples, GetParam());
    ASSERT_EQ(Decode(chosen.codes), chosen.believed);
    const Encoded greedy = Encode(input.samples, engine::kMinEncoderEffort);
    EXPECT_LE(SquaredError(input.samples, chosen.believed),
              SquaredError(input.samples, greedy.believed));
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, EncoderEffort,
                         testing::Range(engine::kMinEncoderEffort, engine::kMaxEncoderEffort + 1));

// Samples that this decoder produced have a zero-error path: the codes that
// produced them. The default search finds one.
TEST(AdpcmEncoder, DecodedSamplesEncodeBackExactly) {
  std::mt19937 random(9);
  std::vector<std::uint8_t> randomCodes(20000);
  for (auto& c : randomCodes) c = static_cast<std::uint8_t>(random());
  for (const auto& codes : {randomCodes, fixtures::SpeechLikeCodes(20000, 4)}) {
    const Samples original = Decode(codes);
    const Encoded again = Encode(original, engine::kDefaultEncoderEffort);
    EXPECT_EQ(again.believed, original);
  }
}

TEST(AdpcmEncoder, StopsWhenProgressSaysSo) {
  const Samples samples = SpeechLike(100000, 3);
  std::vector<std::uint8_t> codes(samples.size() / 2);
  std::size_t calls = 0;
  EXPECT_FALSE(engine::EncodeAdpcm(samples, codes, engine::kDefaultEncoderEffort,
                                   [&](std::size_t) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2u);
}

// The encoder's quality by effort on fixed inputs, as the squared error of
// what its codes decode to (an integer: every build chooses the same
// codes), recorded here, each effort no worse than the one below on speech;
// and the codes themselves at the default and the highest effort, by their
// SHA-256. A change of the search shows here with what it costs or gains:
// after a deliberate one, PCS2WAV_REGENERATE_ENCODER=1 prints the new table
// to review and put in its place.
struct QualityRow {
  const char* input;
  bool monotone;  // each effort no worse than the one below
  std::array<std::uint64_t, engine::kMaxEncoderEffort + 1> squaredError;
  const char* defaultCodes;  // SHA-256 at kDefaultEncoderEffort
  const char* highestCodes;  // at kMaxEncoderEffort
};

const std::vector<std::pair<std::string, Samples>>& QualityInputs() {
  static const std::vector<std::pair<std::string, Samples>> inputs = {
      {"speech", SpeechLike(8000, 2)},
      {"speech with noise", SpeechLike(8000, 3, 9000, 1500)},
      {"stereo", Stereo(2500)},
      {"quiet speech", SpeechLike(8000, 4, 300, 20)},
  };
  return inputs;
}

const std::vector<QualityRow> kQuality = {
    {"speech",
     true,
     {42889450, 37259538, 33101517, 32422886, 32081706, 31862339, 31124403, 30940400, 30841836,
      30841836},
     "34764aa86e48c3f8dae7e3ff74a1047ea21fe883a8ac6edb4b072b1c384fc0dc",
     "306b3961cba094a23819525251837a690d7e33c37fd6d8fb51ec372641b79550"},
    {"speech with noise",
     true,
     {528322638, 452849768, 410666628, 403455669, 397558267, 391619825, 387482049, 384969014,
      383611216, 381496380},
     "50164b9f18e8db0cf6be389a91d8a7050998700e3cd1226553828203785f8b40",
     "d2cb0aa1fd504f0dfabce673ce421a0e96fb3e252186520ed0557069f1942232"},
    {"stereo",
     true,
     {2884107742, 2666473133, 2532990702, 2505329162, 2492570486, 2453554665, 2427518427,
      2423615066, 2419795998, 2419326730},
     "22119d45720f93f4ab30dde69227822f5bf5a2c2b04bc3d8ce4e248b847095ff",
     "ad619b464de10571b188094479e3d7bef70dbf7668ebd0300bc6b77a1c0f446a"},
    // Quiet: efforts 3 to 5 end a little worse than 2 (0.6 % at most), where
    // the search keeps fewer extra survivors; every effort is still well
    // below the lowest.
    {"quiet speech",
     false,
     {127187, 100169, 99833, 100386, 100249, 100181, 97814, 97814, 97814, 97814},
     "babdd64d9004a824508f32ddd456a4750c75ecb86271d4fb577899d130fbfb3f",
     "a2bdb85dce89486633f25227caca6385638c45842e40cf60c7335b69310297c9"},
};

class EncoderQuality : public testing::TestWithParam<std::size_t> {};

TEST_P(EncoderQuality, ByEffortAsRecorded) {
  const bool regenerate = std::getenv("PCS2WAV_REGENERATE_ENCODER") != nullptr;
  const auto& [name, samples] = QualityInputs()[GetParam()];
  std::array<std::uint64_t, engine::kMaxEncoderEffort + 1> errors{};
  std::string defaultCodes, highestCodes;
  for (int effort = engine::kMinEncoderEffort; effort <= engine::kMaxEncoderEffort; ++effort) {
    const Encoded encoded = Encode(samples, effort);
    ASSERT_EQ(Decode(encoded.codes), encoded.believed);
    errors[static_cast<std::size_t>(effort)] =
        static_cast<std::uint64_t>(SquaredError(samples, encoded.believed));
    if (effort == engine::kDefaultEncoderEffort) {
      defaultCodes = testing_support::Sha256Hex(encoded.codes);
    }
    if (effort == engine::kMaxEncoderEffort)
      highestCodes = testing_support::Sha256Hex(encoded.codes);
  }
  if (regenerate) {
    const bool monotone = std::is_sorted(errors.rbegin(), errors.rend());
    std::printf("    {\"%s\", %s, {", name.c_str(), monotone ? "true" : "false");
    for (std::size_t e = 0; e < errors.size(); ++e) {
      std::printf("%s%llu", e ? ", " : "", static_cast<unsigned long long>(errors[e]));
    }
    std::printf("},\n     \"%s\",\n     \"%s\"},\n", defaultCodes.c_str(), highestCodes.c_str());
    return;
  }
  ASSERT_EQ(kQuality.size(), QualityInputs().size());
  const QualityRow& row = kQuality[GetParam()];
  EXPECT_EQ(row.input, name);
  EXPECT_EQ(errors, row.squaredError);
  EXPECT_EQ(defaultCodes, row.defaultCodes);
  EXPECT_EQ(highestCodes, row.highestCodes);
  for (std::size_t effort = 1; row.monotone && effort < errors.size(); ++effort) {
    EXPECT_LE(row.squaredError[effort], row.squaredError[effort - 1]) << "effort " << effort;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, EncoderQuality, testing::Range<std::size_t>(0, 4),
                         [](const testing::TestParamInfo<std::size_t>& param) {
                           std::string name = QualityInputs()[param.param].first;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// Progress is told at least every 4096 samples at every effort, from the
// first thousands on, and ends with all of them: a few tenths of a second
// of work at the highest effort, so that a progress line moves within a
// long block.
TEST(AdpcmEncoder, TellsProgressEveryFewThousandSamplesAtEveryEffort) {
  const Samples samples = SpeechLike(12000, 4);
  std::vector<std::uint8_t> codes(samples.size() / 2);
  for (int effort = engine::kMinEncoderEffort; effort <= engine::kMaxEncoderEffort; ++effort) {
    SCOPED_TRACE(effort);
    std::vector<std::size_t> told;
    ASSERT_TRUE(engine::EncodeAdpcm(samples, codes, effort, [&](std::size_t done) {
      told.push_back(done);
      return true;
    }));
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), samples.size());
    std::size_t before = 0;
    for (const std::size_t done : told) {
      EXPECT_LE(done - before, 4096u) << "after " << before;
      EXPECT_GE(done, before);
      before = done;
    }
  }
}

}  // namespace

// A long sequence encoded a piece at a time, each piece from where the last
// left the decoder: the decoder, run over all the pieces' codes from its
// start state, gives what the encoder believed of each piece, and ends where
// the encoder says it ends, at every effort's search.
TEST(EncoderPieces, EachPieceFollowsTheDecoderFromWhereTheLastLeftIt) {
  const Samples whole = SpeechLike(8999, 7);
  for (int effort : {0, 1, 5, 9}) {
    SCOPED_TRACE(effort);
    engine::DecoderState state;
    std::vector<std::uint8_t> codes;
    Samples believed;
    // Pieces of even sizes, the last odd: 4000, 2000, 2999.
    for (const auto& [from, count] :
         {std::pair<std::size_t, std::size_t>{0, 4000}, {4000, 2000}, {6000, 2999}}) {
      const std::span<const std::int16_t> piece(whole.data() + from, count);
      std::vector<std::uint8_t> pieceCodes((count + 1) / 2);
      Samples pieceDecoded(2 * pieceCodes.size());
      ASSERT_TRUE(engine::EncodeAdpcmFrom(state, piece, pieceCodes, effort, {}, pieceDecoded));
      codes.insert(codes.end(), pieceCodes.begin(), pieceCodes.end());
      believed.insert(believed.end(), pieceDecoded.begin(),
                      pieceDecoded.begin() + static_cast<std::ptrdiff_t>(count));
    }
    Samples decoded = Decode(codes);
    decoded.resize(believed.size());
    EXPECT_TRUE(decoded == believed);
    // And the pieces lose next to nothing against the whole sequence at once:
    // each piece's search starts from the state the last one left.
    std::vector<std::uint8_t> once((whole.size() + 1) / 2);
    Samples onceDecoded(2 * once.size());
    ASSERT_TRUE(engine::EncodeAdpcm(whole, once, effort, {}, onceDecoded));
    auto error = [&](const Samples& got) {
      double sum = 0;
      for (std::size_t i = 0; i < whole.size(); ++i) sum += std::pow(got[i] - whole[i], 2);
      return sum;
    };
    EXPECT_LE(error(believed), 1.01 * error(onceDecoded));
    engine::DecoderState replayed;
    Samples scratch(2 * codes.size());
    engine::DecodeSamples(replayed, codes.data(), codes.size(), scratch.data());
    EXPECT_EQ(replayed.StepIndex, state.StepIndex);
    EXPECT_EQ(replayed.Predictor, state.Predictor);
  }
}
