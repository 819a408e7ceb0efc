// Win32 file identity: the volume serial number and the file index. The handle
// is opened with FILE_FLAG_BACKUP_SEMANTICS so that folders can be identified
// too, and with no access rights, so that a file held open by another program
// can still be looked at.
#include "platform/FileIdentity.h"

#include <windows.h>

#include "platform/win32/HandleIdentity.h"
#include "platform/win32/Wide.h"

namespace platform {

std::optional<FileIdentity> IdentifyFile(const std::string& utf8Path) {
  if (utf8Path.empty()) return std::nullopt;
  HANDLE h = CreateFileW(win32::Widen(utf8Path).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = win32::IdentityOf(h);
  CloseHandle(h);
  return identity;
}

}  // namespace platform
