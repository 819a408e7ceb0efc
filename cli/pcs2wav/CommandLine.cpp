#include "cli/pcs2wav/CommandLine.h"

#include "cli/common/OptionTable.h"
#include "platform/Console.h"

namespace cli::pcs2wav {
namespace {

const char kUsage[] =
    "Usage: pcs2wav [OPTION]... ARCHIVE...\n"
    "Convert every sound entry of each voice archive (.PCS) into a 16-bit PCM\n"
    "WAV file named after the entry.\n"
    "\n"
    "  -o, --output-dir DIR  write the .wav files into DIR (default: the current\n"
    "                        folder); DIR is created when missing\n"
    "  -l, --list            list each archive's entries and write nothing\n"
    "      --json            list them as one JSON document (implies --list)\n"
    "  -c, --stdout          write the one chosen sound entry's WAV file to\n"
    "                        standard output, which may not be a terminal\n"
    "  -e, --entry PATTERN   take only the entries whose name (as --list shows\n"
    "                        it) matches the shell-style PATTERN (*, ?, [...];\n"
    "                        '/' matches a '/' or the '\\' between folders), or\n"
    "                        whose index is #N or in #N-M; may be given again\n"
    "  -j, --jobs N          convert N entries at a time, 1 to 256 (default: one\n"
    "                        per processor); the results are the same for any N\n"
    "  -q, --quiet           show no progress\n"
    "      --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Short options may be given together: -lq, -qj4; a long one by any start\n"
    "that no other shares: --lis, --jo 4.\n"
    "A PATTERN or index that takes no entry of any ARCHIVE is an error; -c\n"
    "with other than one sound entry chosen is a usage error.\n"
    "\n"
    "On a terminal, progress is shown on stderr, then a summary line.\n"
    "\n"
    "Ctrl-C, SIGTERM or SIGHUP finishes the entries in progress and stops;\n"
    "the same signal again from the same sender within a second counts once,\n"
    "any other second request ends pcs2wav at once.\n"
    "\n"
    "Exit status: 0 all converted, 1 a failure, 2 a usage error, 128 + the\n"
    "signal's number when stopped (130 for Ctrl-C), 141 when the reader of\n"
    "standard output went away. A failed write to standard output is a\n"
    "failure.\n";

enum Id { kOutputDir, kList, kJson, kStdout, kEntry, kJobs, kQuiet, kHelp, kVersion };

const std::vector<OptionSpec> kTable = {
    {kOutputDir, 'o', "output-dir", true, "a folder"},
    {kList, 'l', "list", false, {}},
    {kJson, 0, "json", false, {}},
    {kStdout, 'c', "stdout", false, {}},
    {kEntry, 'e', "entry", true, "a pattern"},
    {kJobs, 'j', "jobs", true, "a number"},
    {kQuiet, 'q', "quiet", false, {}},
    {kHelp, 'h', "help", false, {}},
    {kVersion, 0, "version", false, {}},
};

}  // namespace

std::string Usage() { return kUsage; }

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  const ParsedCommandLine parsed = ParseOptions(args, kTable);
  if (!parsed.Error.empty()) return {{}, parsed.Error};
  ParseResult result;
  Options& options = result.Parsed;
  std::string list, toStdout;  // the spellings given, for the error when both are
  for (const ParsedOption& option : parsed.Options) {
    switch (option.Id) {
      case kHelp:
        options.Do = Options::Action::Help;
        return result;
      case kVersion:
        options.Do = Options::Action::Version;
        return result;
      case kList:
        list = option.Spelling;
        break;
      case kJson:
        options.Json = true;
        if (list.empty()) list = option.Spelling;
        break;
      case kStdout:
        toStdout = option.Spelling;
        break;
      case kQuiet:
        options.Quiet = true;
        break;
      case kOutputDir:
        options.OutputDir = option.Value;
        if (options.OutputDir.empty()) return {{}, "the output folder may not be empty"};
        break;
      case kJobs: {
        const auto jobs = ParseNumber(option.Value, kJobsRange);
        if (!jobs) return {{}, InvalidNumber(option.Value, kJobsRange)};
        options.Jobs = *jobs;
        break;
      }
      case kEntry:
        if (std::string error = options.Entries.Add(option.Value); !error.empty()) {
          return {{}, error};
        }
        break;
    }
  }
  if (!list.empty() && !toStdout.empty()) {
    return {{}, "options '" + list + "' and '" + toStdout + "' exclude each other"};
  }
  if (!list.empty()) options.Do = Options::Action::List;
  if (!toStdout.empty()) options.Do = Options::Action::ToStdout;
  options.Archives = parsed.Operands;
  if (options.Archives.empty()) return {{}, "no archive given"};
  return result;
}

bool AllChoicesUsed(const engine::EntrySelection& entries) {
  const std::vector<std::string> unused = entries.Unused();
  for (const std::string& choice : unused) {
    platform::WriteText(platform::Stream::Err, "pcs2wav: no entry matches '" + choice + "'\n");
  }
  return unused.empty();
}

}  // namespace cli::pcs2wav
