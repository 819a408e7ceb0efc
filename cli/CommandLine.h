// pcs2wav's options.
#pragma once

#include <string>
#include <vector>

#include "engine/archive/EntrySelection.h"

namespace cli {

struct Options {
  enum class Action { Convert, List, Help, Version };
  Action Do = Action::Convert;
  std::string OutputDir = ".";
  bool Quiet = false;
  unsigned Jobs = 0;               // 0: one per available processor
  engine::EntrySelection Entries;  // -e: the entries to take; none given, all
  std::vector<std::string> Archives;
};

struct ParseResult {
  Options Parsed;
  std::string Error;  // set when the command line is not understood
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

extern const char kUsage[];

}  // namespace cli
