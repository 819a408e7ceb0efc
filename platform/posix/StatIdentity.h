// The identity of what stat(2) describes: its device and inode numbers.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "platform/FileIdentity.h"

namespace platform::posix {

inline FileIdentity IdentityOf(const struct stat& st) {
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace platform::posix
