// The command lines' one option parser, over a table of each tool's options:
// the conventions of getopt_long. Short options may be bundled ("-lq",
// "-qj4"); a value follows its option as the rest of the bundle ("-j4"), as
// the next argument ("-j 4", "--jobs 4") or after '=' ("--jobs=4"); a long
// option may be given by the start of its name when no other's begins so
// ("--lis" for "--list"); "--" ends the options; "-" is an operand.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct OptionSpec {
  int Id = 0;
  char Short = 0;         // none when 0
  std::string_view Long;  // without the leading "--"; none when empty
  bool TakesValue = false;
  std::string_view ValueName;  // for the error when the value is missing: "a number"
};

struct ParsedOption {
  int Id = 0;
  std::string Spelling;  // "-j", or the long name in full: "--jobs" for "--jo"
  std::string Value;
};

struct ParsedCommandLine {
  std::vector<ParsedOption> Options;  // in the order given
  std::vector<std::string> Operands;
  std::string Error;  // set when the command line is not understood
};

ParsedCommandLine ParseOptions(const std::vector<std::string>& args,
                               const std::vector<OptionSpec>& table);

// An option's number: what it is called in an error, and its bounds.
struct NumberRange {
  std::string_view Name;  // "number of jobs"
  unsigned Min = 0, Max = 0;
};

inline constexpr unsigned kMaxJobs = 256;
inline constexpr NumberRange kJobsRange{"number of jobs", 1, kMaxJobs};

// The number in `text`, in decimal digits alone, from range.Min to
// range.Max; nothing for any other text.
std::optional<unsigned> ParseNumber(const std::string& text, const NumberRange& range);
// The error for a number that ParseNumber refuses:
// "invalid number of jobs '0' (1 to 256)".
std::string InvalidNumber(const std::string& text, const NumberRange& range);

}  // namespace cli
