#include "engine/extract/EntryConversion.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "engine/archive/SoundLayout.h"
#include "engine/codec/AdpcmDecoder.h"
#include "engine/codec/WaveHeader.h"
#include "engine/extract/OutputName.h"

namespace engine {
namespace {

// The sound's format fields go to the output unchanged, whatever they say.
PcmFormat OutputFormat(const SoundHeader& sound) {
  return {sound.Channels, sound.SampleRate, sound.ByteRate, sound.BlockAlign, sound.BitsPerSample};
}

}  // namespace

EntryOutcome PrepareEntry(platform::OutputFolder& folder, std::span<const std::uint8_t> block,
                          const IndexedEntry& entry,
                          std::span<const platform::KeptFile> keepIntact) {
  const std::optional<SoundHeader> format = ParseSoundHeader(block);
  if (!format) return PassedOver{EntryFault(FaultCode::BrokenEntry, entry.Ref())};
  const std::uint64_t codeBytes = block.size() - SoundHeader::kSize;
  if (codeBytes > kMaxCodeBytes)
    return PassedOver{EntryFault(FaultCode::EntryTooLarge, entry.Ref())};
  const auto dataSize = static_cast<std::uint32_t>(codeBytes * 4);

  // On every return but the last, the file goes and its temporary file with it.
  const std::optional<std::string> relative = OutputRelativePath(entry.Name());
  std::unique_ptr<platform::OutputFile> file =
      relative ? folder.CreateFile(*relative, keepIntact) : nullptr;
  if (!file) {
    return Fatal{EntryFault(FaultCode::OpenError, entry.Ref(),
                            relative ? platform::LastFileError() : std::string())};
  }

  // The header and the samples in one buffer and one write. Not cleared:
  // every byte is written before the file is.
  const auto header = WaveHeader::Build(OutputFormat(*format), dataSize);
  // Near 4 GiB the size does not fit a 32-bit size_t: no memory for it.
  const std::uint64_t wholeSize = header.size() + std::uint64_t{dataSize};
  if (wholeSize > std::numeric_limits<std::size_t>::max()) return Fatal{NoMemoryFault()};
  const auto fileSize = static_cast<std::size_t>(wholeSize);
  std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[fileSize]);
  if (!bytes) return Fatal{NoMemoryFault()};
  std::copy(header.begin(), header.end(), bytes.get());
  DecodeBytes(block.data() + SoundHeader::kSize, bytes.get() + header.size(),
              static_cast<std::int32_t>(codeBytes));
  if (!file->Write(bytes.get(), fileSize)) {
    return Fatal{EntryFault(FaultCode::WriteError, entry.Ref(), platform::LastFileError())};
  }
  return Written{std::move(file), wholeSize};
}

void CommitEntry(EntryOutcome& outcome, const IndexedEntry& entry) {
  auto* written = std::get_if<Written>(&outcome);
  if (!written || !written->File) return;
  const bool committed = written->File->Commit();
  const std::string reason = committed ? std::string() : platform::LastFileError();
  written->File.reset();
  if (!committed) outcome = Fatal{EntryFault(FaultCode::WriteError, entry.Ref(), reason)};
}

EntryOutcome ConvertEntry(platform::OutputFolder& folder, std::span<const std::uint8_t> block,
                          const IndexedEntry& entry,
                          std::span<const platform::KeptFile> keepIntact) {
  EntryOutcome outcome = PrepareEntry(folder, block, entry, keepIntact);
  CommitEntry(outcome, entry);
  return outcome;
}

}  // namespace engine
