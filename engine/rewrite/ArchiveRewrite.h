// wav2pcs's work: a copy of a voice archive in which the sound entries that
// replacement WAV files name carry new codes. Every byte outside the replaced
// entries' code bytes is the base's own: the header, the directory, the gaps
// between blocks, other entries, the bytes after the last block, and each
// replaced entry's 60-byte header, whose bytes 4 to 45 this program does not
// understand. The base is never changed; the new archive is written under a
// temporary name, synced to the disk, read back and proved, and only then
// put in place, its folder synced after the rename.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/archive/ArchiveIndex.h"
#include "engine/base/Fault.h"
#include "engine/base/StopToken.h"
#include "engine/codec/AdpcmEncoder.h"
#include "engine/rewrite/ReplacementMatch.h"
#include "engine/rewrite/RewritePlan.h"
#include "engine/rewrite/RewriteWriter.h"

namespace engine {

struct RewriteRequest {
  std::string Base;    // the archive copied, UTF-8
  std::string Output;  // the new archive; never Base or a replacement
  std::vector<ReplacementSource> Sources;
  bool AllowResize = false;
  bool DryRun = false;  // check and plan, write nothing
  int Effort = kDefaultEncoderEffort;
  unsigned Jobs = 1;
};

// What the rewrite tells, on the caller's thread.
class RewriteObserver {
 public:
  virtual ~RewriteObserver() = default;
  // Each fault as it is found. Every replacement is checked before any is
  // encoded, so that all that is wrong with them is told at once.
  virtual void Faulted(const Fault& fault) { (void)fault; }
  // Every replacement checked and placed: what will be written (for a dry
  // run, all there is to tell).
  virtual void Planned(const ArchiveIndex& index, const RewritePlan& plan,
                       const std::vector<Replacement>& replacements) {
    (void)index;
    (void)plan;
    (void)replacements;
  }
  virtual void Progress(const RewriteProgress& progress) { (void)progress; }
};

enum class RewriteOutcome {
  Written,  // the new archive is in place
  Planned,  // a dry run, checked and planned
  Refused,  // a replacement or the output cannot be used: nothing was written
  Failed,   // an archive could not be read or written: nothing was written
  Stopped   // the stop token ended it: nothing was written
};

RewriteOutcome RewriteArchive(const RewriteRequest& request, const StopToken& stop,
                              RewriteObserver& observer);

}  // namespace engine
