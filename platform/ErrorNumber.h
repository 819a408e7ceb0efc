// The error number (errno's) behind a reason that the file layer gave
// (a Status's reason), for callers that hand faults on to a runtime that sorts
// errors by number: Python's OSError, for one.
#pragma once

#include <string>

namespace platform {

// errno's number for `reason`, as this system words it; 0 for a reason of
// the file layer's own that has none ("not a regular file") and for one it
// does not know.
int ErrorNumberOf(const std::string& reason);

}  // namespace platform
