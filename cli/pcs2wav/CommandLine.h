// pcs2wav's options.
#pragma once

#include <string>
#include <vector>

#include "engine/archive/EntrySelection.h"

namespace cli::pcs2wav {

struct Options {
  // ToStdout: the one chosen sound entry's WAV file on stdout (-c).
  enum class Action { Convert, List, ToStdout, Help, Version };
  Action Do = Action::Convert;
  std::string OutputDir = ".";
  bool Json = false;  // --json: the listing as one JSON document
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

// A message on stderr for each -e choice that took no entry; false when
// there was one.
bool AllChoicesUsed(const engine::EntrySelection& entries);

std::string Usage();

}  // namespace cli::pcs2wav
