#include "engine/extract/EntryStream.h"

#include <algorithm>
#include <memory>
#include <new>

#include "engine/archive/SoundLayout.h"
#include "engine/codec/WaveHeader.h"
#include "engine/extract/EntryConversion.h"

namespace engine {
namespace {

constexpr std::size_t kCodesPerPiece = 64 * 1024;

}  // namespace

EntryOutcome StreamEntry(const Archive& archive, const IndexedEntry& entry, ByteSink& sink) {
  const std::uint64_t codeBytes = entry.CodeBytes();
  if (codeBytes > kMaxCodeBytes) {
    return PassedOver{EntryFault(FaultCode::EntryTooLarge, entry.Ref())};
  }
  const std::unique_ptr<PieceWriter> writer = MakeDirectWriter(kCodesPerPiece);
  if (!writer) return Fatal{NoMemoryFault()};
  switch (DecodeEntry(entry.Format, codeBytes, ArchiveCodes(archive, entry), *writer, sink)) {
    case Decoded::Done:
      break;
    case Decoded::ReadFailed:
      return Failed{FileFault(FaultCode::ReadError, archive.Path())};
    case Decoded::Refused:
      return Fatal{EntryFault(FaultCode::WriteError, entry.Ref())};
  }
  return Written{nullptr, WaveHeader::kSize + 4 * codeBytes};
}

}  // namespace engine
