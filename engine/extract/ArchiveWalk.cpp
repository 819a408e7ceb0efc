#include "engine/extract/ArchiveWalk.h"

#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <variant>
#include <vector>

#include "engine/base/OrderedPipeline.h"
#include "engine/extract/ChosenEntries.h"
#include "engine/extract/EntryConversion.h"

namespace engine {
namespace {

// The pieces' buffers, one for each entry converted at a time, kept for the
// next: made once, so that memory stays as it was whatever the allocator
// keeps of what is freed.
class BufferPool {
 public:
  std::unique_ptr<PieceBuffer> Take() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<PieceBuffer> buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
      }
    }
    return PieceBuffer::Make();
  }
  void Give(std::unique_ptr<PieceBuffer> buffer) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(buffer));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<PieceBuffer>> free_;
};

// An entry handed over and not yet told. A sound's outcome comes from the
// pipeline, which holds its task; any other's is known at once: nothing, or
// the fault of a broken entry.
struct InFlight {
  const IndexedEntry* Entry = nullptr;
  EntryOutcome Settled;
};

// One walk, its steps in the order they come: choose the entries, hand each
// over and take back the oldest, tell what became of it, and say how the
// walk ended.
//
// A sound's own work (ConvertSound) runs on a thread of the pipeline's pool;
// with one job, on the caller's thread when it is taken, before the next
// entry is looked at. One job writes each piece where it decodes it, with
// no writer thread: measured with bench/compare.sh on two cores, a thread
// that wrote one piece while the next was decoded gained at most a few per
// cent on long entries (a median of 258 ms against 265 over 31 alternating
// runs of 1,000 entries), cost a quarter more on short ones (100,000 of
// 1,000 samples: 3.3 s against 2.6) and twice the processor time, and a
// hand-off for every piece.
class Walk {
 public:
  Walk(const Archive& archive, const ArchiveIndex& index, platform::OutputFolder& folder,
       const ConversionOptions& options, const StopToken& stop, ConversionObserver& observer)
      : archive_(archive),
        index_(index),
        folder_(folder),
        options_(options),
        stop_(stop),
        observer_(observer),
        // kEntriesAhead: enough that on short entries the threads seldom
        // wait for each other or for the caller (bench/compare.sh, 100,000
        // entries of 1,000 samples on two cores: two jobs took 1.9 s with 16
        // to 64 ahead, 2.8 s with the pool's own two a thread). Each holds no
        // more than its place and its file, open; a buffer only while it runs.
        pipeline_(options.Jobs, stop, kEntriesAhead) {
    if (const auto identity = archive.Identity()) {
      keepIntact_.push_back({*identity, "the archive being read"});
    }
  }

  WalkResult Run() {
    if (!ChooseEntries() || !PrepareBuffer()) {
      observer_.Faulted(NoMemoryFault());
      return {WalkOutcome::Fatal, 0};
    }
    bool stopped = false;
    for (const IndexedEntry& entry : index_.Entries()) {
      if (cutShort_) break;
      if (!chosen_->Takes(entry.Index)) continue;
      observer_.BeforeEntry(entry);
      if (stop_.Requested()) {
        stopped = true;
        break;
      }
      HandOver(entry);
      while (inFlight_.size() >= pipeline_.Capacity()) {
        if (const auto failure = FinishOldest()) return Ended(*failure);
      }
    }
    // What was handed over before the end or the stop is finished.
    while (!inFlight_.empty()) {
      if (const auto failure = FinishOldest()) return Ended(*failure);
    }
    return Ended(Last(stopped));
  }

 private:
  using Pipeline = OrderedPipeline<EntryOutcome>;

  // Which entries are taken, asked once for each in directory order, and
  // told; false when there is no memory for it. A directory that did not
  // fit in memory ends the walk before it begins.
  bool ChooseEntries() {
    const std::optional<Fault>& end = index_.DirectoryFault();
    if (end && end->Code == FaultCode::NoMemory) return false;
    chosen_ = ChosenEntries::Of(index_, options_.Choose);
    if (!chosen_) return false;
    observer_.Begun(index_, chosen_->Count());
    return true;
  }

  // The first entry's buffer, made before the walk goes on, so that a walk
  // with no memory for it ends before its first entry.
  bool PrepareBuffer() {
    std::unique_ptr<PieceBuffer> buffer = PieceBuffer::Make();
    if (!buffer) return false;
    buffers_.Give(std::move(buffer));
    return true;
  }

  void HandOver(const IndexedEntry& entry) {
    if (!entry.IsSound()) {
      EntryOutcome settled = Untouched{};
      if (std::optional<Fault> broken = BrokenEntryFault(entry)) {
        settled = PassedOver{std::move(*broken)};
      }
      inFlight_.push_back({&entry, std::move(settled)});
      return;
    }
    inFlight_.push_back({&entry, Untouched{}});
    // The look at its name here, on the thread that puts the files in place
    // in order: a look at a name not yet there waits while another is put
    // in place, so the two never wait for each other on different threads.
    // Shared, since a task is copied.
    auto place =
        std::make_shared<EntryPlace>(PlaceEntry(folder_, entry, entry.CodeBytes(), keepIntact_));
    pipeline_.Submit(
        [this, &entry, place](Pipeline::Feed&) { return ConvertSound(entry, std::move(*place)); });
  }

