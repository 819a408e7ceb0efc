// How a walk ends after a stop: Stopped whenever a chosen entry was left
// undone, wherever the stop came (before the first entry, while entries are
// handed over, or while the last ones run), and then the files written are
// exactly the first entries, complete; Completed only when every chosen
// entry was written.
//
// The archive is read through a file that holds each entry at the first
// read of its codes until the test lets it go: which entries are running,
// done or still waiting when the stop comes is the test's choice, not the
// scheduler's.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "TestSupport.h"
#include "engine/archive/Archive.h"
#include "engine/archive/ArchiveIndex.h"
#include "engine/extract/ArchiveWalk.h"
#include "platform/Files.h"
#include "platform/Process.h"

namespace {

using fixtures::ArchiveBuilder;
using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::TempDir;
using testing_support::WaveOf;

constexpr auto kPatience = std::chrono::seconds(20);

// What the walk has done so far, as its observer and the held file see it;
// the test waits on it.
class Scene {
 public:
  template <typename Ready>
  bool WaitUntil(Ready ready) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return ready(); });
  }
  void Change(const std::function<void()>& change) {
    {
      std::lock_guard lock(mutex_);
      change();
    }
    changed_.notify_all();
  }
  // Lets entry `k`'s codes be read (every entry's, with -1).
  void Release(int k) {
    Change([&] {
      if (k < 0) {
        all = true;
      } else {
        released.insert(k);
      }
    });
  }
  void HoldAt(int k) {
    std::unique_lock lock(mutex_);
    entered.insert(k);
    changed_.notify_all();
    changed_.wait(lock, [&] { return all || released.count(k) > 0; });
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  // The file's side.
  std::set<int> entered, released;
  bool all = false;
  // The observer's side.
  int handedOver = 0;
  std::vector<int> started, written;
  std::vector<engine::FaultCode> faults;
};

// The archive's bytes, each entry held at the first read of its codes.
class HeldArchiveFile final : public platform::InputFile {
 public:
  HeldArchiveFile(Bytes bytes, Scene& scene) : bytes_(std::move(bytes)), scene_(scene) {}
  void HoldCodesAt(std::uint64_t offset, int entry) { holds_[offset] = entry; }

  std::uint64_t Size() const override { return bytes_.size(); }
  platform::Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    if (const auto hold = holds_.find(offset); hold != holds_.end()) scene_.HoldAt(hold->second);
    if (offset > bytes_.size() || length > bytes_.size() - offset) {
      return platform::Status::Failure("past the end");
    }
    std::copy_n(bytes_.data() + offset, length, static_cast<std::uint8_t*>(buffer));
    return {};
  }
  std::optional<platform::FileIdentity> Identity() const override { return std::nullopt; }

 private:
  Bytes bytes_;
  Scene& scene_;
  std::map<std::uint64_t, int> holds_;  // only read once the walk runs
};

class SceneObserver final : public engine::ConversionObserver {
 public:
  explicit SceneObserver(Scene& scene) : scene_(scene) {}
  void BeforeEntry(const engine::IndexedEntry&) override {
    scene_.Change([&] { ++scene_.handedOver; });
  }
  void EntryStarted(const engine::IndexedEntry& entry) override {
    scene_.Change([&] { scene_.started.push_back(static_cast<int>(entry.Index)); });
  }
  void FileWritten(const engine::IndexedEntry& entry, std::uint64_t) override {
    scene_.Change([&] { scene_.written.push_back(static_cast<int>(entry.Index)); });
  }
  void Faulted(const engine::Fault& fault) override {
    scene_.Change([&] { scene_.faults.push_back(fault.Code); });
  }

 private:
  Scene& scene_;
};

enum class When {
  BeforeTheFirst,  // the stop is there when the walk begins
  HandingOver,     // the first `jobs` entries run, more are still to be handed over
  // The first `done` sounds let go, then the stop while the next ones run;
  // with a pool, only once every entry has been handed over (the drain).
  Running,
};

