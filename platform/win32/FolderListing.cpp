// Win32 folder listing: FindFirstFileW over every folder; reparse points
// (junctions, links) to folders are not entered.
#include "platform/FolderListing.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/Wide.h"

namespace platform {
namespace {

bool ListInto(const std::wstring& folder, const std::string& prefix,
              std::vector<std::string>& files) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  bool ok = true;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::string relative = prefix + win32::Narrow(name);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      if (!ListInto(folder + L"\\" + name, relative + "/", files)) {
        ok = false;
        break;
      }
    } else if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)) {
      files.push_back(relative);
    }
  } while (FindNextFileW(find, &data));
  if (ok && GetLastError() != ERROR_NO_MORE_FILES) ok = false;
  FindClose(find);
  return ok;
}

}  // namespace

bool IsFolder(const std::string& utf8Path) {
  if (utf8Path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(win32::Widen(utf8Path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::vector<std::string>> ListFilesBelow(const std::string& utf8Folder) {
  std::wstring folder = win32::Widen(utf8Folder);
  while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/') &&
         folder[folder.size() - 2] != L':') {
    folder.pop_back();
  }
  std::vector<std::string> files;
  if (!ListInto(folder, "", files)) return std::nullopt;
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace platform
