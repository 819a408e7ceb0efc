// Writing the new archive: the base's bytes in file order, with the planned
// records' fields changed, each replaced block's codes chosen on the engine's
// pipeline a few blocks at a time (OrderedPipeline), then the appended
// blocks. A block is read, encoded and handed to the writer a piece at a
// time, each piece encoded from where the last left the decoder: a block
// encoded ahead of its turn holds a few pieces, whatever its size, so memory
// is bounded by the job count. The codes are the same for any number of
// jobs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/archive/ArchiveIndex.h"
#include "engine/base/Fault.h"
#include "engine/base/StopToken.h"
#include "engine/codec/WaveReader.h"
#include "engine/rewrite/ReplacementWave.h"
#include "engine/rewrite/RewritePlan.h"
#include "platform/Files.h"

namespace engine {

// Opens a replacement's samples when its block's encoding starts; called on
// the encoding threads, several at once.
using SampleOpener = std::function<WaveStatus(const Replacement& replacement,
                                              std::unique_ptr<SampleSource>& source)>;

// The samples a piece of a block holds: with its codes and the encoder's own
// room, a few MiB for each job at work. The encoder's search stops at a
// piece's end, so this is part of what the codes are: another size would
// give other archives.
inline constexpr std::size_t kSamplesPerPiece = 1 << 18;

struct RewriteProgress {
  std::uint64_t SamplesDone = 0, SamplesTotal = 0;  // encoded, of all the replacements'
  std::uint64_t BytesWritten = 0, BytesTotal = 0;   // of the new archive
  // The entry whose block comes next in the file, the oldest being encoded
  // (its encoding starts first), if any: named from when the writing turns
  // to it, before its first piece is done.
  std::optional<std::uint32_t> Entry;
};
// Told on the calling thread: as the writing turns to each block, after each
// piece of the base that is copied, and now and then while blocks are
// encoded (a block's progress moves every few thousand samples).
using RewriteProgressReport = std::function<void(const RewriteProgress& progress)>;

struct RewriteFiles {
  platform::InputFile& Base;
  std::string BasePath;  // for faults
  platform::OutputFile& Out;
  std::string OutPath;
};

enum class WriteStatus { Ok, Stopped, Failed };

struct WriteResult {
  WriteStatus Status = WriteStatus::Ok;
  std::optional<Fault> Cause;  // of a failure
};

WriteResult WriteRewrite(const ArchiveIndex& index, const RewritePlan& plan,
                         const std::vector<Replacement>& replacements, const SampleOpener& open,
                         int effort, unsigned jobs, const RewriteFiles& files,
                         const StopToken& stop, const RewriteProgressReport& progress = {});

}  // namespace engine
