// Entry names: the code page 932 bytes a record stores, and the readable form
// that listings, messages and -e patterns use.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// True for the bytes that begin a double-byte character in code page 932.
constexpr bool IsCp932LeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The name for people: decoded where it is valid code page 932, with every
// other byte and every control character shown as \xNN.
std::string ReadableName(std::string_view cp932Name);

// Whether the name is not valid code page 932 or holds a control character:
// then ReadableName shows bytes of it as \xNN, and its text alone does not
// give the bytes back.
bool NameNeedsEscapes(std::string_view cp932Name);

}  // namespace engine
