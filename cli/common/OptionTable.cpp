#include "cli/common/OptionTable.h"

#include <algorithm>

namespace cli {
namespace {

const OptionSpec* FindShort(const std::vector<OptionSpec>& table, char name) {
  const auto found = std::find_if(table.begin(), table.end(),
                                  [&](const OptionSpec& spec) { return spec.Short == name; });
  return found == table.end() ? nullptr : &*found;
}

// The long option `name` stands for: its whole name, or, as getopt_long
// takes them, the start of exactly one option's name. Nothing, with the
// error, for a name that is neither.
const OptionSpec* FindLong(const std::vector<OptionSpec>& table, std::string_view name,
                           std::string& error) {
  std::vector<const OptionSpec*> starting;
  for (const OptionSpec& spec : table) {
    if (spec.Long.empty()) continue;
    if (spec.Long == name) return &spec;
    if (!name.empty() && spec.Long.starts_with(name)) starting.push_back(&spec);
  }
  if (starting.size() == 1) return starting.front();
  const std::string spelling = "--" + std::string(name);
  if (starting.empty()) {
    error = "unknown option '" + spelling + "'";
  } else {
    error = "option '" + spelling + "' is ambiguous; possibilities:";
    for (const OptionSpec* spec : starting) error += " '--" + std::string(spec->Long) + "'";
  }
  return nullptr;
}

std::string Needs(const OptionSpec& spec, const std::string& spelling) {
  return "option '" + spelling + "' needs " + std::string(spec.ValueName);
}

}  // namespace

ParsedCommandLine ParseOptions(const std::vector<std::string>& args,
                               const std::vector<OptionSpec>& table) {
  ParsedCommandLine parsed;
  auto fail = [&](std::string error) {
    parsed.Error = std::move(error);
    return parsed;
  };
  bool onlyOperands = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlyOperands || arg == "-" || arg.size() < 2 || arg[0] != '-') {
      parsed.Operands.push_back(arg);
    } else if (arg == "--") {
      onlyOperands = true;
    } else if (arg[1] == '-') {
      const std::size_t equals = arg.find('=');
      const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
      std::string error;
      const OptionSpec* spec = FindLong(table, name, error);
      if (!spec) return fail(error);
      // Named in full, as getopt_long names an abbreviated option.
      const std::string spelling = "--" + std::string(spec->Long);
      ParsedOption option{spec->Id, spelling, {}};
      if (!spec->TakesValue) {
        if (equals != std::string::npos) return fail("option '" + spelling + "' takes no value");
      } else if (equals != std::string::npos) {
        option.Value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        option.Value = args[++i];
      } else {
        return fail(Needs(*spec, spelling));
      }
      parsed.Options.push_back(std::move(option));
    } else {
      // A bundle of short options; one that takes a value takes the rest.
      for (std::size_t at = 1; at < arg.size(); ++at) {
        const OptionSpec* spec = FindShort(table, arg[at]);
        const std::string spelling = std::string("-") + arg[at];
        if (!spec) {
          return fail("unknown option '" + spelling + "'" +
                      (at > 1 ? " in '" + arg + "'" : std::string()));
        }
        ParsedOption option{spec->Id, spelling, {}};
        if (spec->TakesValue) {
          if (at + 1 < arg.size()) {
            option.Value = arg.substr(at + 1);
          } else if (i + 1 < args.size()) {
            option.Value = args[++i];
          } else {
            return fail(Needs(*spec, spelling));
          }
          parsed.Options.push_back(std::move(option));
          break;
        }
        parsed.Options.push_back(std::move(option));
      }
    }
  }
  return parsed;
}

std::optional<unsigned> ParseNumber(const std::string& text, const NumberRange& range) {
  // One digit more than the largest number has, so that a leading zero is
  // taken and no number overflows as it is read.
  const std::size_t digits = std::to_string(range.Max).size() + 1;
  if (text.empty() || text.size() > digits ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const auto number = static_cast<unsigned>(std::stoul(text));
  if (number < range.Min || number > range.Max) return std::nullopt;
  return number;
}

std::string InvalidNumber(const std::string& text, const NumberRange& range) {
  return "invalid " + std::string(range.Name) + " '" + text + "' (" + std::to_string(range.Min) +
         " to " + std::to_string(range.Max) + ")";
}

}  // namespace cli
