// wav2pcs's options.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct Wav2PcsOptions {
  enum class Action { Replace, Help, Version };
  Action action = Action::Replace;
  std::string output;  // the new archive; empty only with dryRun
  bool dryRun = false;
  bool resize = false;
  bool quiet = false;
  int effort = 0;     // set from the encoder's default
  unsigned jobs = 0;  // 0: one per available processor
  std::string base;
  std::vector<std::string> replacements;  // files, folders and INDEX=FILE
};

struct Wav2PcsParseResult {
  std::optional<Wav2PcsOptions> options;
  std::string error;  // set when options is empty
};

Wav2PcsParseResult ParseWav2PcsCommandLine(const std::vector<std::string>& args);

std::string Wav2PcsUsage();

}  // namespace cli
