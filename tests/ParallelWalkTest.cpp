// The parallel walk gives what the sequential one gives: the same files with
// the same bytes, the same messages in the same order, the same progress and
// outcome, for every kind of archive and any number of jobs.
#include <gtest/gtest.h>

#include <new>
#include <variant>

#include "TestSupport.h"
#include "engine/base/EntryExecutor.h"
#include "engine/extract/VoiceArchive.h"

namespace {

using fixtures::ArchiveBuilder;
using fixtures::ArchiveEntry;
using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::RecordingHost;
using testing_support::TempDir;

using testing_support::WalkRecord;

// Jobs 0: the sequential walk.
WalkRecord Walk(const std::string& archive, unsigned jobs) {
  return testing_support::RecordWalk(archive, [jobs](engine::ConversionHost& host) {
    return jobs == 0 ? engine::ConvertArchive(host) : engine::ConvertArchiveParallel(host, jobs);
  });
}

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
  archives.emplace_back("no entries", ArchiveBuilder().Build());
  archives.emplace_back("not an archive", ArchiveBuilder().Magic("RIFF").Build());

  TempDir in;
  for (const auto& [what, bytes] : archives) {
    fixtures::WriteFile(in / "v.pcs", bytes);
    const WalkRecord sequential = Walk(in / "v.pcs", 0);
    for (unsigned jobs : {1u, 2u, 3u, 8u}) {
      const WalkRecord parallel = Walk(in / "v.pcs", jobs);
      EXPECT_EQ(parallel.result.outcome, sequential.result.outcome)
          << what << ", " << jobs << " jobs";
      EXPECT_EQ(parallel.result.entriesPassedOver, sequential.result.entriesPassedOver) << what;
      EXPECT_EQ(parallel.notices, sequential.notices) << what << ", " << jobs << " jobs";
      EXPECT_EQ(parallel.max, sequential.max) << what;
      EXPECT_EQ(parallel.position, sequential.position) << what << ", " << jobs << " jobs";
      EXPECT_EQ(parallel.files, sequential.files) << what << ", " << jobs << " jobs";
    }
  }
}

// Entries of 20 MB count 100 MB each against the 256 MiB in flight (their data
// and, were they sounds, four times as many bytes of samples): a third one
// waits until the first is finished, however many jobs there are.
TEST(ParallelWalk, BoundsTheBytesInFlight) {
  class EventHost final : public RecordingHost {
   public:
    using RecordingHost::RecordingHost;
    void EntryStarted(std::string_view name) override {
      events.push_back("start " + std::string(name));
    }
    void SetProgressPosition(std::int32_t value) override {
      RecordingHost::SetProgressPosition(value);
      events.push_back("done " + std::to_string(value));
    }
    std::vector<std::string> events;
  };
  TempDir in, out;
  const Bytes large(20u << 20, 't');  // passed over as no sound, so nothing is written
  fixtures::WriteFile(in / "v.pcs",
                      ArchiveBuilder().Add("a", large).Add("b", large).Add("c", large).Build());
  EventHost host(in / "v.pcs", out.AsOutputDir());
  host.position = 0;
  EXPECT_EQ(engine::ConvertArchiveParallel(host, 8).outcome, engine::WalkOutcome::Completed);
  EXPECT_EQ(host.events, (std::vector<std::string>{"start a", "start b", "done 1", "start c",
                                                   "done 2", "done 3"}));
}

// With one job, each entry runs to its end before the next record is read:
// the pump and the stop check come once per entry, and every call of the
// host for one entry comes before the next pump.
TEST(ParallelWalk, OneJobFinishesEachEntryBeforeReadingTheNext) {
  class OrderHost final : public RecordingHost {
   public:
    using RecordingHost::RecordingHost;
    void PumpMessages() override { events.push_back("pump"); }
    bool EntryChosen(std::uint32_t index, std::string_view) override {
      events.push_back("chosen " + std::to_string(index));
      return index != 1;
    }
    void EntryStarted(std::string_view name) override {
      events.push_back("start " + std::string(name));
    }
    void FileWritten(std::uint64_t) override { events.push_back("written"); }
    void ShowNotice(const std::string&) override { events.push_back("notice"); }
    void SetProgressPosition(std::int32_t value) override {
      RecordingHost::SetProgressPosition(value);
      events.push_back("done " + std::to_string(value));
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
  const std::vector<std::string> expected = {
      "pump", "chosen 0", "start a",    "written", "done 1",  //
      "pump", "chosen 1", "done 2",                           // not chosen
      "pump", "chosen 2", "notice",     "done 3",             // a name too long
      "pump", "chosen 3", "start text", "done 4",             // no sound
      "pump", "chosen 4", "start b",    "written", "done 5"};
  for (auto walk :
       {+[](engine::ConversionHost& h) { return engine::ConvertArchive(h); },
        +[](engine::ConversionHost& h) { return engine::ConvertArchiveParallel(h, 1); }}) {
    TempDir out;
    OrderHost host(in / "v.pcs", out.AsOutputDir());
    host.position = 0;
    EXPECT_EQ(walk(host).outcome, engine::WalkOutcome::Completed);
    EXPECT_EQ(host.events, expected);
  }
}

TEST(ParallelWalk, StopFinishesTheEntriesInProgressAndStartsNoOther) {
  ArchiveBuilder builder;
  for (int i = 0; i < 50; ++i)
    builder.Add("s" + std::to_string(i), Sound(2000, static_cast<unsigned>(i)));
  TempDir in;
  fixtures::WriteFile(in / "v.pcs", builder.Build());
  const auto complete = testing_support::RecordWalk(in / "v.pcs").files;

  for (int stopAt : {1, 2, 5, 20}) {
    const WalkRecord walk = testing_support::RecordWalk(
        in / "v.pcs",
        [](engine::ConversionHost& host) { return engine::ConvertArchiveParallel(host, 4); },
        [stopAt](RecordingHost& h) {
          h.onPump = [stopAt](RecordingHost& host) { host.stop |= host.pumps == stopAt; };
        });
    EXPECT_EQ(walk.result.outcome, engine::WalkOutcome::Stopped);
    const auto& files = walk.files;
    // Entries 0 .. stopAt - 2 were started before the stop, and nothing after.
    EXPECT_EQ(files.size(), static_cast<std::size_t>(stopAt - 1)) << stopAt;
    EXPECT_EQ(walk.position, stopAt - 1) << stopAt;
    for (const auto& [name, bytes] : files) EXPECT_EQ(bytes, complete.at(name)) << name;
    EXPECT_TRUE(walk.notices.empty());
  }
}

// A task that runs out of memory on a pool's thread ends the walk with the
// lack of memory, as the reader's own allocations do, instead of the process.
TEST(ParallelWalk, APoolTaskOutOfMemoryIsFatal) {
  const auto pool = engine::MakeExecutor(2);
  pool->Run(0, []() -> engine::EntryOutcome { throw std::bad_alloc(); });
  pool->Run(1, [] { return engine::EntryOutcome{engine::Untouched{}}; });
  const engine::EntryOutcome failed = pool->Await(0);
  ASSERT_TRUE(std::holds_alternative<engine::Fatal>(failed));
  EXPECT_EQ(std::get<engine::Fatal>(failed).fault,
            (engine::Fault{engine::FaultCode::NoMemory, {}, {}}));
  EXPECT_TRUE(std::holds_alternative<engine::Untouched>(pool->Await(1)));
}

}  // namespace
