// The reasons are FormatMessageW's texts of Win32 codes: the code that gives
// the text, then the errno that the C runtime maps that code to.
#include "platform/ErrorNumber.h"

#include <windows.h>

#include <cerrno>

#include "platform/win32/ErrorText.h"

namespace platform {

int ErrorNumberOf(const std::string& reason) {
  if (reason.empty()) return 0;
  if (reason == "is a folder") return EISDIR;
  static constexpr struct {
    DWORD code;
    int number;
  } kCodes[] = {
      {ERROR_FILE_NOT_FOUND, ENOENT},
      {ERROR_PATH_NOT_FOUND, ENOENT},
      {ERROR_ACCESS_DENIED, EACCES},
      {ERROR_SHARING_VIOLATION, EACCES},
      {ERROR_LOCK_VIOLATION, EACCES},
      {ERROR_WRITE_PROTECT, EACCES},
      {ERROR_HANDLE_DISK_FULL, ENOSPC},
      {ERROR_DISK_FULL, ENOSPC},
      {ERROR_FILE_EXISTS, EEXIST},
      {ERROR_ALREADY_EXISTS, EEXIST},
      {ERROR_INVALID_NAME, EINVAL},
      {ERROR_DIRECTORY, ENOTDIR},
      {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
      {ERROR_OUTOFMEMORY, ENOMEM},
      {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
      {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
      {ERROR_INVALID_HANDLE, EBADF},
      {ERROR_NOT_READY, EIO},
      {ERROR_READ_FAULT, EIO},
      {ERROR_WRITE_FAULT, EIO},
  };
  for (const auto& entry : kCodes) {
    if (reason == win32::ErrorText(entry.code)) return entry.number;
  }
  return 0;
}

}  // namespace platform
