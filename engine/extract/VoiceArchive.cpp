#include "engine/extract/VoiceArchive.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "engine/archive/ArchiveDirectory.h"
#include "engine/archive/ArchiveReader.h"
#include "engine/base/EntryExecutor.h"
#include "engine/base/Messages.h"
#include "engine/extract/EntryOutcome.h"
#include "engine/extract/SoundEntry.h"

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

// An entry's own work, on whichever thread: its data, and for a sound its
// file under the temporary name.
EntryOutcome LoadAndPrepare(const ArchiveReader& archive, const std::string& archivePath,
                            const std::string& outputDir, const DirectoryRecord& record) {
  DataBlock block;
  switch (archive.LoadBlock(record, block)) {
    case ArchiveReader::BlockStatus::Ok:
      break;
    case ArchiveReader::BlockStatus::OutsideFile:
      return PassedOver{EntryFault(FaultCode::BrokenEntry, record.EntryName())};
    case ArchiveReader::BlockStatus::NoMemory:
      return Fatal{{FaultCode::NoMemory, {}, {}}};
    case ArchiveReader::BlockStatus::ReadError:
      return Failed{{FaultCode::ReadError, archivePath, {}}};
  }
  if (!IsSoundEntry(block.View())) return Untouched{};
  return PrepareEntry(outputDir, block.View(), record, archive.Identity());
}  // the block is released here, the samples already were

WalkResult Walk(ConversionHost& host, unsigned jobs) {
  const std::string& path = host.ArchivePath();
  const std::string& outputDir = host.OutputDir();
  // The archive outlives the executor, whose tasks read it once it is open.
  ArchiveReader archive;
  const std::unique_ptr<EntryExecutor> executor = MakeExecutor(jobs);
  if (auto fault = OpenArchive(archive, path)) {
    ShowFault(host, *fault);
    return {WalkOutcome::Failed, 0};
  }
  if (!host.PrepareOutputDir()) return {WalkOutcome::Fatal, 0};
  const std::uint32_t entryCount = archive.Header().EntryCount;
  host.SetProgressMax(static_cast<std::int32_t>(entryCount));

  // Entries read and not yet finished, oldest first: those running on the
  // executor, and those whose outcome the reader found itself.
  struct InFlight {
    std::uint32_t index = 0;
    std::optional<EntryOutcome> settled;  // none while the executor has it
    std::uint64_t bytes = 0;              // EntryFootprint, while the executor has it
  };
  std::deque<InFlight> inFlight;
  std::uint64_t bytesInFlight = 0;
  WalkResult result;

  // Finishes the oldest entry in flight; how the walk ends when it must end
  // there.
  auto finishOldest = [&]() -> std::optional<WalkOutcome> {
    InFlight oldest = std::move(inFlight.front());
    inFlight.pop_front();
    bytesInFlight -= oldest.bytes;
    EntryOutcome outcome =
        oldest.settled ? std::move(*oldest.settled) : executor->Await(oldest.index);
    switch (FinishEntry(host, outcome)) {
      case EntryResult::Written:
      case EntryResult::Untouched:
        break;
      case EntryResult::PassedOver:
        ++result.entriesPassedOver;
        break;
      case EntryResult::Failed:
        return WalkOutcome::Failed;
      case EntryResult::Fatal:
        return WalkOutcome::Fatal;
    }
    host.SetProgressPosition(host.ProgressPosition() + 1);
    return std::nullopt;
  };

  std::optional<WalkOutcome> end;  // how the walk ends once the entries in flight are done
  std::optional<Fault> endFault;   // shown then
  for (std::uint32_t index = 0; index < entryCount; ++index) {
    host.PumpMessages();
    if (host.StopRequested()) {
      end = WalkOutcome::Stopped;
      break;
    }
    auto next = NextEntry(archive, index, path);
    if (auto* fault = std::get_if<Fault>(&next)) {
      end = WalkOutcome::Failed;
      endFault = std::move(*fault);
      break;
    }
    const DirectoryEntry& entry = std::get<DirectoryEntry>(next);
    if (!host.EntryChosen(index, entry.name)) {
      inFlight.push_back({index, Untouched{}, 0});
    } else if (!entry.NameFits()) {
      inFlight.push_back({index, PassedOver{EntryFault(FaultCode::BrokenEntry, entry.name)}, 0});
    } else {
      const std::uint64_t bytes = EntryFootprint(entry.record, archive.FileSize());
      while (!inFlight.empty() && bytesInFlight + bytes > kMaxBytesInFlight) {
        if (auto failure = finishOldest()) return {*failure, result.entriesPassedOver};
        host.PumpMessages();
        if (host.StopRequested()) {
          end = WalkOutcome::Stopped;
          break;
        }
      }
      if (end) break;
      host.EntryStarted(entry.name);
      executor->Run(index, [&archive, &path, &outputDir, record = entry.record] {
        return LoadAndPrepare(archive, path, outputDir, record);
      });
      inFlight.push_back({index, std::nullopt, bytes});
      bytesInFlight += bytes;
    }
    while (inFlight.size() >= executor->Window()) {
      // On a failure the executor finishes what it has started and drops the rest.
      if (auto failure = finishOldest()) return {*failure, result.entriesPassedOver};
    }
  }
  while (!inFlight.empty()) {
    if (auto failure = finishOldest()) return {*failure, result.entriesPassedOver};
  }
  if (endFault) ShowFault(host, *endFault);
  result.outcome = end.value_or(WalkOutcome::Completed);
  return result;
}

}  // namespace

WalkResult ConvertArchive(ConversionHost& host) { return Walk(host, 1); }

WalkResult ConvertArchiveParallel(ConversionHost& host, unsigned jobs) { return Walk(host, jobs); }

}  // namespace engine
