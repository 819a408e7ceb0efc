#include "engine/extract/EntryStream.h"

#include <algorithm>
#include <memory>
#include <new>

#include "engine/archive/SoundLayout.h"
#include "engine/codec/AdpcmDecoder.h"
#include "engine/codec/WaveHeader.h"

namespace engine {
namespace {

constexpr std::size_t kCodesPerPiece = 64 * 1024;

}  // namespace

EntryOutcome StreamEntry(const Archive& archive, const IndexedEntry& entry, ByteSink& sink) {
  const std::uint64_t codeBytes = entry.CodeBytes();
  if (codeBytes > kMaxCodeBytes) {
    return PassedOver{EntryFault(FaultCode::EntryTooLarge, entry.Ref())};
  }
  const auto dataSize = static_cast<std::uint32_t>(4 * codeBytes);
  std::unique_ptr<std::uint8_t[]> codes(new (std::nothrow) std::uint8_t[kCodesPerPiece]);
  std::unique_ptr<std::int16_t[]> samples(new (std::nothrow) std::int16_t[2 * kCodesPerPiece]);
  if (!codes || !samples) return Fatal{NoMemoryFault()};
  const Fault refused = EntryFault(FaultCode::WriteError, entry.Ref());

  // The format fields go to the header unchanged, as into a file.
  const SoundHeader& format = entry.Format;
  const auto header = WaveHeader::Build({format.Channels, format.SampleRate, format.ByteRate,
                                         format.BlockAlign, format.BitsPerSample},
                                        dataSize);
  if (!sink.Take(header)) return Fatal{refused};
  const std::uint64_t codesAt = entry.BlockPosition + SoundHeader::kSize;
  DecoderState state;
  for (std::uint64_t done = 0; done < codeBytes;) {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kCodesPerPiece, codeBytes - done));
    if (!archive.File().ReadAt(codesAt + done, codes.get(), count)) {
      return Failed{FileFault(FaultCode::ReadError, archive.Path())};
    }
    DecodeSamples(state, codes.get(), count, samples.get());
    SamplesToLittleEndian(samples.get(), 2 * count);
    if (!sink.Take({reinterpret_cast<const std::uint8_t*>(samples.get()), 4 * count})) {
      return Fatal{refused};
    }
    done += count;
  }
  return Written{nullptr, header.size() + std::uint64_t{dataSize}};
}

}  // namespace engine
