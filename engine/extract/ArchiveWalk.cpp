#include "engine/extract/ArchiveWalk.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <variant>
#include <vector>

#include "engine/base/OrderedExecutor.h"
#include "engine/extract/ChosenEntries.h"
#include "engine/extract/EntryConversion.h"
#include "engine/extract/PieceWriter.h"

namespace engine {
namespace {

// The pieces an entry is decoded and written in. One job overlaps writing a
// piece with decoding the next, so its pieces are small enough that even a
// short entry has several; a thread of a pool writes what it decodes, and
// its larger pieces cost fewer writes. Either way an entry holds no more than
// its writer's buffers, whatever its size.
constexpr std::size_t kCodesPerPipedPiece = 16 * 1024;
constexpr std::size_t kCodesPerPoolPiece = 64 * 1024;

// A sound entry's own work, on whichever thread: its codes read, decoded and
// written a piece at a time to its file under the temporary name.
EntryOutcome ConvertSound(const Archive& archive, platform::OutputFolder& folder,
                          const IndexedEntry& entry, PieceWriter& writer,
                          std::span<const platform::KeptFile> keepIntact) {
  return PrepareEntry(folder, entry, entry.Format, entry.CodeBytes(), ArchiveCodes(archive, entry),
                      archive.Path(), writer, keepIntact);
}

// The pool's writers, one for each task running at a time, kept for the
// next: their buffers are made once, so that memory stays as it was whatever
// the allocator keeps of what is freed.
class WriterPool {
 public:
  explicit WriterPool(std::size_t codesPerPiece) : codesPerPiece_(codesPerPiece) {}

  std::unique_ptr<PieceWriter> Take() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<PieceWriter> writer = std::move(free_.back());
        free_.pop_back();
        return writer;
      }
    }
    return MakeDirectWriter(codesPerPiece_);
  }
  void Give(std::unique_ptr<PieceWriter> writer) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(writer));
  }

 private:
  const std::size_t codesPerPiece_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<PieceWriter>> free_;
};

// What an entry the walk need not read stands for: nothing, or its fault.
EntryOutcome Settled(const IndexedEntry& entry) {
  if (std::optional<Fault> broken = BrokenEntryFault(entry)) return PassedOver{std::move(*broken)};
  return Untouched{};
}

}  // namespace

