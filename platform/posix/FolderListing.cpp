// POSIX folder listing: opendir(3) and lstat(2), so that links to folders
// are seen as links.
#include "platform/FolderListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

bool ListInto(const std::string& folder, const std::string& prefix,
              std::vector<std::string>& files) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  bool ok = true;
  while (const dirent* item = ::readdir(dir)) {
    if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
    const std::string path = folder + "/" + item->d_name;
    const std::string relative = prefix + item->d_name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      ok = false;
      break;
    }
    if (S_ISDIR(st.st_mode)) {
      if (!ListInto(path, relative + "/", files)) {
        ok = false;
        break;
      }
    } else if (S_ISREG(st.st_mode) ||
               (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))) {
      files.push_back(relative);
    }
  }
  ::closedir(dir);
  return ok;
}

}  // namespace

bool IsFolder(const std::string& utf8Path) {
  struct stat st {};
  return !utf8Path.empty() && ::stat(utf8Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::vector<std::string>> ListFilesBelow(const std::string& utf8Folder) {
  std::vector<std::string> files;
  std::string folder = utf8Folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!ListInto(folder, "", files)) return std::nullopt;
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace platform
