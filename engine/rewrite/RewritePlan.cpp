#include "engine/rewrite/RewritePlan.h"

#include <algorithm>

namespace engine {
namespace {

struct Range {
  std::uint64_t begin = 0, end = 0;
  bool Overlaps(const Range& other) const {
    return begin < other.end && other.begin < end && begin < end && other.begin < other.end;
  }
};

Range DataRange(const IndexedEntry& entry) {
  return {entry.BlockPosition, entry.BlockPosition + entry.Record.DataSize};
}

// Whether the entry's data lies in the file, where another's codes could
// overwrite it.
bool DataInFile(const IndexedEntry& entry) {
  return entry.HowBroken != Breakage::NameTooLong && entry.HowBroken != Breakage::DataOutsideFile;
}

}  // namespace

WaveFormat NeededFormat(const IndexedEntry& entry) {
  WaveFormat needed;
  needed.FormatTag = WaveFormat::kTagPcm;
  needed.Pcm = true;
  needed.BitsPerSample = 16;
  needed.Channels = entry.Format.Channels;
  needed.SampleRate = entry.Format.SampleRate;
  needed.BlockAlign = static_cast<std::uint16_t>(2 * entry.Format.Channels);
  return needed;
}

std::optional<Fault> CheckReplacementFormat(const WaveFormat& format, const IndexedEntry& entry,
                                            const std::string& path) {
  if (format.IsPcm16() && format.Channels == entry.Format.Channels &&
      format.SampleRate == entry.Format.SampleRate) {
    return std::nullopt;
  }
  Fault fault = FileFault(FaultCode::WrongFormat, path);
  fault.Entry = entry.Ref();
  fault.FoundFormat = format;
  fault.NeededFormat = NeededFormat(entry);
  return fault;
}

std::vector<Fault> PlanRewrite(const ArchiveIndex& index, std::uint64_t baseSize,
                               const std::vector<Replacement>& replacements, bool allowResize,
                               RewritePlan& plan) {
  std::vector<Fault> faults;
  plan = {};
  plan.BaseSize = baseSize;
  std::uint64_t end = baseSize;
  const std::span<const IndexedEntry> entries = index.Entries();
  // The header's and the directory's own bytes, which no code may overwrite.
  const Range directory{0, ArchiveHeader::kSize + index.DirectoryBytes().size()};
  for (const Replacement& replacement : replacements) {
    const IndexedEntry& entry = entries[replacement.Entry];
    PlannedBlock block;
    block.Entry = replacement.Entry;
    block.Replacement = static_cast<std::size_t>(&replacement - replacements.data());
    const std::uint64_t samples = replacement.Samples;
    const std::uint64_t codeBytes = (samples + 1) / 2;
    Fault fault = FileFault(FaultCode::TooLong, replacement.Source);
    fault.Entry = entry.Ref();

    // In place only where the codes are this entry's alone.
    const Range codes{entry.BlockPosition + kSoundHeaderSize,
                      entry.BlockPosition + entry.Record.DataSize};
    const IndexedEntry* sharer = nullptr;
    for (const IndexedEntry& other : entries) {
      if (&other != &entry && DataInFile(other) && codes.Overlaps(DataRange(other))) {
        sharer = &other;
        break;
      }
    }
    const bool overDirectory = codes.Overlaps(directory);

    block.Appended = allowResize && (codeBytes != entry.CodeBytes() || sharer || overDirectory);
    if (!block.Appended) {
      if (samples > entry.Samples()) {
        fault.Found = samples;
        fault.Needed = entry.Samples();
        fault.NeededFormat = NeededFormat(entry);
        faults.push_back(fault);
        continue;
      }
      if (sharer || overDirectory) {
        fault.Code = FaultCode::SharesBytes;
        if (sharer) fault.Others.push_back(sharer->Ref());
        faults.push_back(fault);
        continue;
      }
      block.CodeBytes = entry.CodeBytes();
      block.Samples = 2 * block.CodeBytes;  // a shorter recording padded with silence
      block.Position = entry.BlockPosition;
    } else {
      // The format's limits: 32-bit offsets from BaseOffset and sizes, a
      // position the reader accepts, and a WAV that pcs2wav can write.
      block.CodeBytes = codeBytes;
      block.Samples = samples;
      block.Position = end;
      const std::uint64_t dataSize = kSoundHeaderSize + codeBytes;
      const std::uint64_t base = index.Header().BaseOffset;
      if (!FitsWaveFile(codeBytes) || end < base || end - base > 0xFFFFFFFFu || end > 0xFFFFFFFFu ||
          dataSize > 0xFFFFFFFFu) {
        fault.Code = FaultCode::Beyond32Bits;
        faults.push_back(fault);
        continue;
      }
      end += dataSize;
    }
    plan.Blocks.push_back(std::move(block));
  }
  plan.NewSize = end;
  return faults;
}

bool BlockFitsInMemory(std::uint64_t codeBytes) {
  // The samples are the larger: two for each code byte.
  return codeBytes <= std::vector<std::int16_t>().max_size() / 2;
}

}  // namespace engine
