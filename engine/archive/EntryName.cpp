/*
 * Turns a stored name into text for display. A name that decodes whole and has no control
 * character is used as decoded; otherwise ReadableName walks its bytes and escapes just those it
 * cannot show. NameNeedsEscapes makes the same first test, so both agree on which names are
 * walked.
 */
#include "engine/archive/EntryName.h"

#include <cstdio>
#include <optional>

#include "platform/TextCodec.h"

namespace engine {

namespace {

// The whole name decoded, when it is valid code page 932 without a control
// character.
std::optional<std::string> PlainName(std::string_view cp932Name) {
  for (char c : cp932Name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  }
  return platform::Cp932ToUtf8(cp932Name);
}

}  // namespace

bool NameNeedsEscapes(std::string_view cp932Name) { return !PlainName(cp932Name); }

std::string ReadableName(std::string_view cp932Name) {
  if (std::optional<std::string> whole = PlainName(cp932Name)) return *whole;
  std::string result;
  std::size_t i = 0;
  while (i < cp932Name.size()) {
    const auto b = static_cast<unsigned char>(cp932Name[i]);
    if (b >= 0x20 && b < 0x7F) {
      result += static_cast<char>(b);
      ++i;
      continue;
    }
    // The pair is tried first so that a trail byte such as 0x5C is not read as a backslash; if it
    // fails, only this byte is handled.
    if (IsCp932LeadByte(b) && i + 1 < cp932Name.size()) {
      if (auto pair = platform::Cp932ToUtf8(cp932Name.substr(i, 2))) {
        result += *pair;
        i += 2;
        continue;
      }
    }
    if (b >= 0x80) {
      if (auto single = platform::Cp932ToUtf8(cp932Name.substr(i, 1))) {
        result += *single;
        ++i;
        continue;
      }
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
    result += escaped;
    ++i;
  }
  return result;
}

}  // namespace engine