  // A sound's codes read, decoded and written a piece at a time to its file,
  // not yet in place, on whichever thread.
  EntryOutcome ConvertSound(const IndexedEntry& entry, EntryPlace place) {
    if (place.Settled) return std::move(*place.Settled);
    std::unique_ptr<PieceBuffer> buffer = buffers_.Take();
    if (!buffer) return Fatal{NoMemoryFault()};
    EntryOutcome outcome =
        WriteEntryAt(folder_, std::move(place), entry, entry.Format, entry.CodeBytes(),
                     ArchiveCodes(archive_, entry), archive_.Path(), *buffer);
    buffers_.Give(std::move(buffer));
    return outcome;
  }

  // Finishes the oldest entry in flight; how the walk ends when it must end
  // there.
  std::optional<WalkOutcome> FinishOldest() {
    InFlight oldest = std::move(inFlight_.front());
    inFlight_.pop_front();
    const IndexedEntry& entry = *oldest.Entry;
    if (entry.IsSound()) {
      std::optional<EntryOutcome> taken = TakeSound(entry);
      if (!taken) {
        // Stopped before it started: never begun, never told.
        cutShort_ = true;
        return std::nullopt;
      }
      oldest.Settled = std::move(*taken);
    }
    // Once an entry was stopped before it started, the walk has stopped
    // there, wherever the stop came (while entries were handed over, or
    // while the last ones ran): what comes after it in flight is dropped
    // untold, its file, if it has one, never put in place, so that the files
    // written are the first entries, and the walk ends Stopped.
    if (cutShort_) return std::nullopt;
    return Tell(entry, oldest.Settled);
  }

  // The sound's outcome once its task has run; nothing when a stop came
  // before it started.
  std::optional<EntryOutcome> TakeSound(const IndexedEntry& entry) {
    Pipeline::Taking taking;
    if (!cutShort_) taking.Started = [this, &entry] { observer_.EntryStarted(entry); };
    try {
      return pipeline_.TakeOldest(taking);
    } catch (const std::bad_alloc&) {
      return EntryOutcome{Fatal{NoMemoryFault()}};
    }
  }

  // Puts a written file in place and tells what became of the entry.
  std::optional<WalkOutcome> Tell(const IndexedEntry& entry, EntryOutcome& outcome) {
    CommitEntry(outcome, entry);
    if (const auto* written = std::get_if<Written>(&outcome)) {
      observer_.FileWritten(entry, written->Size);
    } else if (const auto* passed = std::get_if<PassedOver>(&outcome)) {
      observer_.Faulted(passed->Cause);
      ++result_.EntriesPassedOver;
    } else if (const auto* failed = std::get_if<Failed>(&outcome)) {
      observer_.Faulted(failed->Cause);
      return WalkOutcome::Failed;
    } else if (const auto* fatal = std::get_if<Fatal>(&outcome)) {
      observer_.Faulted(fatal->Cause);
      return WalkOutcome::Fatal;
    }
    observer_.EntryFinished(entry);
    return std::nullopt;
  }

  // How a walk that was not cut short by a failure ends.
  WalkOutcome Last(bool stopped) {
    if (stopped || cutShort_) return WalkOutcome::Stopped;
    if (const std::optional<Fault>& end = index_.DirectoryFault()) {
      observer_.Faulted(*end);
      return WalkOutcome::Failed;
    }
    return WalkOutcome::Completed;
  }

  // On a failure, what the pipeline still holds is dropped unstarted.
  WalkResult Ended(WalkOutcome outcome) {
    result_.Outcome = outcome;
    return result_;
  }

  const Archive& archive_;
  const ArchiveIndex& index_;
  platform::OutputFolder& folder_;
  const ConversionOptions& options_;
  const StopToken& stop_;
  ConversionObserver& observer_;
  std::vector<platform::KeptFile> keepIntact_;
  std::optional<ChosenEntries> chosen_;
  BufferPool buffers_;
  std::deque<InFlight> inFlight_;
  bool cutShort_ = false;
  WalkResult result_;
  // Last: it goes first, its threads joined before what its tasks use.
  Pipeline pipeline_;
};

}  // namespace

WalkResult WalkArchive(const Archive& archive, const ArchiveIndex& index,
                       platform::OutputFolder& folder, const ConversionOptions& options,
                       const StopToken& stop, ConversionObserver& observer) {
  return Walk(archive, index, folder, options, stop, observer).Run();
}

WalkResult ConvertArchive(const ConversionRequest& request, const StopToken& stop,
                          ConversionObserver& observer) {
  std::variant<IndexedArchive, Fault> opened = OpenIndexed(request.ArchivePath);
  if (const Fault* fault = std::get_if<Fault>(&opened)) {
    observer.Faulted(*fault);
    return {WalkOutcome::Failed, 0};
  }
  const auto& [archive, index] = std::get<IndexedArchive>(opened);
  if (request.CreateOutputDir) {
    if (const platform::Status made = platform::CreateFolderTree(request.OutputDir); !made) {
      observer.Faulted(
          FileFault(FaultCode::OutputFolderUnusable, request.OutputDir, made.Reason()));
      return {WalkOutcome::Fatal, 0};
    }
  }
  // Opened once for the whole walk: no entry opens it again.
  const std::unique_ptr<platform::OutputFolder> folder =
      platform::OpenOutputFolder(request.OutputDir);
  return WalkArchive(archive, index, *folder, request.Options, stop, observer);
}

}  // namespace engine
