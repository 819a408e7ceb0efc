// POSIX file identity: stat(2)'s device and inode numbers.
#include "platform/FileIdentity.h"

#include <sys/stat.h>

#include "platform/posix/StatIdentity.h"

namespace platform {

std::optional<FileIdentity> IdentifyFile(const std::string& utf8Path) {
  struct stat st {};
  if (utf8Path.empty() || ::stat(utf8Path.c_str(), &st) != 0) return std::nullopt;
  return posix::IdentityOf(st);
}

}  // namespace platform
