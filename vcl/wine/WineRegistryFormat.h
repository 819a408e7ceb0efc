// Wine's registry hive files (user.reg, system.reg):
//
//   WINE REGISTRY Version 2
//   ;; All keys relative to \\User\\S-1-5-21-0-0-0-1000
//   [Software\\Marumado\\Yumemidori] 1797731406
//   #time=1d9a1b2c3d4e5f6
//   "InstallPath"="C:\\Games\\\x3086\x3081"
//   "Path"=str(2):"%ProgramFiles%"
//   "Count"=dword:0000000a
//   @=hex:01,02,03   (a long list goes on after a "\" at the end of a line)
//
// Key names and strings escape \\, \", control letters (\n, \t, ...),
// octal \0..\377 and UTF-16 units \x1 to \xFFFF; keys and value names
// compare without regard to case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

struct WineValue {
  std::string Name;  // UTF-8; empty for the default value "@"
  std::uint32_t Type = 0;
  std::vector<std::uint8_t> Data;  // as Windows holds it: strings UTF-16LE with a NUL
};

struct WineKey {
  std::string Path;  // UTF-8, "\"-separated, relative to the hive's root
  std::vector<WineValue> Values;

  const WineValue* FindValue(std::string_view name) const;
};

class WineHive {
 public:
  // Nothing when the text is not a version 2 hive. Lines it cannot read
  // are passed over, as Wine does.
  static std::optional<WineHive> Parse(std::string_view text);

  // `path` with "\" between its parts; a trailing "\" is ignored.
  const WineKey* FindKey(std::string_view path) const;
  // Every key in file order, for the tests and the hive fuzzer; the registry
  // itself only looks keys up.
  const std::vector<WineKey>& Keys() const { return keys_; }

 private:
  std::vector<WineKey> keys_;
};

}  // namespace vcl
