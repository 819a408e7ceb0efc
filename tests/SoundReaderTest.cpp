// The sound reader against the floating-point reference decoder: the same
// samples whatever the pieces asked for and wherever a seek lands, and a
// read error told, not hidden.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "ReferenceDecoder.h"
#include "engine/extract/SoundReader.h"

namespace {

using engine::SoundReader;

// Codes that wander across the whole range and clamp now and then, longer
// than the reader's 64 KiB piece so that reads cross pieces.
std::vector<std::uint8_t> WanderingCodes(std::size_t count) {
  std::mt19937 random(20261221);
  std::vector<std::uint8_t> codes(count);
  for (auto& code : codes) code = static_cast<std::uint8_t>(random());
  return codes;
}

std::vector<std::int16_t> ReferenceOf(const std::vector<std::uint8_t>& codes) {
  const std::vector<std::uint8_t> bytes = testing_support::ReferenceSamples(codes);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  return samples;
}

engine::CodeReader FromMemory(const std::vector<std::uint8_t>& codes) {
  return [&codes](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
    if (offset + count > codes.size()) return false;
    std::memcpy(into, codes.data() + offset, count);
    return true;
  };
}

TEST(SoundReader, GivesTheReferenceSamplesInPiecesOfAnySize) {
  const std::vector<std::uint8_t> codes = WanderingCodes(150'001);
  const std::vector<std::int16_t> expected = ReferenceOf(codes);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4097},
                                  std::size_t{131'073}, expected.size() + 5}) {
    SCOPED_TRACE(piece);
    auto reader = SoundReader::Open(FromMemory(codes), codes.size());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Samples(), 2 * codes.size());
    std::vector<std::int16_t> got;
    std::vector<std::int16_t> buffer(piece);
    while (true) {
      const auto count = reader->Read(buffer.data(), piece);
      ASSERT_TRUE(count);
      if (*count == 0) break;
      got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*count));
      ASSERT_EQ(reader->Position(), got.size());
    }
    EXPECT_EQ(got, expected);
  }
}

TEST(SoundReader, ASeekLandsOnTheSameSampleFromEitherSide) {
  const std::vector<std::uint8_t> codes = WanderingCodes(200'000);
  const std::vector<std::int16_t> expected = ReferenceOf(codes);
  auto reader = SoundReader::Open(FromMemory(codes), codes.size());
  ASSERT_TRUE(reader);
  // Forwards and backwards, to odd and even samples, within a piece and
  // across several, to the very end and beyond it.
  const std::uint64_t end = expected.size();
  for (const std::uint64_t to :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{262'145}, std::uint64_t{7},
        std::uint64_t{399'998}, std::uint64_t{6}, end - 1, end, end + 10, std::uint64_t{131'072}}) {
    SCOPED_TRACE(to);
    ASSERT_TRUE(reader->Seek(to));
    const std::uint64_t at = std::min(to, end);
    EXPECT_EQ(reader->Position(), at);
    std::int16_t got[3] = {};
    const auto count = reader->Read(got, 3);
    ASSERT_TRUE(count);
    ASSERT_EQ(*count, std::min<std::uint64_t>(3, end - at));
    for (std::size_t i = 0; i < *count; ++i)
      EXPECT_EQ(got[i], expected[static_cast<std::size_t>(at + i)]) << i;
  }
}

TEST(SoundReader, AReadErrorIsToldWithHowFarTheSamplesReached) {
  const std::vector<std::uint8_t> codes = WanderingCodes(100'000);
  // The file is cut after 70,000 code bytes, though the entry says more.
  std::vector<std::uint8_t> cut(codes.begin(), codes.begin() + 70'000);
  auto reader = SoundReader::Open(FromMemory(cut), codes.size());
  ASSERT_TRUE(reader);
  std::vector<std::int16_t> buffer(2 * codes.size());
  EXPECT_FALSE(reader->Read(buffer.data(), buffer.size()));
  // The first piece of 65,536 code bytes was given; the second could not be read.
  EXPECT_EQ(reader->Position(), 2 * 65'536u);
  EXPECT_FALSE(reader->Seek(2 * 80'000));
  EXPECT_TRUE(reader->Seek(11));
}

}  // namespace
