// The rewrite: its plan on directories too large to build as files, where
// new blocks go and the 32-bit limits checked before anything is written;
// and the writing itself on archives held in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/rewrite/ArchiveRewrite.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class MemoryInput final : public platform::InputFile {
 public:
  explicit MemoryInput(Bytes bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::optional<platform::FileIdentity> Identity() const override { return std::nullopt; }
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
    if (length > 0) std::memcpy(buffer, bytes_.data() + offset, length);
    return true;
  }

 private:
  Bytes bytes_;
};

class MemoryOutput final : public platform::OutputFile {
 public:
  bool Write(const void* data, std::size_t length) override {
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + length);
    return true;
  }
  bool Commit() override { return true; }
  Bytes bytes;
};

engine::MappedEntry Sound(std::uint32_t index, std::uint64_t block, std::uint32_t codeBytes) {
  engine::MappedEntry entry;
  entry.Index = index;
  entry.RecordOffset = 16 + 14 * index;
  entry.RawName = "s";
  entry.Record.NameLength = 1;
  entry.Record.DataSize = 60 + codeBytes;
  entry.InFile = entry.Sound = true;
  entry.Format.Channels = 1;
  entry.Format.SampleRate = 22050;
  entry.Block = block;
  return entry;
}

TEST(ArchiveRewrite, PlacesNewBlocksAtTheEndWithinThe32BitLimits) {
  struct Case {
    const char* what;
    std::uint32_t baseOffset;
    std::uint64_t baseSize;
    std::vector<std::size_t> samples;      // one replacement each, for entries 0, 1, ...
    std::vector<std::uint64_t> positions;  // where the blocks go; empty when refused
  };
  constexpr std::uint64_t k4G = 1ull << 32;
  for (const Case& c : std::vector<Case>{
           {"at the end", 44, 1000, {20}, {1000}},
           {"one after the other", 44, 1000, {20, 7}, {1000, 1070}},
           {"the last position a record reaches", 0, k4G - 1, {2}, {k4G - 1}},
           {"past 32 bits", 0, k4G, {2}, {}},
           {"the second past 32 bits", 0, k4G - 100, {200, 2}, {}},
           {"past 32 bits after a BaseOffset", 0x10, k4G + 8, {2}, {}},
           {"a file end before BaseOffset", 5000, 1000, {2}, {}},
       }) {
    SCOPED_TRACE(c.what);
    engine::DirectoryMap directory;
    directory.Header.BaseOffset = c.baseOffset;
    std::vector<engine::Replacement> replacements;
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
      directory.Entries.push_back(Sound(static_cast<std::uint32_t>(i), 100 + 100 * i, 50));
      replacements.push_back({i, "r.wav", c.samples[i]});
    }
    engine::RewritePlan plan;
    const auto problems = engine::PlanRewrite(directory, c.baseSize, replacements, true, plan);
    if (c.positions.empty()) {
      ASSERT_FALSE(problems.empty());
      EXPECT_NE(problems.back().find("beyond the archive's 32-bit offsets and sizes"),
                std::string::npos)
          << problems.back();
      continue;
    }
    ASSERT_TRUE(problems.empty()) << problems.front();
    ASSERT_EQ(plan.Blocks.size(), c.positions.size());
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
      EXPECT_TRUE(plan.Blocks[i].Appended);
      EXPECT_EQ(plan.Blocks[i].Position, c.positions[i]);
      EXPECT_EQ(plan.Blocks[i].CodeBytes, (c.samples[i] + 1) / 2);
    }
  }
}

// What a block needs in memory is checked against what a vector can hold,
// not only against the address space: on a 32-bit system a vector of 16-bit
// samples holds at most about 2^30 of them, so a block of 512 MiB of codes
// or more cannot be encoded there and must be refused as too large.
TEST(ArchiveRewrite, KnowsWhichBlocksFitInMemory) {
  const std::uint64_t most = std::vector<std::int16_t>().max_size() / 2;
  EXPECT_TRUE(engine::BlockFitsInMemory(0));
  EXPECT_TRUE(engine::BlockFitsInMemory(1u << 20));
  EXPECT_TRUE(engine::BlockFitsInMemory(most));
  EXPECT_FALSE(engine::BlockFitsInMemory(most + 1));
  if constexpr (sizeof(std::size_t) == 4) {
    EXPECT_FALSE(engine::BlockFitsInMemory(std::uint64_t{3} << 28)) << "768 MiB of codes";
  }
}

