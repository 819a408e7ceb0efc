// The command lines' one option parser, over a table of each tool's options:
// the conventions of getopt_long. Short options may be bundled ("-lq",
// "-qj4"); a value follows its option as the rest of the bundle ("-j4"), as
// the next argument ("-j 4", "--jobs 4") or after '=' ("--jobs=4"); "--"
// ends the options; "-" is an operand.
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
  std::string Spelling;  // as given: "-j", "--jobs"
  std::string Value;
};

struct ParsedCommandLine {
  std::vector<ParsedOption> Options;  // in the order given
  std::vector<std::string> Operands;
  std::string Error;  // set when the command line is not understood
};

ParsedCommandLine ParseOptions(const std::vector<std::string>& args,
                               const std::vector<OptionSpec>& table);

// The number of jobs in `text`: 1 to kMaxJobs, nothing for any other text.
inline constexpr unsigned kMaxJobs = 256;
std::optional<unsigned> ParseJobs(const std::string& text);
// The error for a number of jobs that ParseJobs refuses.
std::string InvalidJobs(const std::string& text);

}  // namespace cli
