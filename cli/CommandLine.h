// pcs2wav's options.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/archive/EntrySelection.h"

namespace cli {

struct Options {
  enum class Action { Convert, List, Help, Version };
  Action action = Action::Convert;
  std::string outputDir = ".";
  bool quiet = false;
  unsigned jobs = 0;               // 0: one per available processor
  engine::EntrySelection entries;  // -e: the entries to take; none given, all
  std::vector<std::string> archives;
};

struct ParseResult {
  std::optional<Options> options;
  std::string error;  // set when options is empty
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

extern const char kUsage[];

}  // namespace cli
