// The creation of an output folder and of every missing folder above it,
// over the system's primitives.
#include "platform/FileSystemPrimitives.h"
#include "platform/Files.h"

namespace platform {

bool CreateFolderTreeWith(FileSystemPrimitives& system, const std::string& path) {
  if (path.empty()) return false;
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && !system.IsSeparator(path[i])) continue;
    if (!system.MakeFolder(path.substr(0, i))) return false;
  }
  const std::optional<FileSystemPrimitives::Kind> kind = system.KindAt(path);
  if (!kind) return false;
  if (*kind != FileSystemPrimitives::Kind::Folder) {
    system.Refuse(FileSystemPrimitives::Refusal::NotAFolder);
    return false;
  }
  return true;
}

bool CreateFolderTree(const std::string& path) {
  return CreateFolderTreeWith(SystemFileSystem(), path);
}

}  // namespace platform
