#include "engine/extract/EntryStream.h"

#include <limits>
#include <memory>
#include <new>

#include "engine/archive/SoundLayout.h"
#include "engine/codec/AdpcmDecoder.h"
#include "engine/codec/WaveHeader.h"

namespace engine {

EntryOutcome StreamEntry(const Archive& archive, const IndexedEntry& entry, ByteSink& sink) {
  DataBlock block;
  switch (archive.LoadBlock(entry.BlockPosition, entry.Record.DataSize, block)) {
    case Archive::BlockStatus::Ok:
      break;
    case Archive::BlockStatus::NoMemory:
      return Fatal{NoMemoryFault()};
    case Archive::BlockStatus::ReadError:
      return Failed{FileFault(FaultCode::ReadError, archive.Path())};
  }
  const std::optional<SoundHeader> sound = ParseSoundHeader(block.View());
  if (!sound) return PassedOver{EntryFault(FaultCode::BrokenEntry, entry.Ref())};
  const std::uint64_t codeBytes = block.Size - SoundHeader::kSize;
  if (codeBytes > kMaxCodeBytes)
    return PassedOver{EntryFault(FaultCode::EntryTooLarge, entry.Ref())};
  const std::uint64_t dataSize = 4 * codeBytes;
  if (dataSize > std::numeric_limits<std::size_t>::max()) return Fatal{NoMemoryFault()};

  // The format fields go to the header unchanged, as into a file.
  const auto header = WaveHeader::Build({sound->Channels, sound->SampleRate, sound->ByteRate,
                                         sound->BlockAlign, sound->BitsPerSample},
                                        static_cast<std::uint32_t>(dataSize));
  std::unique_ptr<std::uint8_t[]> samples(new (std::nothrow)
                                              std::uint8_t[static_cast<std::size_t>(dataSize)]);
  if (!samples && dataSize > 0) return Fatal{NoMemoryFault()};
  DecodeBytes(block.View().data() + SoundHeader::kSize, samples.get(),
              static_cast<std::int32_t>(codeBytes));
  block = {};  // the codes are no longer needed while the samples go out
  if (!sink.Take(header) || !sink.Take({samples.get(), static_cast<std::size_t>(dataSize)})) {
    return Fatal{EntryFault(FaultCode::WriteError, entry.Ref())};
  }
  return Written{nullptr, header.size() + dataSize};
}

}  // namespace engine
