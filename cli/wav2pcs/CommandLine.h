// wav2pcs's options.
#pragma once

#include <string>
#include <vector>

#include "engine/rewrite/ReplacementMatch.h"

namespace cli::wav2pcs {

struct Options {
  enum class Action { Replace, Help, Version };
  Action Do = Action::Replace;
  std::string Output;  // the new archive; empty only with DryRun
  bool DryRun = false;
  bool Resize = false;
  bool Quiet = false;
  int Effort = 0;     // set from the encoder's default
  unsigned Jobs = 0;  // 0: one per available processor
  std::string Base;
  std::vector<engine::ReplacementSource> Replacements;  // files, folders and INDEX=FILE
};

struct ParseResult {
  Options Parsed;
  std::string Error;  // set when the command line is not understood
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

std::string Usage();

}  // namespace cli::wav2pcs
