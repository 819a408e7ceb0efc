// From an entry name (code page 932 bytes) to the file it is written to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// True for the bytes that begin a double-byte character in code page 932.
constexpr bool IsCp932LeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The entry name with its extension changed to ".wav", still as code page 932
// bytes. The extension starts at the last full stop that comes after the
// name's last backslash or colon; a 0x5C that is the second byte of a
// double-byte character is no backslash.
std::string WaveFileName(std::string_view cp932Name);

// The output file for an entry, relative to the output folder: UTF-8 with '/'
// between folders (a backslash in an entry name separates folders on every
// system). Nothing when the name is not valid code page 932 or would leave
// the output folder: an empty component (an absolute or UNC path), a ".."
// component, a colon (a drive or a stream), or a control character
// (U+0001 to U+001F).
std::optional<std::string> OutputRelativePath(std::string_view cp932Name);

// The name for a message: decoded where it is valid code page 932, with every
// other byte and every control character shown as \xNN.
std::string ReadableName(std::string_view cp932Name);

}  // namespace engine
