#include "engine/ParallelWalk.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/ArchiveReader.h"
#include "engine/Messages.h"
#include "engine/OutputName.h"
#include "engine/SoundEntry.h"
#include "engine/WalkSteps.h"

namespace engine {
namespace {

// No further entry is started while those in flight may hold more than this,
// so that peak memory stays near it whatever the job count; one entry is
// always allowed, however large.
constexpr std::uint64_t kMaxBytesInFlight = 256ull << 20;

// What an entry may hold at its peak: its data block and, for a sound, four
// bytes of samples per code byte. Data that lies past the end of the file is
// refused before anything is allocated, so no more than the file is counted.
std::uint64_t EntryFootprint(const DirectoryRecord& record, std::uint64_t fileSize) {
  return 5 * std::min<std::uint64_t>(record.DataSize, fileSize);
}

// What a worker found for one entry, finished on the host's thread.
struct EntryWork {
  PreparedEntry prepared;
  bool sound = false;
  std::optional<ArchiveReader::BlockStatus> blockFailure;
  std::string blockName;
};

class Workers {
 public:
  // As many threads as the system grants, up to `count`.
  Workers(const ArchiveReader& archive, const std::string& outputDir, unsigned count)
      : archive_(archive), outputDir_(outputDir) {
    try {
      for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
      // No more threads (a limit on processes or address space).
    }
  }
  std::size_t Count() const { return threads_.size(); }
  ~Workers() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
      tasks_.clear();  // entries not started are never started
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void Submit(std::uint32_t index, const DirectoryRecord& record) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back({index, record});
    }
    wake_.notify_one();
  }

  EntryWork Await(std::uint32_t index) {
    std::unique_lock lock(mutex_);
    awaited_ = index;
    done_.wait(lock, [&] { return results_.count(index) > 0; });
    awaited_ = kNoneAwaited;
    EntryWork work = std::move(results_.at(index));
    results_.erase(index);
    return work;
  }

 private:
  struct Task {
    std::uint32_t index;
    DirectoryRecord record;
  };

  void Run() {
    while (true) {
      Task task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return closing_ || !tasks_.empty(); });
        if (tasks_.empty()) return;
        task = tasks_.front();
        tasks_.pop_front();
      }
      EntryWork work = Process(task.record);
      bool awaited = false;
      {
        std::lock_guard lock(mutex_);
        results_.emplace(task.index, std::move(work));
        awaited = task.index == awaited_;
      }
      // Only the entry the host's thread waits for wakes it: a wake-up for any
      // other entry cost a context switch for nothing.
      if (awaited) done_.notify_one();
    }
  }

  EntryWork Process(const DirectoryRecord& record) const {
    EntryWork work;
    DataBlock block;
    const auto status = archive_.LoadBlock(record, block);
    if (status != ArchiveReader::BlockStatus::Ok) {
      work.blockFailure = status;
      work.blockName = std::string(record.EntryName());
      return work;
    }
    work.sound = IsSoundEntry(block.View());
    if (work.sound)
      work.prepared = PrepareEntry(outputDir_, block.View(), record, archive_.Identity());
    return work;  // the block and the samples are released here
  }

  const ArchiveReader& archive_;
  const std::string& outputDir_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<Task> tasks_;
  std::map<std::uint32_t, EntryWork> results_;
  static constexpr std::uint32_t kNoneAwaited = 0xFFFFFFFF;
  std::uint32_t awaited_ = kNoneAwaited;  // the entry Await waits for
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

