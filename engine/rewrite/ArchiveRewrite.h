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

#include "engine/archive/DirectoryMap.h"
#include "engine/codec/WaveReader.h"
#include "platform/Files.h"

namespace engine {

// Why a WAV file cannot replace the entry, with a command that converts it;
// nothing when it can.
std::optional<std::string> CheckReplacementFormat(const WaveFormat& format,
                                                  const MappedEntry& entry,
                                                  const std::string& path);

// "Convert it with:" and an ffmpeg and a sox command that turn the file at
// `path` into the WAV file the entry needs, in its place.
std::string ConversionCommands(const MappedEntry& entry, const std::string& path);

struct Replacement {
  std::size_t Entry = 0;      // into directory.Entries
  std::string Source;         // the file's path, for messages
  std::uint64_t Samples = 0;  // interleaved, in the entry's format, as its layout gives
};

struct PlannedBlock {
  std::size_t Entry = 0;
  std::size_t Replacement = 0;  // into the replacements planned
  std::uint64_t CodeBytes = 0;  // the codes it gets
  bool Appended = false;        // a new block at the end of the file
  std::uint64_t Position = 0;   // of the block's 60-byte header in the new file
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

// Whether a block of `codeBytes` codes can have its samples and codes in
// this system's vectors at all: on a 32-bit system a vector of 16-bit
// samples holds less than the address space.
bool BlockFitsInMemory(std::uint64_t codeBytes);

// Reads a replacement's samples into `samples`, which is empty with room for
// the block's; called on the encoding threads, several at once.
using SampleLoader =
    std::function<WaveStatus(const Replacement& replacement, std::vector<std::int16_t>& samples)>;

// A replacement's samples read again from its file, whose layout is read
// again too: a ReadError when the file changed since it was checked.
WaveStatus ReadReplacementSamples(platform::InputFile& file, const Replacement& replacement,
                                  std::vector<std::int16_t>& samples);

// Called on the calling thread as each block starts, now and then while the
// blocks are encoded and after each piece of the base that is copied, with
// the blocks whose codes are chosen, the block (into plan.Blocks) most
// recently started, plan.Blocks.size() when there is none, and the bytes of
// the new archive written so far; it stops the work by returning false.
using RewriteProgress =
    std::function<bool(std::size_t blocksDone, std::size_t current, std::uint64_t bytesWritten)>;

enum class RewriteStatus { Ok, Stopped, NoMemory, ReadError, WriteError, SourceError };

struct RewriteResult {
  RewriteStatus Status = RewriteStatus::Ok;
  std::size_t Replacement = 0;       // SourceError: the replacement whose samples failed
  WaveStatus Wave = WaveStatus::Ok;  // SourceError: why
};

// Writes the new archive: the base with the plan's records, each block's
// codes chosen `jobs` blocks at a time, then the appended blocks. The blocks
// are taken in the order of the file, and only a few at a time hold their
// samples and codes: each block's samples are read when its encoding starts
// and freed when it ends, its codes when they are written. The codes are the
// same for any number of jobs.
RewriteResult WriteRewrite(const DirectoryMap& directory, const RewritePlan& plan,
                           const std::vector<Replacement>& replacements, const SampleLoader& load,
                           int effort, unsigned jobs, platform::InputFile& base,
                           platform::OutputFile& out, const RewriteProgress& progress = {});

// The seconds that `samples` interleaved samples last in the entry's format.
double EntrySeconds(const MappedEntry& entry, std::uint64_t samples);

}  // namespace engine