WalkResult WalkArchive(const Archive& archive, const ArchiveIndex& index,
                       platform::OutputFolder& folder, const ConversionOptions& options,
                       const StopToken& stop, ConversionObserver& observer) {
  const std::span<const IndexedEntry> entries = index.Entries();
  // A directory that did not fit in memory ends the walk before it begins.
  std::optional<ChosenEntries> chosen;
  if (!index.DirectoryFault() || index.DirectoryFault()->Code != FaultCode::NoMemory) {
    chosen = ChosenEntries::Of(index, options.Choose);
  }
  if (!chosen) {
    observer.Faulted(NoMemoryFault());
    return {WalkOutcome::Fatal, 0};
  }
  observer.Begun(index, chosen->Count());

  std::vector<platform::KeptFile> keepIntact;
  if (const auto identity = archive.Identity())
    keepIntact.push_back({*identity, "the archive being read"});
  // The executor goes before what its tasks use, so that it is gone, its
  // threads joined, before them.
  struct InFlight {
    const IndexedEntry* entry = nullptr;
    EntryOutcome outcome;  // a sound's is the executor's until taken
  };
  std::deque<InFlight> inFlight;
  WalkResult result;
  // One job writes on a thread of its own while it decodes; a pool's threads
  // each take a writer for the entry they convert.
  std::unique_ptr<PieceWriter> piped;
  WriterPool pool(kCodesPerPoolPiece);
  OrderedExecutor executor(options.Jobs, stop);
  if (executor.RunsInline()) {
    piped = MakePipedWriter(kCodesPerPipedPiece);
    if (!piped) piped = MakeDirectWriter(kCodesPerPipedPiece);
    if (!piped) {
      observer.Faulted(NoMemoryFault());
      return {WalkOutcome::Fatal, 0};
    }
  }

  // Once an entry was stopped before it started, the walk has stopped there,
  // wherever the stop came (while entries were handed over, or while the last
  // ones ran): what comes after it in flight is dropped untold, as if never
  // reached, so that the files written are the first entries, and the walk
  // ends Stopped.
  bool cutShort = false;
  // Finishes the oldest entry in flight; how the walk ends when it must end
  // there.
  auto finishOldest = [&]() -> std::optional<WalkOutcome> {
    InFlight& oldest = inFlight.front();
    const IndexedEntry& entry = *oldest.entry;
    if (entry.IsSound()) {
      OrderedExecutor::Taken taken = OrderedExecutor::Taken::Ran;
      try {
        taken = cutShort ? executor.TakeOldest()
                         : executor.TakeOldest([&] { observer.EntryStarted(entry); });
      } catch (const std::bad_alloc&) {
        oldest.outcome = Fatal{NoMemoryFault()};
      }
      if (taken == OrderedExecutor::Taken::Cancelled) {
        inFlight.pop_front();  // stopped before it started: never begun, never told
        cutShort = true;
        return std::nullopt;
      }
    }
    if (cutShort) {
      inFlight.pop_front();  // with its file, if it has one: never put in place
      return std::nullopt;
    }
    EntryOutcome outcome = std::move(oldest.outcome);
    inFlight.pop_front();
    CommitEntry(outcome, entry);
    std::optional<WalkOutcome> end;
    if (const auto* written = std::get_if<Written>(&outcome)) {
      observer.FileWritten(entry, written->Size);
    } else if (const auto* passed = std::get_if<PassedOver>(&outcome)) {
      observer.Faulted(passed->Cause);
      ++result.EntriesPassedOver;
    } else if (const auto* failed = std::get_if<Failed>(&outcome)) {
      observer.Faulted(failed->Cause);
      end = WalkOutcome::Failed;
    } else if (const auto* fatal = std::get_if<Fatal>(&outcome)) {
      observer.Faulted(fatal->Cause);
      end = WalkOutcome::Fatal;
    }
    if (!end) observer.EntryFinished(entry);
    return end;
  };
  // On a failure the executor drops, unstarted, what it still holds.
  auto finish = [&](WalkOutcome outcome) {
    result.Outcome = outcome;
    return result;
  };

  std::optional<WalkOutcome> end;
  for (const IndexedEntry& entry : entries) {
    if (cutShort) break;
    if (!chosen->Takes(entry.Index)) continue;
    observer.BeforeEntry(entry);
    if (stop.Requested()) {
      end = WalkOutcome::Stopped;
      break;
    }
    if (!entry.IsSound()) {
      inFlight.push_back({&entry, Settled(entry)});
    } else {
      InFlight& slot = inFlight.emplace_back();
      slot.entry = &entry;
      executor.Submit([&] {
        if (piped) {
          slot.outcome = ConvertSound(archive, folder, entry, *piped, keepIntact);
          return;
        }
        std::unique_ptr<PieceWriter> writer = pool.Take();
        if (!writer) {
          slot.outcome = Fatal{NoMemoryFault()};
          return;
        }
        slot.outcome = ConvertSound(archive, folder, entry, *writer, keepIntact);
        pool.Give(std::move(writer));
      });
    }
    while (inFlight.size() >= executor.Capacity()) {
      if (auto failure = finishOldest()) return finish(*failure);
    }
  }
  while (!inFlight.empty()) {
    if (auto failure = finishOldest()) return finish(*failure);
  }
  if (!end && cutShort) end = WalkOutcome::Stopped;
  if (!end && index.DirectoryFault()) {
    observer.Faulted(*index.DirectoryFault());
    end = WalkOutcome::Failed;
  }
  return finish(end.value_or(WalkOutcome::Completed));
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
  const std::unique_ptr<platform::OutputFolder> folder =
      platform::OpenOutputFolder(request.OutputDir);
  return WalkArchive(archive, index, *folder, request.Options, stop, observer);
}

}  // namespace engine
