// How the command lines show a fault on stderr: a notice as the window would
// show it, or the tool's own explanation after its name, and the system's
// reason, if any, on a line of its own.
#pragma once

#include <string>
#include <string_view>

#include "engine/base/Fault.h"

namespace cli {

// The lines for a fault, each ending in a line feed. `prefix` goes before a
// message that does not name its file itself (the archive's path, when
// several archives are converted).
std::string FaultLines(const engine::Fault& fault, std::string_view tool,
                       const std::string& prefix = {});

// The lines for a command line that is not understood, as getopt's tools
// write them: "TOOL: PROBLEM", then where to find the help.
std::string UsageLines(std::string_view tool, const std::string& problem);

}  // namespace cli