// The bytes outside every block are copied a piece at a time, each piece
// reported and each a chance to stop: with nothing to replace the whole
// archive is such a copy.
TEST(ArchiveRewrite, StopsAndReportsWhileCopyingTheBase) {
  Bytes base(5 << 20);
  for (std::size_t i = 0; i < base.size(); ++i) base[i] = static_cast<std::uint8_t>(i * 7);
  MemoryInput input(base);
  MemoryOutput out;
  engine::DirectoryMap directory;
  engine::RewritePlan plan;
  ASSERT_TRUE(engine::PlanRewrite(directory, base.size(), {}, false, plan).empty());
  std::vector<std::uint64_t> reported;
  const engine::RewriteResult result =
      engine::WriteRewrite(directory, plan, {}, {}, 0, 1, input, out,
                           [&](std::size_t done, std::size_t current, std::uint64_t bytes) {
                             EXPECT_EQ(done, 0u);
                             EXPECT_EQ(current, plan.Blocks.size()) << "no block to name";
                             reported.push_back(bytes);
                             return reported.size() < 2;
                           });
  EXPECT_EQ(result.Status, engine::RewriteStatus::Stopped);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_GT(reported[0], 0u);
  EXPECT_GT(reported[1], reported[0]);
  EXPECT_EQ(out.bytes.size(), reported[1]);
  EXPECT_LT(out.bytes.size(), base.size());
  EXPECT_TRUE(std::equal(out.bytes.begin(), out.bytes.end(), base.begin()));
}

// A report may come before any worker has started a block, when the
// threads start late: it names the first block in file order, as one job
// does, never the first replacement given.
TEST(ArchiveRewrite, ProgressNamesOnlyBlocksThatCanHaveStarted) {
  engine::DirectoryMap directory;
  std::vector<engine::Replacement> replacements;
  for (std::uint32_t i = 0; i < 3; ++i) directory.Entries.push_back(Sound(i, 200 + 200 * i, 50));
  // Given last to first: block 0 is the last in the file, and with two jobs
  // it cannot start before the first block's codes are taken.
  for (std::size_t i = 3; i-- > 0;) replacements.push_back({i, "r.wav", 100});
  engine::RewritePlan plan;
  ASSERT_TRUE(engine::PlanRewrite(directory, 1000, replacements, false, plan).empty());
  MemoryInput input(Bytes(1000, 0x55));
  MemoryOutput out;
  std::atomic<bool> reported{false};
  std::vector<std::size_t> named;
  const engine::RewriteResult result = engine::WriteRewrite(
      directory, plan, replacements,
      [&](const engine::Replacement& replacement, std::vector<std::int16_t>& samples) {
        // The first block in the file waits for a report, so that one comes
        // while only the first two blocks can have started.
        if (replacement.Entry == 0) {
          for (int i = 0; i < 1000 && !reported; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        }
        samples.assign(static_cast<std::size_t>(replacement.Samples), 0);
        return engine::WaveStatus::Ok;
      },
      0, 2, input, out,
      [&](std::size_t, std::size_t current, std::uint64_t) {
        if (!reported) named.push_back(current);
        reported = true;
        return true;
      });
  ASSERT_EQ(result.Status, engine::RewriteStatus::Ok);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_NE(plan.Blocks[named[0]].Entry, 2u);
  EXPECT_EQ(out.bytes.size(), 1000u);
}

// 16-bit mono PCM at 22050 Hz: `count` samples of 1, 2, 3, ...
Bytes MonoWave(std::uint32_t count) {
  Bytes bytes;
  auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
  put(36 + 2 * count, 4);
  bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(22050, 4);
  put(44100, 4);
  put(2, 2);
  put(16, 2);
  bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
  put(2 * count, 4);
  for (std::uint32_t i = 1; i <= count; ++i) put(i, 2);
  return bytes;
}

// A replacement is read again when its block is encoded; a file whose
// samples are no longer the ones checked is refused before they are read.
TEST(ArchiveRewrite, ReadsAReplacementOnlyAsItWasChecked) {
  struct Case {
    const char* what;
    std::uint32_t samplesNow;
    engine::WaveStatus status;
  };
  for (const Case& c : std::vector<Case>{
           {"as checked", 100, engine::WaveStatus::Ok},
           {"grown", 1u << 20, engine::WaveStatus::ReadError},
           {"shrunk", 99, engine::WaveStatus::ReadError},
       }) {
    SCOPED_TRACE(c.what);
    MemoryInput file(MonoWave(c.samplesNow));
    std::vector<std::int16_t> samples;
    samples.reserve(100);
    const std::int16_t* room = samples.data();
    EXPECT_EQ(engine::ReadReplacementSamples(file, {0, "r.wav", 100}, samples), c.status);
    EXPECT_EQ(samples.data(), room) << "read into the room made for the checked samples";
    if (c.status == engine::WaveStatus::Ok) {
      ASSERT_EQ(samples.size(), 100u);
      EXPECT_EQ(samples.back(), 100);
    } else {
      EXPECT_TRUE(samples.empty());
    }
  }
}

}  // namespace
