// The class library's base exception and its path routines.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace vcl {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

#ifdef _WIN32
inline constexpr char PathDelim = '\\';
inline constexpr std::string_view kFolderDelimiters = "\\:";  // a folder or a drive ends here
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

// Full path of the running program's own executable file, UTF-8.
std::string RunningExecutablePath();

// The processors this process may run on (at least 1).
unsigned AvailableProcessors();

}  // namespace vcl
