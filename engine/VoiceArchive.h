// The archive walk: every sound entry of the host's archive becomes a .wav
// file, in directory order, one entry at a time.
#pragma once

#include <cstdint>

#include "engine/ConversionHost.h"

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

WalkResult ConvertArchive(ConversionHost& host);

}  // namespace engine
