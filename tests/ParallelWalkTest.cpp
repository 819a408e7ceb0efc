// The parallel walk gives what the sequential one gives: the same files with
// the same bytes, the same messages in the same order, the same progress and
// outcome, for every kind of archive and any number of jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "TestSupport.h"
#include "engine/extract/ArchiveWalk.h"

namespace {

using fixtures::ArchiveBuilder;
using fixtures::ArchiveEntry;
using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::RecordingHost;
using testing_support::TempDir;

using testing_support::WalkRecord;

Bytes Sound(std::size_t codes, std::uint32_t seed) {
  return SoundEntryBlock(fixtures::SpeechLikeCodes(codes, seed));
}

TEST(ParallelWalk, MatchesTheSequentialWalk) {
  std::vector<std::pair<const char*, Bytes>> archives;
  {
    ArchiveBuilder many;
    for (int i = 0; i < 40; ++i)
      many.Add("e" + std::to_string(i) + ".snd",
               Sound(100 + 37 * static_cast<std::size_t>(i), static_cast<unsigned>(i)));
    archives.emplace_back("many entries", many.Build());
  }
  {
    ArchiveBuilder same;
    for (int i = 0; i < 12; ++i)
      same.Add("x." + std::to_string(i),
               Sound(200 - 10 * static_cast<std::size_t>(i), static_cast<unsigned>(i)));
    archives.emplace_back("one output name, later wins", same.Build());
  }
  {
    ArchiveBuilder failing;
    for (int i = 0; i < 20; ++i)
      failing.Add(i == 13 ? "..\\out" : "f" + std::to_string(i),
                  Sound(300, static_cast<unsigned>(i)));
    archives.emplace_back("a refused name at entry 13", failing.Build());
  }
  {
    ArchiveBuilder missing;
    for (int i = 0; i < 10; ++i)
      missing.Add(i == 6 ? "nofolder\\m" : "sub\\m" + std::to_string(i),
                  Sound(50, static_cast<unsigned>(i)));
    archives.emplace_back("a missing sub-folder at entry 6", missing.Build());
  }
  {
    ArchiveBuilder mixed;
    mixed.Add("a", Sound(64, 1))
        .Add("text", Bytes(30, 't'))
        .Add({"far", Sound(8, 2), {}, 0x00FFFFFFu, {}})
        .Add({std::string(40, 'n'), Sound(8, 3), {}, {}, {}})
        .Add("tiny", Bytes{'A', 'C', 'C', 'S', 0})
        .Add("b", Sound(64, 4));
    archives.emplace_back("entries passed over with messages", mixed.Build());
  }
  archives.emplace_back(
      "a directory that runs out",
      ArchiveBuilder().Add("a", Sound(10, 1)).Add("b", Sound(20, 2)).EntryCount(5).Build());
  {
    // One job and a pool decode in pieces of different sizes: every entry
    // the same across each edge of a piece.
    ArchiveBuilder pieces;
    int n = 0;
    for (std::size_t codes : {16383u, 16384u, 16385u, 65535u, 65536u, 65537u, 3u * 65536u + 7u}) {
      pieces.Add("p" + std::to_string(n), Sound(codes, static_cast<unsigned>(n)));
      ++n;
    }
    archives.emplace_back("entries across the pieces' edges", pieces.Build());
  }
  archives.emplace_back("no entries", ArchiveBuilder().Build());
  archives.emplace_back("not an archive", ArchiveBuilder().Magic("RIFF").Build());

  TempDir in;
  for (const auto& [what, bytes] : archives) {
    fixtures::WriteFile(in / "v.pcs", bytes);
    const WalkRecord sequential = testing_support::RecordWalk(in / "v.pcs", 1);
    for (unsigned jobs : {2u, 3u, 8u}) {
      const WalkRecord parallel = testing_support::RecordWalk(in / "v.pcs", jobs);
      EXPECT_EQ(parallel.Result.Outcome, sequential.Result.Outcome)
          << what << ", " << jobs << " jobs";
      EXPECT_EQ(parallel.Result.EntriesPassedOver, sequential.Result.EntriesPassedOver) << what;
      EXPECT_EQ(parallel.Notices, sequential.Notices) << what << ", " << jobs << " jobs";
      EXPECT_EQ(parallel.Max, sequential.Max) << what;
      EXPECT_EQ(parallel.Position, sequential.Position) << what << ", " << jobs << " jobs";
      EXPECT_EQ(parallel.Files, sequential.Files) << what << ", " << jobs << " jobs";
    }
  }
}

// With one job, each entry runs to its end before the next is looked at: the
// pump and the stop check come once per chosen entry, and everything told of
// one entry comes before the next pump. Which entries are chosen is asked
// once for each, before the first.
TEST(ParallelWalk, OneJobFinishesEachEntryBeforeTheNext) {
  class OrderHost final : public RecordingHost {
   public:
    OrderHost(std::string archive, std::string output)
        : RecordingHost(std::move(archive), std::move(output)) {
      Options.Choose = [this](const engine::IndexedEntry& entry) {
        events.push_back("chosen " + std::to_string(entry.Index));
        return entry.Index != 1;
      };
    }
    void BeforeEntry(const engine::IndexedEntry&) override { events.push_back("pump"); }
    void EntryStarted(const engine::IndexedEntry& entry) override {
      events.push_back("start " + std::string(entry.Name()));
    }
    void FileWritten(const engine::IndexedEntry&, std::uint64_t) override {
      events.push_back("written");
    }
    void Faulted(const engine::Fault&) override { events.push_back("notice"); }
    void EntryFinished(const engine::IndexedEntry& entry) override {
      RecordingHost::EntryFinished(entry);
      events.push_back("done " + std::to_string(Position));
    }
    std::vector<std::string> events;
  };
  TempDir in;
  fixtures::WriteFile(in / "v.pcs", ArchiveBuilder()
                                        .Add("a", Sound(10, 1))
                                        .Add("skipped", Sound(10, 2))
                                        .Add(std::string(40, 'n'), Sound(10, 3))
                                        .Add("text", Bytes(30, 't'))
                                        .Add("b", Sound(10, 4))
                                        .Build());
  const std::vector<std::string> expected = {"chosen 0", "chosen 1", "chosen 2", "chosen 3",
                                             "chosen 4",                                    //
                                             "pump",     "start a",  "written",  "done 1",  //
                                             "pump",     "notice",   "done 2",  // a name too long
                                             "pump",     "done 3",              // no sound
                                             "pump",     "start b",  "written",  "done 4"};
  TempDir out;
  OrderHost host(in / "v.pcs", out.AsOutputDir());
  host.Position = 0;
  EXPECT_EQ(host.Convert(1).Outcome, engine::WalkOutcome::Completed);
  EXPECT_EQ(host.events, expected);
}

// A stop lets the entries that are running finish; those merely handed over
// never start. Tasks start in order, so what was written is a run from the
// first entry, each file complete, and every entry started was finished.
TEST(ParallelWalk, StopFinishesTheEntriesInProgressAndStartsNoOther) {
  ArchiveBuilder builder;
  for (int i = 0; i < 50; ++i)
    builder.Add("s" + std::to_string(i), Sound(2000, static_cast<unsigned>(i)));
  TempDir in;
  fixtures::WriteFile(in / "v.pcs", builder.Build());
  const auto complete = testing_support::RecordWalk(in / "v.pcs").Files;

  for (int stopAt : {1, 2, 5, 20}) {
    TempDir out;
    RecordingHost host(in / "v.pcs", out.AsOutputDir());
    host.Position = 0;
    host.OnPump = [stopAt](RecordingHost& h) { h.Stop = h.Stop || h.Pumps == stopAt; };
    EXPECT_EQ(host.Convert(4).Outcome, engine::WalkOutcome::Stopped);
    const auto files = out.Files();
    // Entries 0 .. stopAt - 2 were handed over before the stop, and nothing after.
    EXPECT_LE(files.size(), static_cast<std::size_t>(stopAt - 1)) << stopAt;
    EXPECT_EQ(host.Started.size(), files.size()) << stopAt;
    EXPECT_EQ(host.Position, static_cast<int>(files.size())) << stopAt;
    for (std::size_t i = 0; i < host.Started.size(); ++i) {
      EXPECT_EQ(host.Started[i], i);
      EXPECT_EQ(files.at("s" + std::to_string(i) + ".wav"),
                complete.at("s" + std::to_string(i) + ".wav"));
    }
    EXPECT_TRUE(host.Notices.empty());
  }
}

}  // namespace
