// The archive walk on several threads, for the command line: entries are
// read, decoded and written concurrently, and each is moved into place, with
// its message, in directory order. The files, the messages, the progress and
// the outcome are those of ConvertArchive: of two entries with the same
// output name the later one's file wins, and after a failure every entry
// before the failing one is complete and no later one appears.
#pragma once

#include "engine/VoiceArchive.h"

namespace engine {

// With `jobs` worker threads; a stop request lets the entries in progress
// finish and starts no other. At most 2 × jobs entries are in flight.
WalkResult ConvertArchiveParallel(ConversionHost& host, unsigned jobs);

}  // namespace engine
