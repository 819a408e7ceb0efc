// The archive walk: every sound entry of the host's archive becomes a .wav
// file, in directory order. The walk reads the directory, asks and tells the
// host, and moves each file into place with its message, entry by entry, on
// the host's thread; the entries themselves are read, decoded and written
// inline or on a pool of threads (engine/EntryExecutor.h). The files, the
// messages, the progress and the outcome are the same for any number of
// jobs: of two entries with the same output name the later one's file wins,
// and after a failure every entry before the failing one is complete and no
// later one appears.
#pragma once

#include <cstdint>

#include "engine/extract/ConversionHost.h"

namespace engine {

enum class WalkOutcome {
  Completed,  // every entry was handled
  Stopped,    // StopRequested() ended the walk between two entries
  Failed,     // the archive could not be opened or read to its end; a message
              // was shown and the walk returned
  Fatal       // an output could not be written; a message was shown and the
              // host must end the process with exit code 1
};

struct WalkResult {
  WalkOutcome outcome = WalkOutcome::Completed;
  // Entries that could not be used (a message was shown for each) while the
  // walk went on.
  std::uint32_t entriesPassedOver = 0;
};

// One job: each entry runs to its end on the caller's thread before the next
// record is read, with PumpMessages() and StopRequested() once per entry.
WalkResult ConvertArchive(ConversionHost& host);

// With up to `jobs` worker threads (one job is ConvertArchive). A stop
// request lets the entries in progress finish and starts no other. At most
// 2 × jobs entries are in flight, and no further entry is started while
// those in flight may hold more than 256 MiB.
WalkResult ConvertArchiveParallel(ConversionHost& host, unsigned jobs);

}  // namespace engine
