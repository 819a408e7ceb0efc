#include "engine/VoiceArchive.h"

#include "engine/ArchiveReader.h"
#include "engine/Messages.h"
#include "engine/OutputName.h"
#include "engine/SoundEntry.h"

namespace engine {

WalkResult ConvertArchive(ConversionHost& host) {
  WalkResult result;
  const std::string& path = host.ArchivePath();
  ArchiveReader archive;
  switch (archive.Open(path)) {
    case ArchiveReader::OpenStatus::Ok:
      break;
    case ArchiveReader::OpenStatus::CannotOpen:
      host.ShowNotice(messages::kOpenError + path);
      return {WalkOutcome::Failed, 0};
    case ArchiveReader::OpenStatus::NotArchive:
    case ArchiveReader::OpenStatus::TooManyEntries:
      host.ShowNotice(messages::kNotConvertible + path);
      return {WalkOutcome::Failed, 0};
  }

  const std::uint32_t entryCount = archive.Header().EntryCount;
  host.SetProgressMax(static_cast<std::int32_t>(entryCount));

  DirectoryRecord record;
  std::string rawName;
  for (std::uint32_t index = 0; index < entryCount; ++index) {
    host.PumpMessages();
    if (host.StopRequested()) {
      result.outcome = WalkOutcome::Stopped;
      return result;
    }

    switch (archive.NextRecord(record, rawName)) {
      case ArchiveReader::RecordStatus::Ok: {
        host.EntryStarted(record.EntryName());
        DataBlock block;
        switch (archive.LoadBlock(record, block)) {
          case ArchiveReader::BlockStatus::Ok:
            if (IsSoundEntry(block.View())) {
              EntryResult entry = ConvertEntry(host, block.View(), record);
              if (entry == EntryResult::Fatal)
                return {WalkOutcome::Fatal, result.entriesPassedOver};
              if (entry == EntryResult::PassedOver) ++result.entriesPassedOver;
            }
            break;
          case ArchiveReader::BlockStatus::OutsideFile:
            host.ShowNotice(messages::kBrokenEntry + ReadableName(record.EntryName()));
            ++result.entriesPassedOver;
            break;
          case ArchiveReader::BlockStatus::NoMemory:
            host.ShowNotice(messages::kNoMemory);
            return {WalkOutcome::Fatal, result.entriesPassedOver};
          case ArchiveReader::BlockStatus::ReadError:
            host.ShowNotice(messages::kReadError + path);
            return {WalkOutcome::Failed, result.entriesPassedOver};
        }
        break;
      }
      case ArchiveReader::RecordStatus::NameTooLong:
        host.ShowNotice(messages::kBrokenEntry + ReadableName(rawName));
        ++result.entriesPassedOver;
        break;
      case ArchiveReader::RecordStatus::Truncated:
        host.ShowNotice(messages::kBrokenArchive + path);
        return {WalkOutcome::Failed, result.entriesPassedOver};
      case ArchiveReader::RecordStatus::ReadError:
        host.ShowNotice(messages::kReadError + path);
        return {WalkOutcome::Failed, result.entriesPassedOver};
    }

    host.SetProgressPosition(host.ProgressPosition() + 1);
  }
  return result;
}

}  // namespace engine
