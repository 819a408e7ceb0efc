// POSIX file identity: stat(2)'s device and inode numbers.
#include "platform/FileIdentity.h"

#include <sys/stat.h>

namespace platform {

std::optional<FileIdentity> IdentifyFile(const std::string& utf8Path) {
  struct stat st {};
  if (utf8Path.empty() || ::stat(utf8Path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace platform
