#include "cli/CommandLine.h"

#include "cli/OptionValue.h"

namespace cli {

const char kUsage[] =
    "Usage: pcs2wav [OPTION]... ARCHIVE...\n"
    "Convert every sound entry of each voice archive (.PCS) into a 16-bit PCM\n"
    "WAV file named after the entry.\n"
    "\n"
    "  -o, --output-dir DIR  write the .wav files into DIR (default: the current\n"
    "                        folder); DIR is created when missing\n"
    "  -l, --list            list each archive's entries and write nothing\n"
    "  -e, --entry PATTERN   take only the entries whose name (as --list shows\n"
    "                        it) matches the shell-style PATTERN (*, ?, [...];\n"
    "                        '/' matches the '\\' between folders), or whose\n"
    "                        index is #N or in #N-M; may be given again\n"
    "  -j, --jobs N          convert N entries at a time (default: one per\n"
    "                        processor); the results are the same for any N\n"
    "  -q, --quiet           show no progress\n"
    "      --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "A PATTERN or index that takes no entry of any ARCHIVE is an error.\n"
    "\n"
    "On a terminal, progress is shown on stderr, then a summary line.\n"
    "\n"
    "Ctrl-C, SIGTERM or SIGHUP finishes the entries in progress and stops.\n"
    "\n"
    "Exit status: 0 all converted, 1 a failure, 2 a usage error, 128 + the\n"
    "signal's number when stopped (130 for Ctrl-C).\n";

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  Options options;
  bool onlyOperands = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string value;
    if (onlyOperands || arg == "-" || arg.empty() || arg[0] != '-') {
      options.archives.push_back(arg);
    } else if (arg == "--") {
      onlyOperands = true;
    } else if (arg == "--help" || arg == "-h") {
      options.action = Options::Action::Help;
      return {options, {}};
    } else if (arg == "--version") {
      options.action = Options::Action::Version;
      return {options, {}};
    } else if (arg == "-l" || arg == "--list") {
      options.action = Options::Action::List;
    } else if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
    } else if (auto folder = OptionValue(args, i, "-o", "--output-dir", value)) {
      if (!*folder) return {std::nullopt, "option '" + arg + "' needs a folder"};
      options.outputDir = value;
    } else if (auto jobsGiven = OptionValue(args, i, "-j", "--jobs", value)) {
      if (!*jobsGiven) return {std::nullopt, "option '" + arg + "' needs a number"};
      const auto jobs = ParseJobs(value);
      if (!jobs) return {std::nullopt, "invalid number of jobs '" + value + "'"};
      options.jobs = *jobs;
    } else if (auto pattern = OptionValue(args, i, "-e", "--entry", value)) {
      if (!*pattern) return {std::nullopt, "option '" + arg + "' needs a pattern"};
      if (std::string error = options.entries.Add(value); !error.empty()) {
        return {std::nullopt, error};
      }
    } else {
      return {std::nullopt, "unknown option '" + arg + "'"};
    }
  }
  if (options.archives.empty()) return {std::nullopt, "no archive given"};
  if (options.outputDir.empty()) return {std::nullopt, "the output folder may not be empty"};
  return {options, {}};
}

}  // namespace cli
