// The last step of both tools: stdout written out and closed, and a failed
// write to either stream made part of the exit status, as coreutils do.
#pragma once

#include <string_view>

namespace cli {

// `status`, or what a failed write makes of it: "TOOL: write error: REASON"
// on stderr and 1 for stdout, 1 without a word for stderr, and 141 (128 +
// SIGPIPE, as a shell shows a process that SIGPIPE ended) without a word
// when the reader of a pipe went away. A status that is already a failure
// stays as it is.
int CheckedExit(int status, std::string_view tool);

}  // namespace cli
