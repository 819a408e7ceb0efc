#include "engine/extract/ArchiveWalk.h"

#include <algorithm>
#include <deque>
#include <new>
#include <optional>
#include <variant>
#include <vector>

#include "engine/base/OrderedExecutor.h"
#include "engine/extract/EntryConversion.h"

namespace engine {
namespace {

// What a sound entry may hold at its peak: its data block and four bytes of
// samples per code byte. The index refuses data past the end of the file, so
// no more than the file is counted.
std::uint64_t EntryFootprint(const IndexedEntry& entry) {
  return 5 * std::uint64_t{entry.Record.DataSize};
}

// A sound entry's own work, on whichever thread: its data, and its file
// under the temporary name.
EntryOutcome LoadAndPrepare(const Archive& archive, platform::OutputFolder& folder,
                            const IndexedEntry& entry,
                            std::span<const platform::KeptFile> keepIntact) {
  DataBlock block;
  switch (archive.LoadBlock(entry.BlockPosition, entry.Record.DataSize, block)) {
    case Archive::BlockStatus::Ok:
      break;
    case Archive::BlockStatus::NoMemory:
      return Fatal{NoMemoryFault()};
    case Archive::BlockStatus::ReadError:
      return Failed{FileFault(FaultCode::ReadError, archive.Path())};
  }
  return PrepareEntry(folder, block.View(), entry, keepIntact);
}  // the block is released here, the samples already were

// What an entry the walk need not read stands for: nothing, or its fault.
EntryOutcome Settled(const IndexedEntry& entry) {
  if (entry.Kind == EntryKind::Broken)
    return PassedOver{EntryFault(FaultCode::BrokenEntry, entry.Ref())};
  return Untouched{};
}

}  // namespace

WalkResult WalkArchive(const Archive& archive, const ArchiveIndex& index,
                       platform::OutputFolder& folder, const ConversionOptions& options,
                       const StopToken& stop, ConversionObserver& observer) {
  const std::span<const IndexedEntry> entries = index.Entries();
  std::vector<bool> chosen;
  std::uint32_t chosenCount = 0;
  try {
    if (index.End() && index.End()->Code == FaultCode::NoMemory) throw std::bad_alloc();
    chosen.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      chosen[i] = !options.Choose || options.Choose(entries[i]);
      chosenCount += chosen[i] ? 1 : 0;
    }
  } catch (const std::bad_alloc&) {
    observer.Faulted(NoMemoryFault());
    return {WalkOutcome::Fatal, 0};
  }
  observer.Begun(index, chosenCount);

  std::vector<platform::KeptFile> keepIntact;
  if (const auto identity = archive.Identity())
    keepIntact.push_back({*identity, "the archive being read"});
  // The executor goes before what its tasks use, so that it is gone, its
  // threads joined, before them.
  struct InFlight {
    const IndexedEntry* entry = nullptr;
    EntryOutcome outcome;
    bool onExecutor = false;  // its outcome is the executor's until taken
    std::uint64_t bytes = 0;  // EntryFootprint, while on the executor
  };
  std::deque<InFlight> inFlight;
  std::uint64_t bytesInFlight = 0;
  WalkResult result;
  OrderedExecutor executor(options.Jobs, stop);

  // Once an entry was stopped before it started, the walk has stopped there:
  // what comes after it in flight is dropped untold, as if never reached.
  bool cutShort = false;
  // Finishes the oldest entry in flight; how the walk ends when it must end
  // there.
  auto finishOldest = [&]() -> std::optional<WalkOutcome> {
    InFlight& oldest = inFlight.front();
    const IndexedEntry& entry = *oldest.entry;
    if (cutShort && !oldest.onExecutor) {
      inFlight.pop_front();
      return std::nullopt;
    }
    if (oldest.onExecutor) {
      bytesInFlight -= oldest.bytes;
      OrderedExecutor::Taken taken = OrderedExecutor::Taken::Ran;
      try {
        taken = executor.TakeOldest([&] { observer.EntryStarted(entry); });
      } catch (const std::bad_alloc&) {
        oldest.outcome = Fatal{NoMemoryFault()};
      }
      if (taken == OrderedExecutor::Taken::Cancelled) {
        inFlight.pop_front();  // stopped before it started: never begun, never told
        cutShort = true;
        return std::nullopt;
      }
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
    if (!chosen[entry.Index]) continue;
    observer.BeforeEntry(entry);
    if (stop.Requested()) {
      end = WalkOutcome::Stopped;
      break;
    }
    if (!entry.IsSound()) {
      inFlight.push_back({&entry, Settled(entry)});
    } else {
      const std::uint64_t bytes = EntryFootprint(entry);
      while (!inFlight.empty() && bytesInFlight + bytes > options.MaxBytesInFlight) {
        if (auto failure = finishOldest()) return finish(*failure);
        if (stop.Requested()) {
          end = WalkOutcome::Stopped;
          break;
        }
      }
      if (end) break;
      executor.Submit([&archive, &folder, &entry, &keepIntact, &slot = inFlight.emplace_back()] {
        slot.outcome = LoadAndPrepare(archive, folder, entry, keepIntact);
      });
      InFlight& slot = inFlight.back();
      slot.entry = &entry;
      slot.onExecutor = true;
      slot.bytes = bytes;
      bytesInFlight += bytes;
    }
    while (inFlight.size() >= executor.Capacity()) {
      if (auto failure = finishOldest()) return finish(*failure);
    }
  }
  while (!inFlight.empty()) {
    if (auto failure = finishOldest()) return finish(*failure);
  }
  if (!end && index.End()) {
    observer.Faulted(*index.End());
    end = WalkOutcome::Failed;
  }
  return finish(end.value_or(WalkOutcome::Completed));
}

WalkResult ConvertArchive(const ConversionRequest& request, const StopToken& stop,
                          ConversionObserver& observer) {
  std::variant<Archive, Fault> opened = Archive::Open(request.ArchivePath);
  if (const Fault* fault = std::get_if<Fault>(&opened)) {
    observer.Faulted(*fault);
    return {WalkOutcome::Failed, 0};
  }
  const Archive& archive = std::get<Archive>(opened);
  if (request.CreateOutputDir && !platform::CreateFolderTree(request.OutputDir)) {
    observer.Faulted(
        FileFault(FaultCode::OutputFolderUnusable, request.OutputDir, platform::LastFileError()));
    return {WalkOutcome::Fatal, 0};
  }
  const ArchiveIndex index = ArchiveIndex::Read(archive);
  const std::unique_ptr<platform::OutputFolder> folder =
      platform::OpenOutputFolder(request.OutputDir);
  return WalkArchive(archive, index, *folder, request.Options, stop, observer);
}

}  // namespace engine
