// Exactly `length` bytes at `offset` of an open file, for the archive read at
// any offset and the output read back before it is put in place.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace platform::posix {

// 0, or the error that stopped it (EIO for an end of file before `length`).
inline int ReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t length) {
  auto* p = static_cast<char*>(buffer);
  while (length > 0) {
    const ssize_t n = ::pread(fd, p, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    p += n;
    length -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return 0;
}

}  // namespace platform::posix
