// One sound entry's WAV file as a stream of bytes rather than a file: the
// bytes its file would hold, for a caller that hands them on (pcs2wav -c
// writes them to stdout). Nothing is created anywhere.
#pragma once

#include "engine/archive/Archive.h"
#include "engine/archive/ArchiveIndex.h"
#include "engine/extract/EntryOutcome.h"
#include "engine/extract/PieceBuffer.h"

namespace engine {

// Gives the WAV file of `entry`, a sound of `archive`'s index, to `sink`,
// read and decoded a piece at a time, so that any entry holds one piece.
// Written (with no file), or the entry passed over (EntryTooLarge), Failed
// (ReadError), Fatal (NoMemory, or WriteError when the sink refused the
// bytes, with the sink's reason).
EntryOutcome StreamEntry(const Archive& archive, const IndexedEntry& entry, ByteSink& sink);

}  // namespace engine
