// The command line of a helper tool that takes operands and one option,
// --help: the usage on stdout for --help (exit 0); an unknown option or the
// wrong number of operands is a usage error on stderr (exit 2). "--" ends the
// options, so an operand may begin with '-'.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct ToolUsage {
  const char* name;          // "make_demo_archive"
  const char* operands;      // "OUTPUT.PCS"
  const char* purpose;       // one line, for --help
  std::size_t count;         // how many operands it takes
  std::size_t optional = 0;  // how many more it may take after those
};

// The operands, or the exit status to end with.
inline std::optional<int> ParseToolArguments(int argc, char** argv, const ToolUsage& usage,
                                             std::vector<std::string>& operands) {
  auto usageError = [&](const std::string& problem) {
    std::fprintf(stderr, "%s: %s\nusage: %s %s (--help for more)\n", usage.name, problem.c_str(),
                 usage.name, usage.operands);
    return 2;
  };
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg == "--help") {
      std::printf("usage: %s %s\n%s\n", usage.name, usage.operands, usage.purpose);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option '" + arg + "'");
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() < usage.count) return usageError("missing operand");
  if (operands.size() > usage.count + usage.optional) return usageError("too many operands");
  return std::nullopt;
}

}  // namespace tools