WalkResult ConvertArchiveParallel(ConversionHost& host, unsigned jobs) {
  if (jobs <= 1) return ConvertArchive(host);
  WalkResult result;
  const std::string& path = host.ArchivePath();
  ArchiveReader archive;  // the workers read it only once it is open
  Workers workers(archive, host.OutputDir(), jobs);
  if (workers.Count() == 0) return ConvertArchive(host);
  jobs = static_cast<unsigned>(workers.Count());
  if (auto failure = OpenArchiveForWalk(host, archive)) return {*failure, 0};
  const std::uint32_t entryCount = archive.Header().EntryCount;

  const std::uint32_t window = 2 * jobs;
  std::uint32_t next = 0;      // the next record to read
  std::uint32_t finished = 0;  // entries handled, in order
  // Entries handed to the workers, or passed over by the reader itself with
  // the message it showed waiting in `held` (none for an entry that the host
  // did not choose).
  struct InFlight {
    bool submitted = false;
    std::string held;
    std::uint64_t bytes = 0;  // EntryFootprint, while submitted
  };
  std::deque<InFlight> inFlight;
  std::uint64_t bytesInFlight = 0;
  std::optional<WalkOutcome> end;  // how the walk ends once in-flight work is done
  std::string endNotice;

  // Handles the oldest entry in flight; false when the walk must end.
  auto finishOne = [&]() {
    InFlight oldest = std::move(inFlight.front());
    inFlight.pop_front();
    bytesInFlight -= oldest.bytes;
    if (!oldest.submitted) {
      if (!oldest.held.empty()) {
        host.ShowNotice(oldest.held);
        ++result.entriesPassedOver;
      }
    } else {
      EntryWork work = workers.Await(finished);
      if (work.blockFailure) {
        if (auto failure = ReportBlockFailure(host, *work.blockFailure, work.blockName, result))
          return failure;
      } else if (work.sound) {
        const EntryResult entry = FinishEntry(host, work.prepared);
        if (entry == EntryResult::Fatal) return std::optional<WalkOutcome>(WalkOutcome::Fatal);
        if (entry == EntryResult::PassedOver) ++result.entriesPassedOver;
      }
    }
    ++finished;
    host.SetProgressPosition(host.ProgressPosition() + 1);
    return std::optional<WalkOutcome>();
  };

  DirectoryRecord record;
  std::string rawName;
  while (!end && next < entryCount) {
    host.PumpMessages();
    if (host.StopRequested()) {
      end = WalkOutcome::Stopped;
      break;
    }
    switch (archive.NextRecord(record, rawName)) {
      case ArchiveReader::RecordStatus::Ok: {
        if (!host.EntryChosen(next, record.EntryName())) {
          inFlight.push_back({false, std::string(), 0});
          break;
        }
        const std::uint64_t bytes = EntryFootprint(record, archive.FileSize());
        while (!end && !inFlight.empty() && bytesInFlight + bytes > kMaxBytesInFlight) {
          if (auto failure = finishOne()) {
            result.outcome = *failure;
            return result;
          }
          host.PumpMessages();
          if (host.StopRequested()) end = WalkOutcome::Stopped;
        }
        if (end) break;
        host.EntryStarted(record.EntryName());
        workers.Submit(next, record);
        inFlight.push_back({true, std::string(), bytes});
        bytesInFlight += bytes;
        break;
      }
      case ArchiveReader::RecordStatus::NameTooLong:
        inFlight.push_back({false,
                            host.EntryChosen(next, rawName)
                                ? messages::kBrokenEntry + ReadableName(rawName)
                                : std::string(),
                            0});
        break;
      case ArchiveReader::RecordStatus::Truncated:
        end = WalkOutcome::Failed;
        endNotice = messages::kBrokenArchive + path;
        break;
      case ArchiveReader::RecordStatus::ReadError:
        end = WalkOutcome::Failed;
        endNotice = messages::kReadError + path;
        break;
    }
    if (end) break;
    ++next;
    while (inFlight.size() >= window) {
      if (auto failure = finishOne()) {
        result.outcome = *failure;
        return result;  // the workers finish and drop what they hold
      }
    }
  }
  while (!inFlight.empty()) {
    if (auto failure = finishOne()) {
      result.outcome = *failure;
      return result;
    }
  }
  if (!endNotice.empty()) host.ShowNotice(endNotice);
  result.outcome = end.value_or(WalkOutcome::Completed);
  return result;
}

}  // namespace engine
