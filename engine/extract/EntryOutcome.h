// What became of one directory entry: found on whichever thread read and
// decoded it, and told, on the walk's own thread, in directory order.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>

#include "engine/base/Fault.h"
#include "platform/Files.h"

namespace engine {

// Not chosen, or no sound: no file, no message.
struct Untouched {};
// The WAV file is complete: under its temporary name while File is set, in
// place once it has been committed.
struct Written {
  std::unique_ptr<platform::OutputFile> File;
  std::uint64_t Size = 0;  // bytes written
};
// The entry is unusable; nothing is written and the walk goes on.
struct PassedOver {
  Fault Cause;
};
// The archive cannot be read on: the walk ends.
struct Failed {
  Fault Cause;
};
// No output can be written: the walk ends, and the program must end with
// exit code 1.
struct Fatal {
  Fault Cause;
};

using EntryOutcome = std::variant<Untouched, Written, PassedOver, Failed, Fatal>;

}  // namespace engine
