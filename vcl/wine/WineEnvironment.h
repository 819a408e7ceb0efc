// The environment variables that Wine gives a Windows program in the
// prefix, so that a path with %NAME% references in it means on Linux what
// it means to the Windows build under Wine.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "vcl/wine/WineRegistryFormat.h"

namespace vcl {

// Variables by name; names compare without regard to case, as on Windows.
class Environment {
 public:
  void Set(std::string_view name, std::string value);
  const std::string* Find(std::string_view name) const;

 private:
  std::map<std::string, std::string> values_;  // by upper-case name
};

// `text` as ExpandEnvironmentStrings expands it under Wine: a reference
// %NAME% to a defined variable becomes its value; one to an undefined
// variable stays as it is, and so does a "%" without a closing one.
std::string ExpandReferences(std::string_view text, const Environment& environment);

// What the prefix itself defines, as Wine 8 sets it, later entries
// replacing earlier ones: Wine's SystemDrive (C:) and SystemRoot
// (C:\windows); the folders that the machine's settings name (ProgramFiles
// and CommonProgramFiles as a 32-bit program sees them, ProgramData,
// ALLUSERSPROFILE, PUBLIC); then the values of the user's volatile
// environment, the machine's environment, the user's, and the volatile one
// once more, each key with its plain strings first and then its expandable
// ones, expanded as they are set. `machine` is system.reg, `user` user.reg;
// either may be missing. The variables that Wine takes over from the Linux
// process's own environment are left out: Wine renames or drops several of
// them, and a folder that a Windows installer wrote names Windows' own.
Environment PrefixEnvironment(const WineHive* machine, const WineHive* user);

// ExpandReferences with the environment of the current Wine prefix, read
// only when `text` holds a "%".
std::string ExpandPrefixEnvironment(const std::string& text);

}  // namespace vcl
