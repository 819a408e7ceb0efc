// The primitives every file of the program goes through, and the test's seam
// that puts others in their place.
#include <atomic>

#include "platform/FileSystemPrimitives.h"
#include "platform/Files.h"

namespace platform {
namespace {

std::atomic<FileSystemPrimitives*> chosen{nullptr};

}  // namespace

FileSystemPrimitives& SystemFileSystem() {
  FileSystemPrimitives* const system = chosen.load();
  return system ? *system : NativeFileSystem();
}

void UseFileSystem(FileSystemPrimitives* system) { chosen.store(system); }

Result<std::unique_ptr<InputFile>> OpenInputFile(const std::string& path) {
  return SystemFileSystem().OpenInput(path);
}

}  // namespace platform
