/*
 * Streams one entry through the same GiveWave loop that fills files, so both yield the same bytes.
 */
#include "engine/extract/EntryStream.h"

#include <memory>

#include "engine/extract/EntryConversion.h"

namespace engine {

EntryOutcome StreamEntry(const Archive& archive, const IndexedEntry& entry, ByteSink& sink) {
  // Must precede GiveWave, which narrows the data size to 32 bits.
  if (auto tooLarge = TooLargeForWave(entry, entry.CodeBytes())) return std::move(*tooLarge);
  const std::unique_ptr<PieceBuffer> buffer = PieceBuffer::Make();
  if (!buffer) return Fatal{NoMemoryFault()};
  return GiveWave(entry, entry.Format, entry.CodeBytes(), ArchiveCodes(archive, entry),
                  archive.Path(), *buffer, sink);
}

}  // namespace engine
