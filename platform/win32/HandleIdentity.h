// The identity of an open file or folder: its volume serial number and file
// index.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "platform/FileIdentity.h"

namespace platform::win32 {

// nullopt when the handle cannot be looked at; `attributes`, when given,
// receives the file's attributes as well.
inline std::optional<FileIdentity> IdentityOf(HANDLE h, DWORD* attributes = nullptr) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
  if (attributes) *attributes = info.dwFileAttributes;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace platform::win32