struct StopCase {
  const char* name;
  unsigned jobs;  // 0: one per processor, as pcs2wav's default
  int entries;
  When when;
  int done = 0;           // for Running: sounds let finish first; -1 all but the last
  int brokenAt = -1;      // an entry whose name is too long for a record
  bool cutShort = false;  // the directory ends before its last record
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

std::string Name(int i) { return "e" + std::to_string(i); }
Bytes CodesOf(int i, std::size_t count = 96) {
  return fixtures::SpeechLikeCodes(count, static_cast<std::uint32_t>(i + 1));
}

class StopOutcome : public testing::TestWithParam<StopCase> {};

TEST_P(StopOutcome, IsStoppedExactlyWhenAChosenEntryWasLeftUndone) {
  const StopCase& c = GetParam();
  const int jobs = static_cast<int>(c.jobs ? c.jobs : platform::AvailableProcessors());
  // As many entries as the walk hands over at once, for the drain: for a
  // pool, two a thread or kEntriesAhead, whichever is more; one inline.
  const int capacity = jobs == 1 ? 1 : std::max(2 * jobs, static_cast<int>(engine::kEntriesAhead));
  const int entries =
      c.entries > 0 ? c.entries : (c.when == When::HandingOver ? capacity + 3 : capacity);
  // A directory cut short: one record more than there are, which would begin
  // at the first data block's first byte, 0xFF, and so claim a name of 255
  // bytes, more than the few short blocks after it hold.
  const std::size_t codeBytes = c.cutShort ? 4 : 96;
  ArchiveBuilder builder;
  for (int i = 0; i < entries; ++i) {
    if (c.cutShort && i == 0) {
      builder.Add("first", Bytes{0xFF});
    } else if (i == c.brokenAt) {
      builder.Add(std::string(40, 'n'), SoundEntryBlock(CodesOf(i, codeBytes)));
    } else {
      builder.Add(Name(i), SoundEntryBlock(CodesOf(i, codeBytes)));
    }
  }
  if (c.cutShort) builder.EntryCount(static_cast<std::uint32_t>(entries + 1));

  Scene scene;
  HeldArchiveFile file(builder.Build(), scene);
  auto opened = engine::Archive::Over("held.pcs", file);
  ASSERT_TRUE(std::holds_alternative<engine::Archive>(opened));
  const engine::Archive& archive = std::get<engine::Archive>(opened);
  const engine::ArchiveIndex index = engine::ArchiveIndex::Read(archive);
  ASSERT_EQ(index.Entries().size(), static_cast<std::size_t>(entries));
  ASSERT_EQ(index.DirectoryFault().has_value(), c.cutShort);
  // The sounds, in directory order: the k-th of them is held as entry k.
  std::vector<int> sounds;
  for (const engine::IndexedEntry& entry : index.Entries()) {
    if (!entry.IsSound()) continue;
    file.HoldCodesAt(entry.BlockPosition + engine::kSoundHeaderSize,
                     static_cast<int>(sounds.size()));
    sounds.push_back(static_cast<int>(entry.Index));
  }
  const int soundCount = static_cast<int>(sounds.size());
  const int done = c.done >= 0 ? c.done : soundCount + c.done;

  TempDir out;
  std::atomic<bool> stop = c.when == When::BeforeTheFirst;
  SceneObserver observer(scene);
  engine::WalkResult result;
  std::thread walk([&] {
    const auto folder = platform::OpenOutputFolder(out.AsOutputDir());
    engine::ConversionOptions options;
    options.Jobs = static_cast<unsigned>(jobs);
    result = engine::WalkArchive(archive, index, *folder, options,
                                 engine::StopToken([&] { return stop.load(); }), observer);
  });
  // Held sounds 0 .. n - 1 have all begun.
  auto running = [&](int n) {
    for (int k = 0; k < std::min(n, soundCount); ++k)
      if (!scene.entered.count(k)) return false;
    return true;
  };
  const int pool = std::min(jobs, soundCount);
  bool ready = true;
  switch (c.when) {
    case When::BeforeTheFirst:
      break;
    case When::HandingOver:
      ready = scene.WaitUntil([&] { return running(pool) && scene.handedOver == capacity; });
      break;
    case When::Running:
      // With a pool, every entry handed over and the walk past its last look
      // at the stop before one: it has begun to take the first entry back.
      ready = scene.WaitUntil([&] {
        return running(pool) && (jobs == 1 || scene.handedOver == entries) &&
               !scene.started.empty();
      });
      for (int k = 0; ready && k < done; ++k) {
        scene.Release(k);
        ready = scene.WaitUntil([&] {
          return static_cast<int>(scene.written.size()) == k + 1 && running(k + 1 + pool);
        });
      }
      break;
  }
  stop = true;
  scene.Release(-1);
  walk.join();
  ASSERT_TRUE(ready) << "the walk never reached the phase";

  // The sounds that had begun finish; no other begins.
  int finished = 0;
  switch (c.when) {
    case When::BeforeTheFirst:
      finished = 0;
      break;
    case When::HandingOver:
      finished = pool;
      break;
    case When::Running:
      finished = std::min(soundCount, done + pool);
      break;
  }
  const bool allDone = finished == soundCount;
  const engine::WalkOutcome expected = !allDone     ? engine::WalkOutcome::Stopped
                                       : c.cutShort ? engine::WalkOutcome::Failed
                                                    : engine::WalkOutcome::Completed;
  EXPECT_EQ(result.Outcome, expected);
  std::map<std::string, Bytes> files;
  const std::vector<int> written(sounds.begin(), sounds.begin() + finished);
  for (const int sound : written) {
    files[Name(sound) + ".wav"] = WaveOf(CodesOf(sound, codeBytes));
  }
  EXPECT_TRUE(out.Files() == files) << out.Files().size() << " files, not " << files.size();
  EXPECT_EQ(scene.written, written);
  EXPECT_EQ(scene.started, written) << "told started exactly when written";
  // Faults are told only for what the walk reached: a broken entry only
  // once every sound before it was written, the directory's end only once
  // all entries were.
  std::vector<engine::FaultCode> faults;
  if (c.brokenAt >= 0 && finished >= c.brokenAt) faults.push_back(engine::FaultCode::BrokenEntry);
  if (c.cutShort && allDone) faults.push_back(engine::FaultCode::BrokenArchive);
  EXPECT_EQ(scene.faults, faults);
  EXPECT_EQ(result.EntriesPassedOver, c.brokenAt >= 0 && finished >= c.brokenAt ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StopOutcome,
    testing::Values(
        // One job, the window's walk: each entry ends before the next begins.
        StopCase{"OneJobBeforeTheFirst", 1, 3, When::BeforeTheFirst},
        StopCase{"OneJobDuringTheFirst", 1, 3, When::Running, 0},
        StopCase{"OneJobDuringTheMiddle", 1, 3, When::Running, 1},
        StopCase{"OneJobDuringTheLast", 1, 3, When::Running, 2},
        // Two jobs.
        StopCase{"TwoJobsBeforeTheFirst", 2, 4, When::BeforeTheFirst},
        StopCase{"TwoJobsHandingOver", 2, 0, When::HandingOver},
        StopCase{"TwoJobsDrainAllRunningTwoWaiting", 2, 4, When::Running, 0},
        StopCase{"TwoJobsDrainOneDoneOneWaiting", 2, 4, When::Running, 1},
        StopCase{"TwoJobsDrainTheLastTwoRunning", 2, 4, When::Running, 2},
        StopCase{"TwoJobsDrainTheLastOneRunning", 2, 4, When::Running, 3},
        // Eight jobs.
        StopCase{"EightJobsBeforeTheFirst", 8, 16, When::BeforeTheFirst},
        StopCase{"EightJobsHandingOver", 8, 0, When::HandingOver},
        StopCase{"EightJobsDrainEightRunningEightWaiting", 8, 16, When::Running, 0},
        StopCase{"EightJobsDrainFiveDoneThreeWaiting", 8, 16, When::Running, 5},
        StopCase{"EightJobsDrainTheLastEightRunning", 8, 16, When::Running, 8},
        StopCase{"EightJobsDrainTheLastOneRunning", 8, 16, When::Running, 15},
        // One job per processor, as pcs2wav runs by default.
        StopCase{"DefaultJobsHandingOver", 0, 0, When::HandingOver},
        StopCase{"DefaultJobsDrainAllRunningSomeWaiting", 0, 0, When::Running, 0},
        StopCase{"DefaultJobsDrainTheLastOneRunning", 0, 0, When::Running, -1},
        // A broken entry behind one that the stop cancels is never reached,
        // and told only when the sounds before it were all written.
        StopCase{"BrokenBehindACancelledEntry", 2, 4, When::Running, 0, 3},
        StopCase{"BrokenAfterTheLastRunning", 2, 4, When::Running, 1, 3},
        // A directory that ends early: its fault only after a complete walk.
        StopCase{"CutShortBeforeTheFirst", 2, 5, When::BeforeTheFirst, 0, -1, true},
        StopCase{"CutShortDrainWithEntriesWaiting", 2, 5, When::Running, 0, -1, true},
        StopCase{"CutShortDrainTheLastRunning", 2, 5, When::Running, 3, -1, true}),
    [](const testing::TestParamInfo<StopCase>& param) { return std::string(param.param.name); });

// A stop at every point of a walk with one job, the token asked one more
// time before it says yes each run: whatever the point, the outcome is
// Completed exactly when every entry was written, and the files are the
// first entries, complete.
TEST(StopAtEveryPoint, CompletedExactlyWhenEveryEntryWasWritten) {
  constexpr int kEntries = 4;
  ArchiveBuilder builder;
  for (int i = 0; i < kEntries; ++i) builder.Add(Name(i), SoundEntryBlock(CodesOf(i)));
  TempDir in;
  fixtures::WriteFile(in / "v.pcs", builder.Build());
  bool completedOnce = false;
  for (int yesAt = 1; !completedOnce && yesAt < 100; ++yesAt) {
    TempDir out;
    testing_support::RecordingHost host(in / "v.pcs", out.AsOutputDir());
    int asked = 0;
    engine::ConversionRequest request;
    request.ArchivePath = host.ArchivePath;
    request.OutputDir = host.OutputDir;
    request.Options.Jobs = 1;
    const engine::WalkResult result =
        engine::ConvertArchive(request, engine::StopToken([&] { return ++asked >= yesAt; }), host);
    const auto files = out.Files();
    std::map<std::string, Bytes> expected;
    for (int i = 0; i < static_cast<int>(files.size()); ++i)
      expected[Name(i) + ".wav"] = WaveOf(CodesOf(i));
    EXPECT_TRUE(files == expected) << "a stop at ask " << yesAt;
    completedOnce = files.size() == kEntries;
    EXPECT_EQ(result.Outcome,
              completedOnce ? engine::WalkOutcome::Completed : engine::WalkOutcome::Stopped)
        << "a stop at ask " << yesAt << ", " << files.size() << " files";
  }
  EXPECT_TRUE(completedOnce);
}

}  // namespace
