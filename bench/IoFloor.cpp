// The floor for a conversion: read the archive once, entry by entry, and
// write files of the names and sizes the converter writes, with no decoding.
// io_floor ARCHIVE OUTPUT_DIR
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "engine/archive/ArchiveIndex.h"
#include "engine/extract/OutputName.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: io_floor ARCHIVE OUTPUT_DIR\n");
    return 2;
  }
  auto opened = engine::Archive::Open(argv[1]);
  if (!std::holds_alternative<engine::Archive>(opened)) return 1;
  const engine::Archive& archive = std::get<engine::Archive>(opened);
  const std::string dir = std::string(argv[2]) + "/";
  std::vector<std::uint8_t> block, out;
  bool ok = true;
  const auto end = engine::ScanDirectory(archive, [&](const engine::IndexedEntry& entry) {
    // The whole entry is read, as the converter reads all of its codes.
    block.resize(entry.Record.DataSize);
    if (!block.empty() && !archive.File().ReadAt(entry.BlockPosition, block.data(), block.size())) {
      return ok = false;
    }
    if (!entry.IsSound()) return true;
    const auto path = engine::OutputRelativePath(entry.Name());
    if (!path) return ok = false;
    // The same bytes count as the WAV: header and four per code byte.
    out.resize(44 + 4 * (block.size() - 60));
    const int fd = ::open((dir + *path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || ::write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) {
      return ok = false;
    }
    ::close(fd);
    return true;
  });
  if (end || !ok) return 1;
  return 0;
}
