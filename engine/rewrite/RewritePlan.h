// Where each replacement's codes go in the new archive, checked before
// anything is written. A replacement keeps its entry's length: a shorter
// recording is padded with silence. With resizing allowed, a recording of
// another length, or an entry whose bytes are not its own alone, becomes a
// new block at the end of the file (its entry's header, then the codes), and
// only that record's DataOffset and DataSize change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/archive/ArchiveIndex.h"
#include "engine/base/Fault.h"
#include "engine/base/WaveFormat.h"

namespace engine {

// Why a WAV file of `format` cannot replace the entry (WrongFormat), or
// nothing when it can: 16-bit PCM with the entry's channels and rate.
std::optional<Fault> CheckReplacementFormat(const WaveFormat& format, const IndexedEntry& entry,
                                            const std::string& path);

// The format a replacement for the entry must have.
WaveFormat NeededFormat(const IndexedEntry& entry);

struct Replacement {
  std::uint32_t Entry = 0;    // the entry's index
  std::string Source;         // the file's path
  std::uint64_t Samples = 0;  // interleaved, in the entry's format, as its layout gives
};

struct PlannedBlock {
  std::size_t Replacement = 0;  // into the replacements planned
  std::uint32_t Entry = 0;
  std::uint64_t CodeBytes = 0;  // the codes it gets
  std::uint64_t Samples = 0;    // it encodes: one fewer than the codes hold after an odd count
  bool Appended = false;        // a new block at the end of the file
  std::uint64_t Position = 0;   // of the block's 60-byte header in the new file
};

struct RewritePlan {
  std::uint64_t BaseSize = 0;
  std::uint64_t NewSize = 0;
  std::vector<PlannedBlock> Blocks;  // one per replacement, in its order
};

// Lays out every replacement and checks every length against the entry and
// every size and offset against the format's 32 bits; the faults of all that
// do not fit (TooLong, SharesBytes, Beyond32Bits).
std::vector<Fault> PlanRewrite(const ArchiveIndex& index, std::uint64_t baseSize,
                               const std::vector<Replacement>& replacements, bool allowResize,
                               RewritePlan& plan);

// Whether a block of `codeBytes` codes can have its samples and codes in
// this system's vectors at all: on a 32-bit system a vector of 16-bit
// samples holds less than the address space.
bool BlockFitsInMemory(std::uint64_t codeBytes);

}  // namespace engine
