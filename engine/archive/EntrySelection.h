// Which entries of an archive to take: shell-style patterns matched against
// the readable entry name (as --list shows it), and directory indexes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/archive/ArchiveIndex.h"

namespace engine {

// Shell-style matching on characters (UTF-8): `*` any run, `?` one
// character, `[...]` one of a set with ranges, `[!...]` or `[^...]` one not
// in it. A `/` in the pattern matches the `\` that separates folders in an
// entry name, and a `/` that a name holds itself; there is no escape
// character (`[*]` is a literal star).
bool MatchesPattern(std::string_view pattern, std::string_view name);

class EntrySelection {
 public:
  // Adds a choice: "#N" or "#N-M" (indexes from 0, both ends included) or a
  // pattern. Returns an error text for a malformed index, else empty. A
  // pattern that begins "#" and a digit is taken for an index; "[#]" starts
  // one that matches such names.
  std::string Add(const std::string& choice);

  // True when no choice was given: then every entry is taken.
  bool Empty() const { return choices_.empty(); }

  // Whether the entry is taken, without noting it.
  bool Chooses(std::uint32_t index, std::string_view readableName) const;
  // The same, noting every choice that took it.
  bool Choose(std::uint32_t index, std::string_view readableName);
  // The same for an entry of an index, whose name is decoded only when a
  // pattern is to match it: most runs give none.
  bool Choose(const IndexedEntry& entry);

  // The choices, as given, that have taken no entry so far.
  std::vector<std::string> Unused() const;

 private:
  struct Choice {
    std::string Text;
    std::u32string Pattern;  // Text's characters, once, for every name it meets
    bool IsIndex = false;
    std::uint32_t First = 0, Last = 0;
    bool Used = false;
    bool Takes(std::uint32_t index, const std::u32string& name) const;
  };
  // The name's characters, when a pattern is to match them; else none.
  std::u32string NameToMatch(std::string_view readableName) const;
  bool Note(std::uint32_t index, const std::u32string& name);
  std::vector<Choice> choices_;
  bool anyPattern_ = false;
};

}  // namespace engine
