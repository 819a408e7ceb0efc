#include "engine/archive/ArchiveListing.h"

#include "engine/archive/ArchiveDirectory.h"
#include "engine/archive/ArchiveReader.h"
#include "engine/extract/OutputName.h"
#include "engine/extract/SoundEntry.h"

namespace engine {
namespace {

std::variant<SoundFacts, OtherData, Fault> DescribeData(const ArchiveReader& archive,
                                                        const DirectoryEntry& entry,
                                                        const std::string& path) {
  const Fault broken = EntryFault(FaultCode::BrokenEntry, entry.name);
  if (!entry.NameFits()) return broken;
  DataBlock head;
  switch (archive.LoadBlock(entry.record, head, SoundHeader::kSize)) {
    case ArchiveReader::BlockStatus::Ok:
      break;
    case ArchiveReader::BlockStatus::OutsideFile:
      return broken;
    case ArchiveReader::BlockStatus::NoMemory:
      return Fault{FaultCode::NoMemory, {}, {}};
    case ArchiveReader::BlockStatus::ReadError:
      return Fault{FaultCode::ReadError, path, {}};
  }
  if (!IsSoundEntry(head.View())) return OtherData{};
  const std::optional<SoundHeader> format = ParseSoundHeader(head.View());
  if (!format) return broken;
  SoundFacts facts;
  facts.channels = format->Channels;
  facts.sampleRate = format->SampleRate;
  facts.samples = 2ull * (entry.record.DataSize - SoundHeader::kSize);
  if (facts.channels > 0 && facts.sampleRate > 0) {
    facts.seconds = static_cast<double>(facts.samples) / facts.channels / facts.sampleRate;
  }
  return facts;
}

}  // namespace

std::variant<ArchiveListing, Fault> ListArchive(const std::string& path,
                                                const EntryFilter& chosen) {
  ArchiveReader archive;
  if (auto fault = OpenArchive(archive, path)) return *fault;
  ArchiveListing listing;
  for (std::uint32_t index = 0; index < archive.Header().EntryCount; ++index) {
    auto next = NextEntry(archive, index, path);
    if (auto* fault = std::get_if<Fault>(&next)) {
      listing.end = std::move(*fault);
      break;
    }
    const DirectoryEntry& entry = std::get<DirectoryEntry>(next);
    std::string name = ReadableName(entry.name);
    if (!chosen(index, name)) continue;
    auto kind = DescribeData(archive, entry, path);
    // A read error or a lack of memory is no fault of the entry: the listing
    // ends there, as a conversion does.
    if (const auto* fault = std::get_if<Fault>(&kind);
        fault && (fault->code == FaultCode::ReadError || fault->code == FaultCode::NoMemory)) {
      listing.end = *fault;
      break;
    }
    listing.entries.push_back({index, std::move(name), entry.record.DataSize, std::move(kind)});
  }
  return listing;
}

}  // namespace engine
