// Exactly `length` bytes at `offset` of an open file, for the archive read at
// any offset and the output read back before it is put in place.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace platform::win32 {

// 0, or the error that stopped it (ERROR_HANDLE_EOF for an end of file before
// `length`).
inline DWORD ReadAt(HANDLE file, std::uint64_t offset, void* buffer, std::size_t length) {
  auto* p = static_cast<char*>(buffer);
  while (length > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD chunk = static_cast<DWORD>(length > (1u << 30) ? (1u << 30) : length);
    DWORD got = 0;
    if (!ReadFile(file, p, chunk, &got, &at)) return GetLastError();
    if (got == 0) return ERROR_HANDLE_EOF;
    p += got;
    length -= got;
    offset += got;
  }
  return 0;
}

}  // namespace platform::win32
