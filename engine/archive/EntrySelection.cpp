#include "engine/archive/EntrySelection.h"

#include <charconv>
#include <optional>

#include "engine/archive/EntryName.h"
#include "platform/TextCodec.h"

namespace engine {
namespace {

// One character of UTF-8 text; a byte that begins no valid sequence stands
// for itself (above the Unicode range, so it equals only the same byte).
char32_t NextChar(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  return platform::NextUtf8(text, pos).value_or(0x110000 + lead);
}

std::u32string Characters(std::string_view text) {
  std::u32string out;
  for (std::size_t pos = 0; pos < text.size();) out += NextChar(text, pos);
  return out;
}

// A name's '\\' separates folders, and a pattern's '/' stands for it as well
// as for itself: a name may hold a '/' of its own.
bool SameCharacter(char32_t inPattern, char32_t inName) {
  return inPattern == inName || (inPattern == U'/' && inName == U'\\');
}

// Matches the set that opens at pattern[p] ('['); sets `end` past its ']'.
// Nothing when the set is not closed: then the '[' is an ordinary character.
// A set that takes '/' takes a name's '\\' too.
std::optional<bool> MatchSet(const std::u32string& pattern, std::size_t p, char32_t c,
                             std::size_t& end) {
  std::size_t i = p + 1;
  const bool negated = i < pattern.size() && (pattern[i] == U'!' || pattern[i] == U'^');
  if (negated) ++i;
  const bool separator = c == U'\\';
  bool found = false;
  for (bool first = true; i < pattern.size() && (first || pattern[i] != U']'); first = false) {
    char32_t low = pattern[i], high = low;
    if (i + 2 < pattern.size() && pattern[i + 1] == U'-' && pattern[i + 2] != U']') {
      high = pattern[i + 2];
      i += 3;
    } else {
      ++i;
    }
    found |= (low <= c && c <= high) || (separator && low <= U'/' && U'/' <= high);
  }
  if (i >= pattern.size()) return std::nullopt;
  end = i + 1;
  return found != negated;
}

bool ParseIndex(std::string_view text, std::uint32_t& value) {
  if (text.empty()) return false;
  const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && ptr == text.data() + text.size();
}

bool Matches(const std::u32string& pattern, const std::u32string& name) {
  // The usual backtracking to the last star: linear in practice, and never
  // worse than pattern length × name length.
  std::size_t p = 0, n = 0;
  std::optional<std::size_t> starP;
  std::size_t starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == U'*') {
      starP = ++p;
      starN = n;
      continue;
    }
    if (p < pattern.size()) {
      std::size_t next = p + 1;
      bool ok = false;
      if (pattern[p] == U'?') {
        ok = true;
      } else if (pattern[p] == U'[') {
        const auto set = MatchSet(pattern, p, name[n], next);
        ok = set ? *set : name[n] == U'[';
      } else {
        ok = SameCharacter(pattern[p], name[n]);
      }
      if (ok) {
        p = next;
        ++n;
        continue;
      }
    }
    if (!starP) return false;
    p = *starP;
    n = ++starN;
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  return Matches(Characters(pattern), Characters(name));
}

bool EntrySelection::Choice::Takes(std::uint32_t index, const std::u32string& name) const {
  return IsIndex ? First <= index && index <= Last : Matches(Pattern, name);
}

std::string EntrySelection::Add(const std::string& text) {
  Choice choice{text, {}};
  // "#" and a digit or '-' begin an index; "#" and anything else, a pattern.
  if (text.size() >= 2 && text[0] == '#' &&
      ((text[1] >= '0' && text[1] <= '9') || text[1] == '-')) {
    const std::string_view range = std::string_view(text).substr(1);
    const std::size_t dash = range.find('-');
    const bool ok = dash == std::string_view::npos
                        ? ParseIndex(range, choice.First) && ParseIndex(range, choice.Last)
                        : ParseIndex(range.substr(0, dash), choice.First) &&
                              ParseIndex(range.substr(dash + 1), choice.Last) &&
                              choice.First <= choice.Last;
    if (!ok) return "invalid entry index '" + text + "'";
    choice.IsIndex = true;
  } else {
    choice.Pattern = Characters(text);
    anyPattern_ = true;
  }
  choices_.push_back(std::move(choice));
  return {};
}

std::u32string EntrySelection::NameToMatch(std::string_view readableName) const {
  return anyPattern_ ? Characters(readableName) : std::u32string();
}

bool EntrySelection::Chooses(std::uint32_t index, std::string_view readableName) const {
  if (choices_.empty()) return true;
  const std::u32string name = NameToMatch(readableName);
  for (const Choice& choice : choices_) {
    if (choice.Takes(index, name)) return true;
  }
  return false;
}

bool EntrySelection::Choose(std::uint32_t index, std::string_view readableName) {
  return Note(index, NameToMatch(readableName));
}

bool EntrySelection::Choose(const IndexedEntry& entry) {
  return Note(entry.Index, anyPattern_ ? Characters(ReadableName(entry.Name())) : std::u32string());
}

bool EntrySelection::Note(std::uint32_t index, const std::u32string& name) {
  if (choices_.empty()) return true;
  bool taken = false;
  for (Choice& choice : choices_) {
    if (choice.Takes(index, name)) taken = choice.Used = true;
  }
  return taken;
}

std::vector<std::string> EntrySelection::Unused() const {
  std::vector<std::string> unused;
  for (const Choice& choice : choices_) {
    if (!choice.Used) unused.push_back(choice.Text);
  }
  return unused;
}

}  // namespace engine
