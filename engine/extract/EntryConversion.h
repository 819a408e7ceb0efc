// One sound entry to one WAV file: the 44-byte header, with the entry's
// format fields copied unchanged, then every code byte decoded to two 16-bit
// samples.
#pragma once

#include <cstdint>
#include <span>

#include "engine/archive/ArchiveIndex.h"
#include "engine/extract/EntryOutcome.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"

namespace engine {

// Writes the WAV file of `entry`, whose data `block` holds (DataSize bytes,
// beginning "ACCS"), into `folder` under its temporary name: Written, or the
// entry passed over (BrokenEntry: no room for the sound header;
// EntryTooLarge: over the 32-bit RIFF sizes), or Fatal (the file cannot be
// created or written; no memory). Touches nothing but the file: safe on any
// thread. No output replaces one of `keepIntact`, the program's inputs,
// whatever path leads to it.
EntryOutcome PrepareEntry(platform::OutputFolder& folder, std::span<const std::uint8_t> block,
                          const IndexedEntry& entry,
                          std::span<const platform::KeptFile> keepIntact = {});

// Moves a written file into place; a Written outcome whose commit fails
// becomes Fatal (WriteError). Any other outcome stays as it is.
void CommitEntry(EntryOutcome& outcome, const IndexedEntry& entry);

// Both: the entry's file written and in place, or why not.
EntryOutcome ConvertEntry(platform::OutputFolder& folder, std::span<const std::uint8_t> block,
                          const IndexedEntry& entry,
                          std::span<const platform::KeptFile> keepIntact = {});

}  // namespace engine
