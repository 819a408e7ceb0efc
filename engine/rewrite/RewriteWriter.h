// Writing the new archive: the base's bytes in file order, with the planned
// records' fields changed, each replaced block's codes chosen on the engine's
// executor a few blocks at a time, then the appended blocks. Only a few
// blocks at a time hold their samples and codes: each block's samples are
// read when its encoding starts and freed when it ends, its codes when they
// are written. The codes are the same for any number of jobs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/archive/ArchiveIndex.h"
#include "engine/base/Fault.h"
#include "engine/base/StopToken.h"
#include "engine/codec/WaveReader.h"
#include "engine/rewrite/RewritePlan.h"
#include "platform/Files.h"

namespace engine {

// Reads a replacement's samples into `samples`, which is empty with room for
// the block's; called on the encoding threads, several at once.
using SampleLoader =
    std::function<WaveStatus(const Replacement& replacement, std::vector<std::int16_t>& samples)>;

struct RewriteProgress {
  std::uint64_t SamplesDone = 0, SamplesTotal = 0;  // encoded, of all the replacements'
  std::uint64_t BytesWritten = 0, BytesTotal = 0;   // of the new archive
  // The entry whose block is being encoded (the oldest of those that have
  // started), if any.
  std::optional<std::uint32_t> Entry;
};
// Told on the calling thread: as each block starts, after each piece of the
// base that is copied, and now and then while blocks are encoded.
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
                         const std::vector<Replacement>& replacements, const SampleLoader& load,
                         int effort, unsigned jobs, const RewriteFiles& files,
                         const StopToken& stop, const RewriteProgressReport& progress = {});

}  // namespace engine
