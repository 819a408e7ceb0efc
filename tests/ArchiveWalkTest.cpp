/*
 * Runs whole voice archives through the engine's walk and checks the files that come out and what
 * the host was told on the way. Archives are built in memory, written to a temporary directory and
 * walked either through the fixture's Run, which keeps the host and result for the test to
 * inspect, or through RecordWalk, which returns a record of one walk. Expected files come from
 * decoding each entry's codes in a single call and wrapping the samples as a wave. The host's
 * counters start at -7, so a value the walk left alone can be told from one it set to 0.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/codec/AdpcmDecoder.h"
#include "engine/extract/ArchiveWalk.h"
#include "messages/FaultText.h"

namespace {

using fixtures::ArchiveBuilder;
using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::ExpectedWave;
using testing_support::RecordingHost;
using testing_support::TempDir;

Bytes Samples(const Bytes& codes) {
  // A code byte holds two 4-bit codes and each becomes a 16-bit sample, so 500 code bytes give
  // 2000 bytes.
  Bytes out(codes.size() * 4);
  engine::DecodeBytes(codes.data(), out.data(), static_cast<std::int32_t>(codes.size()));
  return out;
}

Bytes Codes(std::size_t n, std::uint32_t seed) { return fixtures::SpeechLikeCodes(n, seed); }

// Each test gets a fresh fixture, and so its own empty directories. Within one test the output
// directory is shared by all calls of Run, and files from an earlier walk stay there.
class ArchiveWalk : public testing::Test {
 protected:
  // What the host was told by a walk over `archive`.
  const RecordingHost& Run(const Bytes& archive) {
    fixtures::WriteFile(in / "voice.pcs", archive);
    // Replaces the host of the call before, so a reference returned by an earlier Run must not be
    // used after this line.
    host_ = std::make_unique<RecordingHost>(in / "voice.pcs", out.AsOutputDir());
    result = host_->Convert();
    return *host_;
  }

  std::unique_ptr<RecordingHost> host_;

  TempDir in;
  TempDir out;
  engine::WalkResult result;
};

TEST_F(ArchiveWalk, ConvertsSoundEntriesAndPassesOverTheRest) {
  const Bytes a = Codes(500, 1), c = Codes(1, 2);
  // One code byte is the smallest sound: its two samples make a single stereo frame of 4 bytes,
  // and 44100 such frames a second give the 176400.
  fixtures::SoundFormat stereo{2, 44100, 176400, 4, 16};
  const auto& host = Run(ArchiveBuilder()
                             .Add("a001", SoundEntryBlock(a))
                             .Add("readme.txt", Bytes{'R', 'I', 'F', 'F', 0, 0})
                             .Add("c.snd", SoundEntryBlock(c, stereo))
                             .Add("ACC", Bytes{'A', 'C', 'C'})
                             .Add("empty", Bytes{})
                             .Build());
  EXPECT_EQ(result.Outcome, engine::WalkOutcome::Completed);
  // Three of the five entries yield no file, yet they are neither counted here nor reported in a
  // notice.
  EXPECT_EQ(result.EntriesPassedOver, 0u);
  EXPECT_TRUE(host.Notices.empty());
  EXPECT_EQ(host.Max, 5);
  EXPECT_EQ(host.Position, -7 + 5) << "the walk only adds to the caller's position";
  // One pump for each entry, whether or not it holds sound.
  EXPECT_EQ(host.Pumps, 5);
  EXPECT_EQ(out.Files(),
            (std::map<std::string, Bytes>{{"a001.wav", ExpectedWave(Samples(a))},
                                          {"c.wav", ExpectedWave(Samples(c), stereo)}}));
}

TEST_F(ArchiveWalk, EmptyDirectoryReadsNoRecord) {
  const auto& host = Run(ArchiveBuilder().Build());
  EXPECT_EQ(result.Outcome, engine::WalkOutcome::Completed);
  // The range is set even for no entries, while the position is left as it was.
  EXPECT_EQ(host.Max, 0);
  EXPECT_EQ(host.Position, -7);
  EXPECT_EQ(host.Pumps, 0);
  EXPECT_TRUE(out.Files().empty());
}

TEST_F(ArchiveWalk, RefusesWhatIsNotAVoiceArchive) {
  const Bytes good = ArchiveBuilder().Add("a", SoundEntryBlock(Codes(4, 1))).Build();
  // Records start at offset 16, so 15 bytes are one short of a whole header.
  Bytes shortHeader(good.begin(), good.begin() + 15);
  for (const Bytes& file :
       {ArchiveBuilder().Magic("pccs").Build(), ArchiveBuilder().Magic("PCCs").Build(),
        ArchiveBuilder().Magic("RIFF").Build(), Bytes{}, Bytes{'P', 'C', 'C'}, shortHeader,
        ArchiveBuilder().EntryCount(0x80000000u).Build(),
        ArchiveBuilder().EntryCount(0xFFFFFFFFu).Build()}) {
    const auto& host = Run(file);
    EXPECT_EQ(result.Outcome, engine::WalkOutcome::Failed);
    EXPECT_EQ(host.Notices, std::vector<std::string>{messages::kNotConvertible + host.ArchivePath});
    EXPECT_EQ(host.Max, -7) << "the progress bar keeps its values";
    EXPECT_EQ(host.Pumps, 0);
  }
  EXPECT_TRUE(out.Files().empty());
}

TEST_F(ArchiveWalk, ReportsAnArchiveThatCannotBeOpened) {
  for (const std::string& path : {in / "missing.pcs", std::string(), in.path().string()}) {
    // Built directly, since Run would first write an archive at its own path.
    RecordingHost host(path, out.AsOutputDir());
    EXPECT_EQ(host.Convert().Outcome, engine::WalkOutcome::Failed);
    EXPECT_EQ(host.Notices, std::vector<std::string>{messages::kOpenError + path});
    EXPECT_EQ(host.Max, -7);
  }
}

TEST_F(ArchiveWalk, StopTakesEffectBetweenEntries) {
  const int kEntries = 4;
  ArchiveBuilder builder;
  for (int i = 0; i < kEntries; ++i) {
    builder.Add("e" + std::to_string(i), SoundEntryBlock(Codes(64, static_cast<unsigned>(i))));
  }
  fixtures::WriteFile(in / "voice.pcs", builder.Build());
  // A click during entry k is handled at the next pump, the top of entry k + 1;
  // during the last entry there is no next pump and the walk completes.
  for (int k = -1; k < kEntries; ++k) {
    const auto walk = testing_support::RecordWalk(in / "voice.pcs", 1, [k](RecordingHost& h) {
      h.Stop = k < 0;  // already set when the walk begins
      h.OnPump = [k](RecordingHost& host) { host.Stop = host.Stop || host.Pumps == k + 2; };
    });
    const int done = k < 0 ? 0 : k + 1;
    EXPECT_EQ(walk.Result.Outcome,
              done == kEntries ? engine::WalkOutcome::Completed : engine::WalkOutcome::Stopped)
        << "k " << k;
    // The range is set before the first pump, so it reads 4 even when Stop was set from the start.
    EXPECT_EQ(walk.Max, kEntries);
    EXPECT_EQ(walk.Position, done);
    EXPECT_EQ(static_cast<int>(walk.Files.size()), done);
    EXPECT_TRUE(walk.Notices.empty());
  }
}

TEST_F(ArchiveWalk, DataPlacementIsIndependentOfTheDirectory) {
  const Bytes a = Codes(100, 3), b = Codes(50, 4);
  Run(ArchiveBuilder().Add("a", SoundEntryBlock(a)).Add("b", SoundEntryBlock(b)).Build());
  const auto plain = out.Files();
  const auto padded = testing_support::RecordWalk(ArchiveBuilder()
                                                      .Add("a", SoundEntryBlock(a))
                                                      .Add("b", SoundEntryBlock(b))
                                                      .Padding(1000)
                                                      .Build());
  EXPECT_EQ(padded.Files, plain);

  // Records out of order, and two records sharing one block.
  const Bytes first = SoundEntryBlock(a), second = SoundEntryBlock(b);
  // Blocks are stored in the order added, while the offsets given to the records cross over. With
  // 60 header bytes, the first block takes 160, so record b points to 160 with size 110, and a and
  // a2 both point to 0.
  const auto firstSize = static_cast<std::uint32_t>(first.size());
  const auto shuffled = testing_support::RecordWalk(
      ArchiveBuilder()
          .Add({"b", first, {}, firstSize, static_cast<std::uint32_t>(second.size())})
          .Add({"a", second, {}, 0u, firstSize})
          .Add({"a2", {}, {}, 0u, firstSize})
          .Build());
  EXPECT_EQ(shuffled.Result.Outcome, engine::WalkOutcome::Completed);
  // A copy that is not const, since operator[] inserts a missing name; its empty bytes then fail
  // the comparison.
  auto files = shuffled.Files;
  EXPECT_EQ(files["a.wav"], plain.at("a.wav"));
  EXPECT_EQ(files["a2.wav"], plain.at("a.wav"));
  EXPECT_EQ(files["b.wav"], plain.at("b.wav"));
}

// Entries are decoded a piece at a time, each piece from where the last left
// the decoder: every file is the whole block's decoding, at every edge.
TEST_F(ArchiveWalk, DecodesInPiecesAsAWhole) {
  ArchiveBuilder builder;
  std::map<std::string, Bytes> expected;
  int n = 0;
  // Lengths just below, at and just above round sizes, where a decoder state lost between pieces
  // would show.
  for (std::size_t codes : {16383u, 16384u, 16385u, 65536u, 65537u, 200000u}) {
    const Bytes c = Codes(codes, static_cast<std::uint32_t>(40 + n));
    builder.Add("p" + std::to_string(n), SoundEntryBlock(c));
    expected["p" + std::to_string(n) + ".wav"] = ExpectedWave(Samples(c));
    ++n;
  }
  for (unsigned jobs : {1u, 3u}) {
    const auto walk = testing_support::RecordWalk(builder.Build(), jobs);
    EXPECT_EQ(walk.Result.Outcome, engine::WalkOutcome::Completed);
    EXPECT_TRUE(walk.Files == expected) << jobs << " jobs";
  }
}

TEST_F(ArchiveWalk, LaterEntryOfTheSameOutputNameWins) {
  // The later entry is the shorter, 40 bytes of samples against 120, so leftovers of the first
  // file would show.
  const Bytes later = Codes(10, 9);
  Run(ArchiveBuilder()
          .Add("x.one", SoundEntryBlock(Codes(30, 8)))
          .Add("x.two", SoundEntryBlock(later))
          .Build());
  EXPECT_EQ(out.Files(), (std::map<std::string, Bytes>{{"x.wav", ExpectedWave(Samples(later))}}));
}

TEST_F(ArchiveWalk, NamesEndAtTheirLengthOrAtANul) {
  const std::string full32 = "abcdefghijklmnopqrstuvwxyz012345";
  Run(ArchiveBuilder()
          .Add(std::string("ab\0cd", 5), SoundEntryBlock({}))
          .Add(full32, SoundEntryBlock({}))
          .Add("", SoundEntryBlock({}))
          .Build());
  auto files = out.Files();
  EXPECT_EQ(files.size(), 3u);
  EXPECT_TRUE(files.count("ab.wav"));
  EXPECT_TRUE(files.count(full32 + ".wav"));
  EXPECT_TRUE(files.count(".wav"));
}

}  // namespace
