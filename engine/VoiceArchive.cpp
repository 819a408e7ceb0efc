/*
 * Walks the archive's directory from the first record to the last on the calling thread, loading
 * each chosen record's block and passing the sounds to ConvertEntry. OpenArchiveForWalk must
 * succeed before a record is read. It and ReportBlockFailure also serve the parallel walk, so both
 * walks show the same messages; each returns nothing to go on, or the outcome that ends the walk.
 */
#include "engine/VoiceArchive.h"

#include "engine/ArchiveReader.h"
#include "engine/Messages.h"
#include "engine/OutputName.h"
#include "engine/SoundEntry.h"
#include "engine/WalkSteps.h"
#include "vcl/Files.h"

namespace engine {

// Meant for a failed status only: anything but CannotOpen, even Ok, gets the "not convertible"
// text.
std::string OpenFailureNotice(ArchiveReader::OpenStatus status, const std::string& path) {
  return (status == ArchiveReader::OpenStatus::CannotOpen ? messages::kOpenError
                                                          : messages::kNotConvertible) +
         path;
}

std::optional<WalkOutcome> OpenArchiveForWalk(ConversionHost& host, ArchiveReader& archive) {
  const auto status = archive.Open(host.ArchivePath());
  if (status != ArchiveReader::OpenStatus::Ok) {
    // Taken before the notice is shown, since the host's own calls could change the last error.
    // Other statuses carry no system reason.
    const std::string reason =
        status == ArchiveReader::OpenStatus::CannotOpen ? vcl::LastFileError() : std::string();
    host.ShowNotice(OpenFailureNotice(status, host.ArchivePath()));
    if (!reason.empty()) host.ShowFailureReason(reason);
    return WalkOutcome::Failed;
  }
  if (!host.PrepareOutputDir()) return WalkOutcome::Fatal;
  host.SetProgressMax(static_cast<std::int32_t>(archive.Header().EntryCount));
  return std::nullopt;
}

// Only a block outside the file lets the walk go on, counted as passed over. Ok does nothing, so a
// caller may pass every status, but an empty result does not mean that the block was loaded.
std::optional<WalkOutcome> ReportBlockFailure(ConversionHost& host,
                                              ArchiveReader::BlockStatus status,
                                              std::string_view entryName, WalkResult& result) {
  switch (status) {
    case ArchiveReader::BlockStatus::Ok:
      break;
    case ArchiveReader::BlockStatus::OutsideFile:
      host.ShowNotice(messages::kBrokenEntry + ReadableName(entryName));
      ++result.entriesPassedOver;
      break;
    case ArchiveReader::BlockStatus::NoMemory:
      host.ShowNotice(messages::kNoMemory);
      return WalkOutcome::Fatal;
    case ArchiveReader::BlockStatus::ReadError:
      host.ShowNotice(messages::kReadError + host.ArchivePath());
      return WalkOutcome::Failed;
  }
  return std::nullopt;
}

WalkResult ConvertArchive(ConversionHost& host) {
  WalkResult result;
  const std::string& path = host.ArchivePath();
  ArchiveReader archive;
  if (auto failure = OpenArchiveForWalk(host, archive)) return {*failure, 0};
  const std::uint32_t entryCount = archive.Header().EntryCount;

  DirectoryRecord record;
  std::string rawName;
  for (std::uint32_t index = 0; index < entryCount; ++index) {
    // Messages are handled before the stop test, so a stop that arrives among them ends the walk
    // before another record is read.
    host.PumpMessages();
    if (host.StopRequested()) {
      result.outcome = WalkOutcome::Stopped;
      return result;
    }

    // Records are read in sequence, so this runs for entries the host did not choose too; `index`
    // only numbers them.
    switch (archive.NextRecord(record, rawName)) {
      case ArchiveReader::RecordStatus::Ok: {
        if (!host.EntryChosen(index, record.EntryName())) break;
        host.EntryStarted(record.EntryName());
        DataBlock block;
        const auto status = archive.LoadBlock(record, block);
        if (auto end = ReportBlockFailure(host, status, record.EntryName(), result)) {
          result.outcome = *end;
          return result;
        }
        // The status is tested again because OutsideFile also gets here. A block that is not a
        // sound is skipped without a message or a count.
        if (status == ArchiveReader::BlockStatus::Ok && IsSoundEntry(block.View())) {
          const EntryResult entry = ConvertEntry(host, block.View(), record, archive.Identity());
          if (entry == EntryResult::Fatal) return {WalkOutcome::Fatal, result.entriesPassedOver};
          if (entry == EntryResult::PassedOver) ++result.entriesPassedOver;
        }
        break;
      }
      case ArchiveReader::RecordStatus::NameTooLong:
        if (!host.EntryChosen(index, rawName)) break;
        host.ShowNotice(messages::kBrokenEntry + ReadableName(rawName));
        ++result.entriesPassedOver;
        break;
      // No progress step is made for the missing record: if the seventh of ten is cut off, the
      // position has advanced by six.
      case ArchiveReader::RecordStatus::Truncated:
        host.ShowNotice(messages::kBrokenArchive + path);
        return {WalkOutcome::Failed, result.entriesPassedOver};
      case ArchiveReader::RecordStatus::ReadError:
        host.ShowNotice(messages::kReadError + path);
        return {WalkOutcome::Failed, result.entriesPassedOver};
    }

    // Each `break` above leaves only the switch, so entries skipped or passed over advance the
    // progress as well.
    host.SetProgressPosition(host.ProgressPosition() + 1);
  }
  return result;
}

}  // namespace engine
