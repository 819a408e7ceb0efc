// One sound entry's WAV file as a stream of bytes rather than a file: the
// bytes its file would hold, for a caller that hands them on (pcs2wav -c
// writes them to stdout). Nothing is created anywhere.
#pragma once

#include <cstdint>
#include <span>

#include "engine/archive/Archive.h"
#include "engine/archive/ArchiveIndex.h"
#include "engine/extract/EntryOutcome.h"
#include "engine/extract/PieceWriter.h"

namespace engine {

// Gives the WAV file of `entry`, a sound of `archive`'s index, to `sink`:
// the header, then the samples, read and decoded a piece at a time, so that
// any entry holds one piece and a reader that stops early stops the reading.
// Written (with no file), or the entry passed over (EntryTooLarge), Failed
// (ReadError), Fatal (NoMemory, or WriteError when the sink refused the
// bytes; the sink knows why).
EntryOutcome StreamEntry(const Archive& archive, const IndexedEntry& entry, ByteSink& sink);

}  // namespace engine
