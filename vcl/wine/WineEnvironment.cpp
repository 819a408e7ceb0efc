/*
 * Builds the variables of a Wine prefix from its two hives and replaces %NAME% references in text
 * with them. ExpandPrefixEnvironment reads the hives, PrefixEnvironment fills an Environment from
 * them step by step, and ExpandReferences does the replacing, both for the caller's text and for
 * expandable registry values while the Environment is still being filled. The order of the steps
 * therefore matters twice: a later Set replaces an earlier one, and an expandable value sees only
 * the variables set before it.
 */
#include "vcl/wine/WineEnvironment.h"

#include <cctype>
#include <optional>

#include "vcl/Registry.h"
#include "vcl/RegistryStore.h"
#include "vcl/wine/WinePrefix.h"

namespace vcl {
namespace {

std::string UpperCase(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// A string of a hive that is not empty, an expandable one expanded.
std::optional<std::string> StringValue(const WineHive* hive, std::string_view key,
                                       std::string_view name, const Environment& environment) {
  const WineKey* found = hive ? hive->FindKey(key) : nullptr;
  const WineValue* value = found ? found->FindValue(name) : nullptr;
  if (!value || (value->Type != REG_SZ && value->Type != REG_EXPAND_SZ)) return std::nullopt;
  std::string text = StringData(value->Data);
  if (value->Type == REG_EXPAND_SZ) text = ExpandReferences(text, environment);
  // An empty string counts as missing, so an empty "ProgramFilesDir (x86)" falls back to
  // "ProgramFilesDir" and sets no variable of its own.
  return text.empty() ? std::nullopt : std::optional(std::move(text));
}

// One environment key of a hive: plain strings, then the expandable ones,
// expanded against everything set so far, as Wine sets them.
void SetFromKey(Environment& environment, const WineHive* hive, std::string_view key) {
  const WineKey* found = hive ? hive->FindKey(key) : nullptr;
  if (!found) return;
  // Two passes let an expandable value use a plain one listed after it: with TMP as "%TEMP%\x"
  // ahead of a plain TEMP of "C:\T", TMP still becomes "C:\T\x". Among expandable values file
  // order decides. Expansion runs before Set, so a value that names its own variable picks up the
  // earlier content.
  for (const std::uint32_t type : {REG_SZ, REG_EXPAND_SZ}) {
    for (const WineValue& value : found->Values) {
      if (value.Type != type || value.Name.empty()) continue;
      const std::string text = StringData(value.Data);
      environment.Set(value.Name, type == REG_SZ ? text : ExpandReferences(text, environment));
    }
  }
}

}  // namespace

void Environment::Set(std::string_view name, std::string value) {
  values_[UpperCase(name)] = std::move(value);
}

const std::string* Environment::Find(std::string_view name) const {
  const auto found = values_.find(UpperCase(name));
  return found == values_.end() ? nullptr : &found->second;
}

std::string ExpandReferences(std::string_view text, const Environment& environment) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find('%', pos);
    // Without the test for npos, open + 1 would wrap to 0 and the search would start again at the
    // front of the text.
    const std::size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
    if (close == std::string_view::npos) {
      out += text.substr(pos);
      break;
    }
    out += text.substr(pos, open - pos);
    const std::string* value = environment.Find(text.substr(open + 1, close - open - 1));
    out += value ? std::string_view(*value) : text.substr(open, close - open + 1);
    // Scanning goes on behind the closing "%", so inserted values are not expanded again and a "%"
    // is used only once: with A undefined and B defined, "%A%B%" stays whole, since its second "%"
    // already closed A.
    pos = close + 1;
  }
  return out;
}

// A null hive simply adds nothing; with both null, only SystemDrive and SystemRoot are defined.
Environment PrefixEnvironment(const WineHive* machine, const WineHive* user) {
  Environment environment;
  environment.Set("SystemDrive", "C:");
  environment.Set("SystemRoot", "C:\\windows");

  constexpr std::string_view kVersion = "Software\\Microsoft\\Windows\\CurrentVersion";
  constexpr std::string_view kProfiles =
      "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
  const auto set = [&](std::string_view name, const std::optional<std::string>& value) {
    if (value) environment.Set(name, *value);
  };
  const auto machineString = [&](std::string_view key, std::string_view name) {
    return StringValue(machine, key, name, environment);
  };
  // A 64-bit prefix names the folders of 32-bit programs apart; the Windows
  // build is one.
  const auto programFiles64 = machineString(kVersion, "ProgramFilesDir");
  const auto programFiles32 = machineString(kVersion, "ProgramFilesDir (x86)");
  const auto commonFiles64 = machineString(kVersion, "CommonFilesDir");
  const auto commonFiles32 = machineString(kVersion, "CommonFilesDir (x86)");
  set("ProgramFiles", programFiles32 ? programFiles32 : programFiles64);
  set("CommonProgramFiles", commonFiles32 ? commonFiles32 : commonFiles64);
  // With "C:\Program Files" and "C:\Program Files (x86)" in the hive, ProgramFiles and
  // ProgramFiles(x86) both name the second and ProgramW6432 the first. Without the second entry,
  // the latter two stay undefined here.
  if (programFiles32) {
    set("ProgramFiles(x86)", programFiles32);
    set("ProgramW6432", programFiles64);
  }
  if (commonFiles32) {
    set("CommonProgramFiles(x86)", commonFiles32);
    set("CommonProgramW6432", commonFiles64);
  }
  const auto programData = machineString(kProfiles, "ProgramData");
  set("ProgramData", programData);
  set("ALLUSERSPROFILE", programData);
  set("PUBLIC", machineString(kProfiles, "Public"));

  // The user's volatile variables (USERPROFILE, APPDATA, USERNAME, ...)
  // are known to the machine's expandable values, and win over the user's
  // own values of the same names.
  SetFromKey(environment, user, "Volatile Environment");
  SetFromKey(environment, machine,
             "System\\CurrentControlSet\\Control\\Session Manager\\Environment");
  SetFromKey(environment, user, "Environment");
  // This pass expands the volatile values again from the hive's text, so references that had no
  // variable in the first pass can now be filled from the two keys between.
  SetFromKey(environment, user, "Volatile Environment");
  return environment;
}

std::string ExpandPrefixEnvironment(const std::string& text) {
  // The hives are read and parsed anew on each call that gets past this test.
  if (text.find('%') == std::string::npos) return text;
  const std::optional<WineHive> machine = ReadHive("system.reg");
  const std::optional<WineHive> user = ReadHive("user.reg");
  return ExpandReferences(
      text, PrefixEnvironment(machine ? &*machine : nullptr, user ? &*user : nullptr));
}

}  // namespace vcl
