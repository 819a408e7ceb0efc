// What became of one directory entry: found on whichever thread read and
// decoded it, and told to the host, on the host's thread, by FinishEntry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "engine/base/Messages.h"
#include "platform/Files.h"

namespace engine {

// Not chosen, or no sound: no file, no message.
struct Untouched {};
// The WAV file is complete under its temporary name, not yet in place.
struct Written {
  std::unique_ptr<platform::OutputFile> file;
  std::string name;        // the entry's stored name
  std::uint64_t size = 0;  // bytes written
};
// The entry is unusable; nothing is written and the walk goes on.
struct PassedOver {
  Fault fault;
};
// The archive cannot be read on: the walk ends.
struct Failed {
  Fault fault;
};
// No output can be written: the walk ends, and the host must end the process
// with exit code 1.
struct Fatal {
  Fault fault;
};

using EntryOutcome = std::variant<Untouched, Written, PassedOver, Failed, Fatal>;

}  // namespace engine
