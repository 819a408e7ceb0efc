// The running process: its own executable file and the processors it may
// run on.
#pragma once

#include <string>

namespace platform {

// Full path of the running program's own executable file, UTF-8.
std::string RunningExecutablePath();

// The processors this process may run on (at least 1).
unsigned AvailableProcessors();

}  // namespace platform
