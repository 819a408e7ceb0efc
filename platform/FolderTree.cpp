// The creation of an output folder and of every missing folder above it,
// over the system's primitives.
#include "platform/FileSystemPrimitives.h"
#include "platform/Files.h"

namespace platform {

Status CreateFolderTreeWith(FileSystemPrimitives& system, const std::string& path) {
  if (path.empty()) return Status::Failure({});
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && !system.IsSeparator(path[i])) continue;
    if (Status made = system.MakeFolder(path.substr(0, i)); !made) return made;
  }
  const Result<FileSystemPrimitives::Kind> kind = system.KindAt(path);
  if (!kind) return kind.Failure();
  if (*kind != FileSystemPrimitives::Kind::Folder) {
    return system.Refuse(FileSystemPrimitives::Refusal::NotAFolder);
  }
  return {};
}

Status CreateFolderTree(const std::string& path) {
  return CreateFolderTreeWith(SystemFileSystem(), path);
}

}  // namespace platform
