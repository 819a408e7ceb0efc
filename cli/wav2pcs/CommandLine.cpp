/*
 * Turns wav2pcs's arguments into Options and holds the help text. ParseOptions sorts the arguments
 * into options and operands by kTable; ParseCommandLine then applies the options, checks their
 * values and splits the operands into the base archive and its replacements. A refusal returns
 * default Options beside a non-empty Error, so a caller has to test Error first. No file is looked
 * at here, and an INDEX=FILE operand is passed on whole for TakeIndexOperand.
 */
#include "cli/wav2pcs/CommandLine.h"

#include "cli/common/OptionTable.h"
#include "engine/codec/AdpcmEncoder.h"

namespace cli::wav2pcs {

// The effort limits and default come from the encoder's constants, which the parser uses too, so
// the help follows any change to them. The 1 to 256 of --jobs is plain text and has to be kept in
// step with kJobsRange by hand.
std::string Usage() {
  return "Usage: wav2pcs -o NEW.PCS [OPTION]... BASE.PCS [REPLACEMENT]...\n"
         "Write a copy of the voice archive BASE.PCS in which the sound entries that\n"
         "the replacements name carry new ADPCM codes; BASE.PCS is never changed.\n"
         "\n"
         "A replacement is a 16-bit PCM WAV file named as pcs2wav names the entry's\n"
         "output, a folder searched for such files (*.wav, in any case, sub-folders\n"
         "included), or INDEX=FILE for the entry at that directory index.\n"
         "\n"
         "  -o, --output FILE  write the new archive to FILE (not BASE.PCS itself,\n"
         "                     nor any replacement)\n"
         "  -n, --dry-run      show what would be replaced and write nothing\n"
         "      --resize       let a replaced entry's length change: a recording of\n"
         "                     another length becomes a new block at the end\n"
         "      --effort N     how hard the encoder searches, from " +
         std::to_string(engine::kMinEncoderEffort) + " (fastest) to " +
         std::to_string(engine::kMaxEncoderEffort) +
         "\n"
         "                     (default: " +
         std::to_string(engine::kDefaultEncoderEffort) +
         ")\n"
         "  -j, --jobs N       encode N entries at a time, 1 to 256 (default: one\n"
         "                     per processor); the result is the same for any N\n"
         "  -q, --quiet        show no progress\n"
         "      --help         show this help and exit\n"
         "      --version      show the version and exit\n"
         "\n"
         "Short options may be given together: -nq, -qj4; a long one by any start\n"
         "that no other shares: --dry, --eff 9.\n"
         "Without --resize a shorter recording is padded with silence and a longer\n"
         "one is refused. The new archive is synced to the disk, read back and\n"
         "checked before it is put in place.\n"
         "\n"
         "Ctrl-C, SIGTERM or SIGHUP stops and writes nothing; the same signal again\n"
         "from the same sender within a second counts once, any other second\n"
         "request ends wav2pcs at once.\n"
         "\n"
         "Exit status: 0 written, 1 a failure, 2 a usage error, 128 + the\n"
         "signal's number when stopped (130 for Ctrl-C), 141 when the reader of\n"
         "standard output went away. A failed write to standard output is a\n"
         "failure.\n";
}

namespace {

// Ties each row of kTable to its case in ParseCommandLine; a new option needs an id, a row and a
// case.
enum Id { kOutput, kDryRun, kResize, kEffort, kJobs, kQuiet, kHelp, kVersion };

// Each row gives the id, the short letter or 0 for none, the long name, whether a value follows,
// and words for that value.
const std::vector<OptionSpec> kTable = {
    {kOutput, 'o', "output", true, "a file"}, {kDryRun, 'n', "dry-run", false, {}},
    {kResize, 0, "resize", false, {}},        {kEffort, 0, "effort", true, "a number"},
    {kJobs, 'j', "jobs", true, "a number"},   {kQuiet, 'q', "quiet", false, {}},
    {kHelp, 'h', "help", false, {}},          {kVersion, 0, "version", false, {}},
};

// Used both to check the value and to word its refusal, so the message states the limits that were
// applied.
constexpr NumberRange kEffortRange{"effort", engine::kMinEncoderEffort, engine::kMaxEncoderEffort};

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  const ParsedCommandLine parsed = ParseOptions(args, kTable);
  if (!parsed.Error.empty()) return {{}, parsed.Error};
  ParseResult result;
  Options& options = result.Parsed;
  // Set before the options are applied, so that --effort overrides it; the 0 that Options starts
  // with is only a placeholder.
  options.Effort = engine::kDefaultEncoderEffort;
  // Applied in the order ParseOptions gives them: when an option is repeated, the last value in
  // that order stays.
  for (const ParsedOption& option : parsed.Options) {
    const std::string& text = option.Value;
    switch (option.Id) {
      // Returns at once, as --version does, so the checks for a base and an output below do not
      // apply and `wav2pcs --help` is enough. A bad value met earlier in the loop is still
      // refused.
      case kHelp:
        options.Do = Options::Action::Help;
        return result;
      case kVersion:
        options.Do = Options::Action::Version;
        return result;
      case kDryRun:
        options.DryRun = true;
        break;
      case kQuiet:
        options.Quiet = true;
        break;
      case kResize:
        options.Resize = true;
        break;
      case kOutput:
        // Refused here because an empty Output stands for a missing -o further down; this way the
        // message fits, and a dry run refuses it too.
        if (text.empty()) return {{}, "the output file may not be empty"};
        options.Output = text;
        break;
      // The braces confine `effort` to this case; without them the later case labels would jump
      // past its initialisation, which does not compile.
      case kEffort: {
        const auto effort = ParseNumber(text, kEffortRange);
        if (!effort) return {{}, InvalidNumber(text, kEffortRange)};
        options.Effort = static_cast<int>(*effort);
        break;
      }
      case kJobs: {
        const auto jobs = ParseNumber(text, kJobsRange);
        if (!jobs) return {{}, InvalidNumber(text, kJobsRange)};
        // When -j is not given, Jobs keeps its 0, which Replace turns into the number of available
        // processors.
        options.Jobs = *jobs;
        break;
      }
    }
  }
  if (parsed.Operands.empty()) return {{}, "no base archive given"};
  // A dry run writes nothing and so needs no output. This comes after the check for a base, so
  // with both missing it is the base that is named.
  if (options.Output.empty() && !options.DryRun) {
    return {{}, "no output archive given (-o NEW.PCS)"};
  }
  options.Base = parsed.Operands.front();
  // Starts at 1, as operand 0 is the base. `BASE.PCS 3=a.wav voices` gives two sources with the
  // paths `3=a.wav` and `voices`, neither with an index yet. A base alone leaves the list empty
  // and is accepted here.
  for (std::size_t i = 1; i < parsed.Operands.size(); ++i) {
    options.Replacements.push_back({parsed.Operands[i], std::nullopt});
  }
  return result;
}

}  // namespace cli::wav2pcs
