// The rewrite's parts: its plan on directories too large to build as files,
// where new blocks go and the 32-bit limits checked before anything is
// written; the writing itself on archives held in memory; and the read-back
// check that keeps a wrong archive from ever being put in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "TestSupport.h"
#include "WaveFiles.h"
#include "engine/rewrite/ArchiveRewrite.h"
#include "engine/rewrite/ReplacementWave.h"
#include "engine/rewrite/RewriteCheck.h"
#include "engine/rewrite/RewritePlan.h"
#include "engine/rewrite/RewriteWriter.h"

namespace {

using fixtures::ArchiveBuilder;
using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::TempDir;

class MemoryInput final : public platform::InputFile {
 public:
  explicit MemoryInput(Bytes bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::optional<platform::FileIdentity> Identity() const override { return std::nullopt; }
  platform::Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    if (offset > bytes_.size() || length > bytes_.size() - offset) {
      return platform::Status::Failure("past the end");
    }
    if (length > 0) std::memcpy(buffer, bytes_.data() + offset, length);
    return {};
  }

 private:
  Bytes bytes_;
};

class MemoryOutput final : public platform::OutputFile {
 public:
  platform::Status Write(const void* data, std::size_t length) override {
    const auto* begin = static_cast<const std::uint8_t*>(data);
    Written.insert(Written.end(), begin, begin + length);
    return {};
  }
  std::uint64_t Size() const override { return Written.size(); }
  platform::Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    return MemoryInput(Written).ReadAt(offset, buffer, length);
  }
  platform::Status Sync() override { return {}; }
  platform::Status Commit() override { return {}; }
  Bytes Written;
};

// Samples of nothing but silence.
class Silence final : public engine::SampleSource {
 public:
  engine::WaveStatus Read(std::uint64_t, std::span<std::int16_t> into) override {
    std::fill(into.begin(), into.end(), 0);
    return engine::WaveStatus::Ok;
  }
};

engine::IndexedEntry Sound(std::uint32_t index, std::uint64_t block, std::uint32_t codeBytes) {
  engine::IndexedEntry entry;
  entry.Index = index;
  entry.RecordOffset = 16 + 14 * index;
  entry.Record.NameLength = 1;
  entry.Record.Name[0] = 's';
  entry.Record.DataSize = 60 + codeBytes;
  entry.Kind = engine::EntryKind::Sound;
  entry.Format.Channels = 1;
  entry.Format.SampleRate = 22050;
  entry.BlockPosition = block;
  return entry;
}

engine::ArchiveIndex IndexOf(std::vector<engine::IndexedEntry> entries,
                             std::uint32_t baseOffset = 0) {
  engine::ArchiveHeader header;
  header.BaseOffset = baseOffset;
  header.EntryCount = static_cast<std::uint32_t>(entries.size());
  return engine::ArchiveIndex::Of(header, std::move(entries));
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
    std::vector<engine::IndexedEntry> entries;
    std::vector<engine::Replacement> replacements;
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
      const auto index = static_cast<std::uint32_t>(i);
      entries.push_back(Sound(index, 100 + 100 * i, 50));
      replacements.push_back({index, "r.wav", c.samples[i]});
    }
    const engine::ArchiveIndex index = IndexOf(entries, c.baseOffset);
    engine::RewritePlan plan;
    const auto faults = engine::PlanRewrite(index, c.baseSize, replacements, true, plan);
    if (c.positions.empty()) {
      ASSERT_FALSE(faults.empty());
      EXPECT_EQ(faults.back().Code, engine::FaultCode::Beyond32Bits);
      continue;
    }
    ASSERT_TRUE(faults.empty()) << messages::ProblemText(faults.front());
    ASSERT_EQ(plan.Blocks.size(), c.positions.size());
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
      EXPECT_TRUE(plan.Blocks[i].Appended);
      EXPECT_EQ(plan.Blocks[i].Position, c.positions[i]);
      EXPECT_EQ(plan.Blocks[i].CodeBytes, (c.samples[i] + 1) / 2);
      EXPECT_EQ(plan.Blocks[i].Samples, c.samples[i]) << "an odd count keeps its last nibble free";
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
  const engine::ArchiveIndex index = IndexOf({});
  engine::RewritePlan plan;
  ASSERT_TRUE(engine::PlanRewrite(index, base.size(), {}, false, plan).empty());
  std::vector<std::uint64_t> reported;
  const engine::WriteResult result =
      engine::WriteRewrite(index, plan, {}, {}, 0, 1, {input, "base.pcs", out, "new.pcs"},
                           engine::StopToken([&] { return reported.size() >= 2; }),
                           [&](const engine::RewriteProgress& progress) {
                             EXPECT_EQ(progress.SamplesDone, 0u);
                             EXPECT_FALSE(progress.Entry) << "no block to name";
                             EXPECT_EQ(progress.BytesTotal, base.size());
                             reported.push_back(progress.BytesWritten);
                           });
  EXPECT_EQ(result.Status, engine::WriteStatus::Stopped);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_GT(reported[0], 0u);
  EXPECT_GT(reported[1], reported[0]);
  EXPECT_EQ(out.Written.size(), reported[1]);
  EXPECT_LT(out.Written.size(), base.size());
  EXPECT_TRUE(std::equal(out.Written.begin(), out.Written.end(), base.begin()));
}

