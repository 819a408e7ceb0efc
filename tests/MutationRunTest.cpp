// pcs2wav against corrupted copies of well-formed archives: bit flips, cuts,
// insertions and size fields set to extremes. Every run must end by itself
// within a few seconds and a bounded memory, with exit code 0, or 1 and a
// message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "Subprocess.h"
#include "TestSupport.h"

namespace {

using fixtures::ArchiveBuilder;
using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::TempDir;

std::vector<Bytes> Seeds() {
  return {
      ArchiveBuilder()
          .Add("a001", SoundEntryBlock(fixtures::SpeechLikeCodes(3000, 1)))
          .Add("t", Bytes(40, 't'))
          .Build(),
      ArchiveBuilder()
          .Add("\x90\xba", SoundEntryBlock(fixtures::SpeechLikeCodes(500, 2)))
          .Add("x.one", SoundEntryBlock({7}))
          .Add("", SoundEntryBlock({}))
          .Padding(64)
          .Build(),
  };
}

void PutU32(Bytes& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4 && at + static_cast<std::size_t>(i) < bytes.size(); ++i) {
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

Bytes Mutate(Bytes bytes, std::mt19937& random) {
  const auto pick = [&](std::size_t n) { return n == 0 ? 0 : random() % n; };
  switch (random() % 4) {
    case 0:  // bit flips
      for (int i = 0, n = 1 + static_cast<int>(random() % 8); i < n; ++i) {
        bytes[pick(bytes.size())] ^= static_cast<std::uint8_t>(1u << (random() % 8));
      }
      break;
    case 1:  // a cut
      bytes.resize(pick(bytes.size()));
      break;
    case 2: {  // an insertion
      const auto at = static_cast<long>(pick(bytes.size()));
      Bytes extra(1 + pick(64));
      for (auto& b : extra) b = static_cast<std::uint8_t>(random());
      bytes.insert(bytes.begin() + at, extra.begin(), extra.end());
      break;
    }
    default: {  // a size or offset field at an extreme
      const std::uint32_t extremes[] = {0, 1, 59, 60, 61, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
      // Header fields, or an aligned word somewhere in the directory.
      const std::size_t at =
          random() % 2 ? 8 + 4 * pick(2) : 16 + pick(std::min<std::size_t>(bytes.size(), 120));
      PutU32(bytes, at, extremes[random() % 8]);
    }
  }
  return bytes;
}

TEST(MutationRun, EveryRunEndsWithinItsBounds) {
  const int kRuns = 300;
  std::mt19937 random(20261220);
  const std::vector<Bytes> seeds = Seeds();
  TempDir in;
  int failures = 0;
  double slowest = 0;
  long largestKb = 0;
  for (int run = 0; run < kRuns; ++run) {
    const Bytes mutant = Mutate(seeds[static_cast<std::size_t>(run) % seeds.size()], random);
    fixtures::WriteFile(in / "m.pcs", mutant);
    TempDir out;
    testing_support::ProcessOptions options;
    options.timeoutSeconds = 5;
    const auto r = testing_support::RunProcess(
        {PCS2WAV_PATH, "-q", "-o", out.path().string(), in / "m.pcs"}, options);
    ASSERT_FALSE(r.timedOut) << "run " << run;
    ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1)
        << "run " << run << ": exit " << r.exitCode << "\n"
        << r.err;
    if (r.exitCode == 1) {
      ++failures;
      EXPECT_FALSE(r.err.empty()) << "run " << run;
    }
    // One block and its samples at most: five times the file, and the
    // program itself.
    EXPECT_LT(r.maxRssKb, static_cast<long>(5 * mutant.size() / 1024) + 64 * 1024) << "run " << run;
    slowest = std::max(slowest, r.seconds);
    largestKb = std::max(largestKb, r.maxRssKb);
  }
  std::printf("mutation run: %d runs, %d ended with exit code 1, slowest %.3f s, peak %ld KiB\n",
              kRuns, failures, slowest, largestKb);
}

}  // namespace
