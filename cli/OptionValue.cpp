#include "cli/OptionValue.h"

namespace cli {

std::optional<bool> OptionValue(const std::vector<std::string>& args, std::size_t& i,
                                std::string_view shortName, std::string_view longName,
                                std::string& value) {
  const std::string& arg = args[i];
  if (arg == longName || (!shortName.empty() && arg == shortName)) {
    if (i + 1 == args.size()) return false;
    value = args[++i];
    return true;
  }
  if (arg.size() > longName.size() && arg.starts_with(longName) && arg[longName.size()] == '=') {
    value = arg.substr(longName.size() + 1);
    return true;
  }
  if (!shortName.empty() && arg.size() > shortName.size() && arg.starts_with(shortName)) {
    value = arg.substr(shortName.size());
    return true;
  }
  return std::nullopt;
}

std::optional<unsigned> ParseJobs(const std::string& text) {
  // At most four digits, so that the number is read without overflow.
  if (text.empty() || text.size() > 4 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const auto jobs = static_cast<unsigned>(std::stoul(text));
  if (jobs < 1 || jobs > 256) return std::nullopt;
  return jobs;
}

}  // namespace cli