// A report may come before any worker has started a block, when the threads
// start late: it names no block then, and only ever one whose encoding has
// started. The first block in the file waits for a report, so reports come
// while only the first two blocks can have started.
TEST(ArchiveRewrite, ProgressNamesOnlyBlocksThatHaveStarted) {
  std::vector<engine::IndexedEntry> entries;
  std::vector<engine::Replacement> replacements;
  for (std::uint32_t i = 0; i < 3; ++i) entries.push_back(Sound(i, 200 + 200 * i, 50));
  // Given last to first: block 0 is the last in the file, and with two jobs
  // it cannot start before the first block's codes are taken.
  for (std::uint32_t i = 3; i-- > 0;) replacements.push_back({i, "r.wav", 100});
  const engine::ArchiveIndex index = IndexOf(entries);
  engine::RewritePlan plan;
  ASSERT_TRUE(engine::PlanRewrite(index, 1000, replacements, false, plan).empty());
  MemoryInput input(Bytes(1000, 0x55));
  MemoryOutput out;
  std::atomic<bool> reported{false}, firstDone{false};
  std::vector<std::uint32_t> named;
  const engine::WriteResult result = engine::WriteRewrite(
      index, plan, replacements,
      [&](const engine::Replacement& replacement, std::unique_ptr<engine::SampleSource>& source) {
        if (replacement.Entry == 0) {
          for (int i = 0; i < 1000 && !reported; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          firstDone = true;
        }
        source = std::make_unique<Silence>();
        return engine::WaveStatus::Ok;
      },
      0, 2, {input, "base.pcs", out, "new.pcs"}, engine::StopToken(),
      [&](const engine::RewriteProgress& progress) {
        if (!firstDone && progress.Entry) named.push_back(*progress.Entry);
        reported = true;
      });
  ASSERT_EQ(result.Status, engine::WriteStatus::Ok);
  EXPECT_TRUE(reported);
  for (std::uint32_t entry : named) EXPECT_NE(entry, 2u) << "named before it could start";
  EXPECT_EQ(out.Written.size(), 1000u);
}

// The line appears at once: before the first piece of the first block is
// encoded, a report names that block's entry with nothing yet done, with
// one job and with a pool. The block's samples are opened only once that
// report has come (or after ten seconds, which fails the test).
TEST(ArchiveRewrite, ProgressNamesTheFirstBlockBeforeItsFirstPiece) {
  const std::vector<engine::IndexedEntry> entries{Sound(0, 200, 50), Sound(1, 400, 50)};
  const engine::ArchiveIndex index = IndexOf(entries);
  const std::vector<engine::Replacement> replacements{{1, "r.wav", 100}, {0, "r.wav", 100}};
  engine::RewritePlan plan;
  ASSERT_TRUE(engine::PlanRewrite(index, 1000, replacements, false, plan).empty());
  for (unsigned jobs : {1u, 2u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    MemoryInput input(Bytes(1000, 0x55));
    MemoryOutput out;
    std::atomic<bool> named{false};
    bool namedInTime = false;
    const engine::WriteResult result = engine::WriteRewrite(
        index, plan, replacements,
        [&](const engine::Replacement& replacement, std::unique_ptr<engine::SampleSource>& source) {
          if (replacement.Entry == 0) {
            for (int i = 0; i < 1000 && !named; ++i) {
              std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            namedInTime = named;
          }
          source = std::make_unique<Silence>();
          return engine::WaveStatus::Ok;
        },
        0, jobs, {input, "base.pcs", out, "new.pcs"}, engine::StopToken(),
        [&](const engine::RewriteProgress& progress) {
          if (progress.Entry == 0u && progress.SamplesDone == 0) named = true;
        });
    ASSERT_EQ(result.Status, engine::WriteStatus::Ok);
    EXPECT_TRUE(namedInTime) << "the first block named only after its first piece";
  }
}

// The samples counted done reach the total, also for a recording of an odd
// length appended and a shorter one padded in place, at either job count.
TEST(ArchiveRewrite, ProgressEndsWithEverySampleDone) {
  struct Case {
    const char* what;
    bool resize;
    std::uint64_t samples;  // of the recording, for an entry of 50 code bytes
    std::uint64_t encoded;
  };
  const std::vector<engine::IndexedEntry> entries{Sound(0, 200, 50), Sound(1, 400, 50)};
  const engine::ArchiveIndex index = IndexOf(entries);
  for (const Case& c : std::vector<Case>{{"an odd length appended", true, 101, 101},
                                         {"a shorter one padded", false, 10, 100}}) {
    const std::vector<engine::Replacement> replacements{{0, "r.wav", c.samples},
                                                        {1, "r.wav", c.samples}};
    engine::RewritePlan plan;
    ASSERT_TRUE(engine::PlanRewrite(index, 1000, replacements, c.resize, plan).empty());
    for (unsigned jobs : {1u, 2u}) {
      SCOPED_TRACE(std::string(c.what) + ", jobs " + std::to_string(jobs));
      MemoryInput input(Bytes(1000, 0x55));
      MemoryOutput out;
      engine::RewriteProgress last;
      const engine::WriteResult result = engine::WriteRewrite(
          index, plan, replacements,
          [](const engine::Replacement&, std::unique_ptr<engine::SampleSource>& source) {
            source = std::make_unique<Silence>();
            return engine::WaveStatus::Ok;
          },
          0, jobs, {input, "base.pcs", out, "new.pcs"}, engine::StopToken(),
          [&](const engine::RewriteProgress& progress) { last = progress; });
      ASSERT_EQ(result.Status, engine::WriteStatus::Ok);
      EXPECT_EQ(last.SamplesTotal, 2 * c.encoded);
      EXPECT_EQ(last.SamplesDone, last.SamplesTotal);
    }
  }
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
// samples are no longer the ones checked is refused before any is read.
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
    std::unique_ptr<engine::SampleSource> source;
    EXPECT_EQ(engine::OpenReplacementSamples(std::make_unique<MemoryInput>(MonoWave(c.samplesNow)),
                                             {0, "r.wav", 100}, source),
              c.status);
    EXPECT_EQ(source != nullptr, c.status == engine::WaveStatus::Ok);
    if (!source) continue;
    std::vector<std::int16_t> samples(40);
    ASSERT_EQ(source->Read(60, samples), engine::WaveStatus::Ok);
    EXPECT_EQ(samples.front(), 61);
    EXPECT_EQ(samples.back(), 100);
    EXPECT_EQ(source->Read(61, samples), engine::WaveStatus::ReadError) << "past the data";
  }
}

// The read-back check proves the new archive against the plan with the
// reader every archive goes through: a patch written one byte off, a record
// changed, a replaced block's size or place or header not as planned, a
// stray byte anywhere else, are each caught and named.
TEST(ArchiveRewrite, TheReadBackCatchesWhatThePlanDidNotMean) {
  ArchiveBuilder builder;
  builder.Add(std::string("a\0\0\0", 4), SoundEntryBlock(Bytes(40, 0x11)))
      .Add("b", SoundEntryBlock(Bytes(40, 0x22)))
      .Add("c", SoundEntryBlock(Bytes(40, 0x33)));
  const Bytes base = builder.Build();
  TempDir in;
  fixtures::WriteFile(in / "base.pcs", base);
  auto opened = engine::Archive::Open(in / "base.pcs");
  const engine::Archive& archive = std::get<engine::Archive>(opened);
  const engine::ArchiveIndex index = engine::ArchiveIndex::Read(archive);
  // Record offsets by the layout's own arithmetic: 16, then 13 + NameLength each.
  const std::size_t recordB = 16 + 13 + 4;
  const std::size_t fieldsB = recordB + 5 + 1;
  const std::size_t blockB = 16 + (13 + 4) + (13 + 1) * 2 + 100;

  // Entry b, 30 code bytes, appended: its record's two fields change.
  engine::RewritePlan plan;
  ASSERT_TRUE(engine::PlanRewrite(index, base.size(), {{1, "b.wav", 60}}, true, plan).empty());
  ASSERT_EQ(plan.Blocks.size(), 1u);
  ASSERT_EQ(plan.Blocks[0].Position, base.size());
  const std::uint32_t baseOffset = 16 + (13 + 4) + (13 + 1) * 2;
  auto putU32 = [](Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  Bytes good = base;
  putU32(good, fieldsB, static_cast<std::uint32_t>(base.size()) - baseOffset);
  putU32(good, fieldsB + 4, 60 + 30);
  good.insert(good.end(), base.begin() + static_cast<std::ptrdiff_t>(blockB),
              base.begin() + static_cast<std::ptrdiff_t>(blockB + 60));
  good.insert(good.end(), 30, 0x99);

  auto check = [&](const Bytes& written, const engine::RewritePlan& planned) {
    MemoryInput file(written);
    return engine::CheckRewrite(archive, index, planned, file, "new.pcs");
  };
  EXPECT_EQ(check(good, plan), std::nullopt);
  // And entry b replaced in place: only its 40 code bytes change.
  engine::RewritePlan inPlace;
  ASSERT_TRUE(engine::PlanRewrite(index, base.size(), {{1, "b.wav", 80}}, false, inPlace).empty());
  Bytes goodInPlace = base;
  std::fill_n(goodInPlace.begin() + static_cast<std::ptrdiff_t>(blockB + 60), 40, 0x99);
  EXPECT_EQ(check(goodInPlace, inPlace), std::nullopt);

  // Each names what differs, and where: the entry, when it is one's.
  struct Case {
    const char* what;
    Bytes written;
    std::string differs;
    std::optional<std::uint32_t> entry;
    const engine::RewritePlan* planned = nullptr;  // the appended one when null
  };
  std::vector<Case> cases;
  {
    Bytes offByOne = base;  // the patch one byte early, as a cut name would place it
    putU32(offByOne, fieldsB - 1, static_cast<std::uint32_t>(base.size()) - baseOffset);
    putU32(offByOne, fieldsB + 3, 60 + 30);
    offByOne.insert(offByOne.end(), good.begin() + static_cast<std::ptrdiff_t>(base.size()),
                    good.end());
    cases.push_back({"a patch one byte off", offByOne, "a replaced record", 1});
  }
  {
    Bytes wrongRecord = base;  // the fields of entry a, not b
    putU32(wrongRecord, 16 + 5 + 4, static_cast<std::uint32_t>(base.size()) - baseOffset);
    putU32(wrongRecord, 16 + 5 + 4 + 4, 60 + 30);
    wrongRecord.insert(wrongRecord.end(), good.begin() + static_cast<std::ptrdiff_t>(base.size()),
                       good.end());
    cases.push_back({"the wrong record patched", wrongRecord, "a record", 0});
  }
  {
    Bytes shortBlock = good;
    shortBlock.pop_back();
    cases.push_back({"a block one byte short", shortBlock, "its size", {}});
  }
  {
    Bytes badFormat = good;
    badFormat[base.size() + 50] ^= 1;  // the sample rate
    cases.push_back({"a new block's format not the entry's", badFormat,
                     "a replaced entry's place, size or format", 1});
  }
  {
    // Bytes 4 to 45 of the entry's header, which the format leaves out.
    for (const std::size_t at : {4u, 20u, 45u}) {
      Bytes badHeader = good;
      badHeader[base.size() + at] ^= 1;
      cases.push_back(
          {"a new block's header not the entry's", badHeader, "a new block's header", 1});
    }
  }
  {
    Bytes stray = good;
    stray[blockB + 70] ^= 1;  // the old codes of b, which stay as they were
    cases.push_back({"a stray byte in a block not replaced",
                     stray,
                     "the byte at offset " + std::to_string(blockB + 70),
                     {}});
  }
  {
    Bytes header = good;
    header[5] ^= 1;
    cases.push_back({"the header", header, "its header", {}});
  }
  {
    Bytes last = good;
    last[base.size() - 1] ^= 1;  // the base's last byte, c's last code byte
    cases.push_back({"the base's last byte",
                     last,
                     "the byte at offset " + std::to_string(base.size() - 1),
                     {}});
  }
  {
    Bytes before = good;
    before[fieldsB - 1] ^= 1;  // just before the changed fields: b's name
    cases.push_back({"the byte before the changed fields", before, "a replaced record", 1});
  }
  {
    Bytes longer = good;
    longer.push_back(0);
    cases.push_back({"a longer file", longer, "its size", {}});
  }
  {
    Bytes before = goodInPlace;
    before[blockB + 59] ^= 1;  // just before the codes replaced in place: its format
    cases.push_back({"the byte before codes replaced in place", before,
                     "a replaced entry's place, size or format", 1, &inPlace});
  }
  {
    Bytes gap = goodInPlace;
    gap[blockB + 4] ^= 1;  // the header of a block replaced in place, kept as it was
    cases.push_back({"a kept header byte of a block replaced in place",
                     gap,
                     "the byte at offset " + std::to_string(blockB + 4),
                     {},
                     &inPlace});
  }
  {
    Bytes after = goodInPlace;
    after[blockB + 100] ^= 1;  // just after its codes: c's header
    cases.push_back({"the byte after codes replaced in place",
                     after,
                     "the byte at offset " + std::to_string(blockB + 100),
                     {},
                     &inPlace});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fault = check(c.written, c.planned ? *c.planned : plan);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->Code, engine::FaultCode::RewriteMismatch);
    EXPECT_EQ(fault->File, "new.pcs");
    EXPECT_EQ(fault->Name, c.differs);
    EXPECT_EQ(fault->Entry ? std::optional(fault->Entry->Index) : std::nullopt, c.entry);
  }
}

// The base is copied in pieces of 1 MiB, each with the records' changed
// fields patched in: a record whose DataOffset and DataSize lie across the
// edge of two pieces is patched in both, at each split of its eight bytes.
// The directory of records before it runs past 1 MiB.
TEST(ArchiveRewrite, PatchesARecordWhoseFieldsCrossTheEdgeOfACopiedPiece) {
  namespace wave = testing_support::wave_files;
  constexpr std::uint64_t kPiece = 1 << 20;
  const wave::Samples samples = wave::Decode(fixtures::SpeechLikeCodes(70, 9));  // 140 samples
  for (std::uint64_t before = 1; before < 8; ++before) {
    SCOPED_TRACE("fields from " + std::to_string(before) + " bytes before the edge");
    // Records of 13 + n bytes from offset 16; the sound's record, named "s",
    // has its fields at 16 + filler + 6, which must be kPiece - before.
    ArchiveBuilder builder;
    auto left = static_cast<std::size_t>(kPiece - before - 16 - 6);
    for (int i = 0; left > 0; ++i) {
      // Records of 45 bytes (names of 32) while more than two are left, then
      // the rest in one or two of 23 to 45.
      const std::size_t size = left > 90 ? 45 : left > 45 ? left / 2 : left;
      builder.Add(std::string(size - 13, static_cast<char>('a' + i % 26)), Bytes{});
      left -= size;
    }
    builder.Add("s", SoundEntryBlock(fixtures::SpeechLikeCodes(50, 8)));
    TempDir dir;
    const Bytes base = builder.Build();
    fixtures::WriteFile(dir / "base.pcs", base);
    fixtures::WriteFile(dir / "s.wav", wave::Wav(samples));
    const std::uint32_t index = static_cast<std::uint32_t>(builder.Entries().size() - 1);

    engine::RewriteRequest request;
    request.Base = dir / "base.pcs";
    request.Output = dir / "new.pcs";
    request.Sources = {{dir / "s.wav", index}};
    request.AllowResize = true;
    request.Effort = 0;
    struct Quiet final : engine::RewriteObserver {
      void Faulted(const engine::Fault& fault) override {
        ADD_FAILURE() << messages::ProblemText(fault);
      }
    } observer;
    ASSERT_EQ(engine::RewriteArchive(request, engine::StopToken(), observer),
              engine::RewriteOutcome::Written);
    // The fields by the format's own arithmetic: the block at the base's
    // end, its header and 70 code bytes.
    const Bytes written = fixtures::ReadFile(dir / "new.pcs");
    const std::uint64_t fields = kPiece - before;
    std::uint32_t baseOffset = 0;
    for (std::size_t i = 0; i < 4; ++i) baseOffset |= std::uint32_t{base[12 + i]} << (8 * i);
    Bytes expected(8);
    for (std::size_t i = 0; i < 4; ++i) {
      expected[i] = static_cast<std::uint8_t>((base.size() - baseOffset) >> (8 * i));
      expected[4 + i] = static_cast<std::uint8_t>((60u + 70u) >> (8 * i));
    }
    EXPECT_EQ(Bytes(written.begin() + static_cast<std::ptrdiff_t>(fields),
                    written.begin() + static_cast<std::ptrdiff_t>(fields + 8)),
              expected);
    EXPECT_EQ(written.size(), base.size() + 60 + 70);
  }
}

}  // namespace
