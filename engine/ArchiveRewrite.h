// A copy of a voice archive in which some sound entries carry new codes.
// Every byte outside the replaced entries' code bytes is the base's own: the
// header, the directory, the gaps between blocks, other entries, the bytes
// after the last block, and each replaced entry's 60-byte header, whose
// bytes 4 to 45 this program does not understand.
//
// A replacement keeps its entry's length: a shorter recording is padded with
// silence. With resizing allowed, a recording of another length becomes a new
// block at the end of the file (its entry's header, then the codes), and only
// that record's DataOffset and DataSize change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/DirectoryMap.h"
#include "engine/WaveReader.h"
#include "platform/Files.h"

namespace engine {

// Why a WAV file cannot replace the entry, with a command that converts it;
// nothing when it can.
std::optional<std::string> CheckReplacementFormat(const WaveFormat& format,
                                                  const MappedEntry& entry,
                                                  const std::string& path);

struct Replacement {
  std::size_t Entry = 0;              // into directory.Entries
  std::string Source;                 // the file's path, for messages
  std::vector<std::int16_t> Samples;  // interleaved, in the entry's format
};

struct PlannedBlock {
  std::size_t Entry = 0;
  std::uint64_t CodeBytes = 0;  // the codes it gets
  bool Appended = false;        // a new block at the end of the file
  std::uint64_t Position = 0;   // of the block's 60-byte header in the new file
  std::vector<std::uint8_t> Codes;
};

struct RewritePlan {
  std::uint64_t BaseSize = 0;
  std::uint64_t NewSize = 0;
  std::vector<PlannedBlock> Blocks;  // one per replacement, in its order
};

// Lays out every replacement and checks every length against the entry and
// every size and offset against the format's 32 bits; the messages of all
// that do not fit, or nothing.
std::vector<std::string> PlanRewrite(const DirectoryMap& directory, std::uint64_t baseSize,
                                     const std::vector<Replacement>& replacements, bool allowResize,
                                     RewritePlan& plan);

// Chooses the codes of every planned block, `jobs` blocks at a time; the
// codes are the same for any number of jobs. `progress` is called on the
// calling thread as each block starts and now and then while one runs, with
// the blocks finished and the block most recently started; it stops the work
// by returning false.
using RewriteProgress = std::function<bool(std::size_t blocksDone, std::size_t current)>;
enum class EncodeOutcome { Done, Stopped, NoMemory };
EncodeOutcome EncodeRewrite(RewritePlan& plan, const std::vector<Replacement>& replacements,
                            int effort, unsigned jobs, const RewriteProgress& progress = {});

enum class RewriteStatus { Ok, ReadError, WriteError, NoMemory };

// Writes the new archive: the base with the plan's codes and records, then
// the appended blocks.
RewriteStatus WriteRewrite(const DirectoryMap& directory, const RewritePlan& plan,
                           platform::InputFile& base, platform::OutputFile& out);

// The seconds that `samples` interleaved samples last in the entry's format.
double EntrySeconds(const MappedEntry& entry, std::uint64_t samples);

}  // namespace engine
