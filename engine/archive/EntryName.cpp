#include "engine/archive/EntryName.h"

#include <cstdio>

#include "platform/TextCodec.h"

namespace engine {

std::string ReadableName(std::string_view cp932Name) {
  bool printable = true;
  for (char c : cp932Name) printable &= static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
  if (printable) {
    if (auto whole = platform::Cp932ToUtf8(cp932Name)) return *whole;
  }
  std::string result;
  std::size_t i = 0;
  while (i < cp932Name.size()) {
    const auto b = static_cast<unsigned char>(cp932Name[i]);
    if (b >= 0x20 && b < 0x7F) {
      result += static_cast<char>(b);
      ++i;
      continue;
    }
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
