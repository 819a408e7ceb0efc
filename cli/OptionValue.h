// The pieces of option parsing that pcs2wav and wav2pcs share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The value of args[i] as the option `shortName` ("-x", may be empty) or
// `longName` ("--name"), given as "-x VALUE", "--name VALUE", "--name=VALUE"
// or "-xVALUE": nothing when args[i] is another argument, false when the
// value is missing, true with `value` set. A separate value moves `i` on.
std::optional<bool> OptionValue(const std::vector<std::string>& args, std::size_t& i,
                                std::string_view shortName, std::string_view longName,
                                std::string& value);

// A number of jobs, 1 to 256; nothing for any other text.
std::optional<unsigned> ParseJobs(const std::string& text);

}  // namespace cli
