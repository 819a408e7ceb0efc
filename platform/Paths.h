// Paths as text: the folder and the name in a path, with the system's
// delimiters. Paths are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform {

#ifdef _WIN32
inline constexpr char PathDelim = '\\';
// A folder or a drive ends here; the system takes '/' for '\\' too.
inline constexpr std::string_view kFolderDelimiters = "\\/:";
#else
inline constexpr char PathDelim = '/';
inline constexpr std::string_view kFolderDelimiters = "/";
#endif

// The path up to and including its last folder delimiter (empty if none).
std::string ExtractFilePath(std::string_view path);
// The same without its final delimiter, unless that delimiter stands for a
// root (it is the first character, or follows a drive colon or another
// delimiter).
std::string ExtractFileDir(std::string_view path);
// The part after the last folder delimiter.
std::string ExtractFileName(std::string_view path);

}  // namespace platform
