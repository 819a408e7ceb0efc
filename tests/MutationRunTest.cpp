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
#include "tools/fixtures/HostileArchives.h"

namespace {

using testing_support::Bytes;
using testing_support::TempDir;

TEST(MutationRun, EveryRunEndsWithinItsBounds) {
  const int kRuns = 300;
  std::mt19937 random(fixtures::kMutationSeed);
  const std::vector<Bytes> seeds = fixtures::MutationSeeds();
  TempDir in;
  int failures = 0;
  double slowest = 0;
  long largestKb = 0;
  for (int run = 0; run < kRuns; ++run) {
    const Bytes mutant =
        fixtures::Mutate(seeds[static_cast<std::size_t>(run) % seeds.size()], random);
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
