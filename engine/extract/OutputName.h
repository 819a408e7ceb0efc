// From an entry name (code page 932 bytes) to the file it is written to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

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

}  // namespace engine
