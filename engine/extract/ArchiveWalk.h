// The archive walk: every chosen sound entry of an archive becomes a .wav
// file, in directory order. The walk runs on its caller's thread and tells
// its observer, there, what happens; the entries themselves are read,
// decoded and written on the pipeline's pool of threads, or on the caller's
// thread for one job (OrderedPipeline). The files, the events and the
// outcome are the same for any number of jobs: of two entries with the same
// output name the later one's file wins, and after a failure every entry
// before the failing one is complete and no later one appears.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/archive/Archive.h"
#include "engine/archive/ArchiveIndex.h"
#include "engine/base/Fault.h"
#include "engine/base/StopToken.h"
#include "platform/Files.h"

namespace engine {

enum class WalkOutcome {
  Completed,  // every chosen entry was handled
  Stopped,    // the stop token ended the walk before a chosen entry began:
              // the files written are those of the entries before it
  Failed,     // the archive could not be opened or read to its end
  Fatal       // an output could not be written: the program must end, with
              // exit code 1
};

struct WalkResult {
  WalkOutcome Outcome = WalkOutcome::Completed;
  // Entries that could not be used (a fault was told for each) while the
  // walk went on.
  std::uint32_t EntriesPassedOver = 0;
};

// What the walk tells, always on the caller's thread and in this order: Begun
// once; then for each chosen entry BeforeEntry, and, unless the walk stops
// there, EntryStarted when its work starts, FileWritten or Faulted, and
// EntryFinished once it is done with; the walk's own fault last, if any.
class ConversionObserver {
 public:
  virtual ~ConversionObserver() = default;
  // The index has been read; `chosen` of its entries are to be converted.
  virtual void Begun(const ArchiveIndex& index, std::uint32_t chosen) {
    (void)index;
    (void)chosen;
  }
  // Before each chosen entry, just before the stop token is asked: the window
  // handles its pending messages here.
  virtual void BeforeEntry(const IndexedEntry& entry) { (void)entry; }
  // A sound entry's work has started (it will be finished).
  virtual void EntryStarted(const IndexedEntry& entry) { (void)entry; }
  // The entry's file is complete and in place.
  virtual void FileWritten(const IndexedEntry& entry, std::uint64_t bytes) {
    (void)entry;
    (void)bytes;
  }
  // A fault, as it is found: about an entry passed over, or the one that
  // ends the walk.
  virtual void Faulted(const Fault& fault) { (void)fault; }
  // A chosen entry has been handled, whatever became of it, and the walk
  // goes on.
  virtual void EntryFinished(const IndexedEntry& entry) { (void)entry; }
};

struct ConversionOptions {
  // Entries converted at a time; one is the window's walk, in which each
  // entry runs to its end before the next is looked at.
  unsigned Jobs = 1;
  // Which entries to take; every one when empty. Asked once for each entry,
  // in directory order, before the first is converted.
  std::function<bool(const IndexedEntry& entry)> Choose;
};

// How many entries a walk of two jobs or more hands over before it takes
// the first back, at the least: two for each thread where that is more.
inline constexpr std::size_t kEntriesAhead = 32;

// The walk over an open archive and its index into an open folder. Each
// entry is read, decoded and written a piece at a time, so that memory is
// bounded by the job count, whatever the entries' sizes. A stop lets the
// entries that are running finish; those merely handed over to the pipeline
// never start, and then the walk is Stopped. A stop that finds every chosen
// entry already begun leaves the walk to complete.
WalkResult WalkArchive(const Archive& archive, const ArchiveIndex& index,
                       platform::OutputFolder& folder, const ConversionOptions& options,
                       const StopToken& stop, ConversionObserver& observer);

struct ConversionRequest {
  std::string ArchivePath;  // UTF-8, opened as it stands
  std::string OutputDir;    // UTF-8 folder that receives the .wav files
  // Create OutputDir, and the folders above it, once the archive has opened
  // as a voice archive; a failure is OutputFolderUnusable, and Fatal.
  bool CreateOutputDir = false;
  ConversionOptions Options;
};

// Opens the archive (a fault: told, Failed), reads its index, opens the
// output folder once, and walks.
WalkResult ConvertArchive(const ConversionRequest& request, const StopToken& stop,
                          ConversionObserver& observer);

}  // namespace engine
