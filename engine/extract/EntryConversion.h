// One sound entry to one WAV file: the 44-byte header, with the entry's
// format fields copied unchanged, then every code byte decoded to two 16-bit
// samples. The codes are read, decoded and written a piece at a time
// (PieceBuffer), so that an entry of any size holds one piece.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/archive/ArchiveIndex.h"
#include "engine/archive/SoundLayout.h"
#include "engine/extract/EntryOutcome.h"
#include "engine/extract/PieceBuffer.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"

namespace engine {

// Reads `count` of an entry's code bytes, from the `offset`-th on, into
// `into`; false on a read error.
using CodeReader = std::function<bool(std::uint64_t offset, std::uint8_t* into, std::size_t count)>;

// The reader of a sound entry's codes in the archive, after its header.
CodeReader ArchiveCodes(const Archive& archive, const IndexedEntry& entry);

// What every way of writing a sound entry checks first: PassedOver
// (EntryTooLarge) for a sound of `codeBytes` code bytes whose WAV file would
// pass the 32-bit RIFF sizes; nothing for one that fits.
std::optional<EntryOutcome> TooLargeForWave(const IndexedEntry& entry, std::uint64_t codeBytes);

// The WAV file's bytes of `entry`, a sound of `format` with `codeBytes` code
// bytes read through `codes`, given to `sink`: the header, then the
// samples, each piece decoded from where the last left the decoder. Written
// (its size, with no file), or Failed (a read error, naming `source`), or
// Fatal (WriteError: the sink refused the bytes, with its reason). After a
// refusal the codes are still read to their end, and nothing more is given.
EntryOutcome GiveWave(const IndexedEntry& entry, const SampleFormat& format,
                      std::uint64_t codeBytes, const CodeReader& codes, const std::string& source,
                      PieceBuffer& buffer, ByteSink& sink);

// Writes the WAV file of `entry`, as GiveWave makes it, into `folder`, not
// yet in place: Written, or the entry passed over (TooLargeForWave), or
// Failed, or Fatal (the file cannot be created or written). Touches nothing
// but the file: safe on any thread. No output replaces one of `keepIntact`,
// the program's inputs, whatever path leads to it.
//
// An entry's calls: the look at its name and the creation of its file
// (OutputFolder::CreateFile), a read of its codes and a write of its
// samples for each piece.
EntryOutcome PrepareEntry(platform::OutputFolder& folder, const IndexedEntry& entry,
                          const SampleFormat& format, std::uint64_t codeBytes,
                          const CodeReader& codes, const std::string& source, PieceBuffer& buffer,
                          std::span<const platform::KeptFile> keepIntact = {});

// PrepareEntry in its two steps (OutputFolder::Look and Create), for a walk
// that looks at the names on the thread that puts the files in place.
// PlaceEntry: where the file goes, or the outcome the entry has already
// (too large, or Fatal when no file can go there).
struct EntryPlace {
  std::unique_ptr<platform::OutputPlace> Place;
  std::optional<EntryOutcome> Settled;
};
EntryPlace PlaceEntry(platform::OutputFolder& folder, const IndexedEntry& entry,
                      std::uint64_t codeBytes, std::span<const platform::KeptFile> keepIntact = {});
// The file made at the place PlaceEntry found, and written.
EntryOutcome WriteEntryAt(platform::OutputFolder& folder, EntryPlace place,
                          const IndexedEntry& entry, const SampleFormat& format,
                          std::uint64_t codeBytes, const CodeReader& codes,
                          const std::string& source, PieceBuffer& buffer);

// Moves a written file into place; a Written outcome whose commit fails
// becomes Fatal (WriteError). Any other outcome stays as it is.
void CommitEntry(EntryOutcome& outcome, const IndexedEntry& entry);

// A whole sound entry's data block (DataSize bytes, beginning "ACCS") to its
// file, in place: PassedOver (BrokenEntry) when the block cannot hold the
// sound header, Fatal (NoMemory) when no piece can be had, else as
// PrepareEntry and CommitEntry.
EntryOutcome ConvertEntry(platform::OutputFolder& folder, std::span<const std::uint8_t> block,
                          const IndexedEntry& entry,
                          std::span<const platform::KeptFile> keepIntact = {});

}  // namespace engine
