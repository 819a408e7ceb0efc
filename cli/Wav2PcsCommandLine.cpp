#include "cli/Wav2PcsCommandLine.h"

#include "cli/OptionValue.h"
#include "engine/codec/AdpcmEncoder.h"

namespace cli {

std::string Wav2PcsUsage() {
  return "Usage: wav2pcs -o NEW.PCS [OPTION]... BASE.PCS [REPLACEMENT]...\n"
         "Write a copy of the voice archive BASE.PCS in which the sound entries that\n"
         "the replacements name carry new ADPCM codes; BASE.PCS is never changed.\n"
         "\n"
         "A replacement is a 16-bit PCM WAV file named as pcs2wav names the entry's\n"
         "output, a folder searched for such files (*.wav, in any case, sub-folders\n"
         "included), or INDEX=FILE for the entry at that directory index.\n"
         "\n"
         "  -o, --output FILE  write the new archive to FILE (not BASE.PCS itself)\n"
         "  -n, --dry-run      show what would be replaced and write nothing\n"
         "      --resize       let a replaced entry's length change: a recording of\n"
         "                     another length becomes a new block at the end\n"
         "      --effort N     how hard the encoder searches, from " +
         std::to_string(engine::kMinEncoderEffort) + " (fastest) to " +
         std::to_string(engine::kMaxEncoderEffort) +
         " (default: " + std::to_string(engine::kDefaultEncoderEffort) +
         ")\n"
         "  -j, --jobs N       encode N entries at a time (default: one per\n"
         "                     processor); the result is the same for any N\n"
         "  -q, --quiet        show no progress\n"
         "      --help         show this help and exit\n"
         "      --version      show the version and exit\n"
         "\n"
         "Without --resize a shorter recording is padded with silence and a longer\n"
         "one is refused.\n"
         "\n"
         "Ctrl-C, SIGTERM or SIGHUP stops and writes nothing.\n"
         "\n"
         "Exit status: 0 written, 1 a failure, 2 a usage error, 128 + the\n"
         "signal's number when stopped (130 for Ctrl-C).\n";
}

Wav2PcsParseResult ParseWav2PcsCommandLine(const std::vector<std::string>& args) {
  Wav2PcsOptions options;
  options.effort = engine::kDefaultEncoderEffort;
  std::vector<std::string> operands;
  bool onlyOperands = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string text;
    if (onlyOperands || arg == "-" || arg.empty() || arg[0] != '-') {
      operands.push_back(arg);
    } else if (arg == "--") {
      onlyOperands = true;
    } else if (arg == "--help" || arg == "-h") {
      options.action = Wav2PcsOptions::Action::Help;
      return {options, {}};
    } else if (arg == "--version") {
      options.action = Wav2PcsOptions::Action::Version;
      return {options, {}};
    } else if (arg == "-n" || arg == "--dry-run") {
      options.dryRun = true;
    } else if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--resize") {
      options.resize = true;
    } else if (auto given = OptionValue(args, i, "-o", "--output", text)) {
      if (!*given) return {std::nullopt, "option '" + arg + "' needs a file"};
      if (text.empty()) return {std::nullopt, "the output file may not be empty"};
      options.output = text;
    } else if (auto effort = OptionValue(args, i, "", "--effort", text)) {
      if (!*effort) return {std::nullopt, "option '" + arg + "' needs a number"};
      const bool digits = !text.empty() && text.size() <= 2 &&
                          text.find_first_not_of("0123456789") == std::string::npos;
      const int n = digits ? std::stoi(text) : -1;
      if (n < engine::kMinEncoderEffort || n > engine::kMaxEncoderEffort) {
        return {std::nullopt, "invalid effort '" + text + "' (" +
                                  std::to_string(engine::kMinEncoderEffort) + " to " +
                                  std::to_string(engine::kMaxEncoderEffort) + ")"};
      }
      options.effort = n;
    } else if (auto jobsGiven = OptionValue(args, i, "-j", "--jobs", text)) {
      if (!*jobsGiven) return {std::nullopt, "option '" + arg + "' needs a number"};
      const auto jobs = ParseJobs(text);
      if (!jobs) return {std::nullopt, "invalid number of jobs '" + text + "'"};
      options.jobs = *jobs;
    } else {
      return {std::nullopt, "unknown option '" + arg + "'"};
    }
  }
  if (operands.empty()) return {std::nullopt, "no base archive given"};
  if (options.output.empty() && !options.dryRun) {
    return {std::nullopt, "no output archive given (-o NEW.PCS)"};
  }
  options.base = operands.front();
  options.replacements.assign(operands.begin() + 1, operands.end());
  return {options, {}};
}

}  // namespace cli
