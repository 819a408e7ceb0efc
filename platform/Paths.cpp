#include "platform/Paths.h"

namespace platform {

std::string ExtractFilePath(std::string_view path) {
  const std::size_t last = path.find_last_of(kFolderDelimiters);
  return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last + 1));
}

std::string ExtractFileDir(std::string_view path) {
  std::string folder = ExtractFilePath(path);
  if (folder.size() > 1 && folder.back() == PathDelim &&
      kFolderDelimiters.find(folder[folder.size() - 2]) == std::string_view::npos) {
    folder.pop_back();
  }
  return folder;
}

std::string ExtractFileName(std::string_view path) {
  const std::size_t last = path.find_last_of(kFolderDelimiters);
  return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

}  // namespace platform
