// The floor for a conversion: read the archive once, entry by entry, and
// write files of the names and sizes the converter writes, with no decoding.
// io_floor ARCHIVE OUTPUT_DIR
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/archive/ArchiveReader.h"
#include "engine/extract/OutputName.h"
#include "engine/extract/SoundEntry.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: io_floor ARCHIVE OUTPUT_DIR\n");
    return 2;
  }
  engine::ArchiveReader archive;
  if (archive.Open(argv[1]) != engine::ArchiveReader::OpenStatus::Ok) return 1;
  const std::string dir = std::string(argv[2]) + "/";
  std::vector<std::uint8_t> out;
  engine::DirectoryRecord record;
  std::string rawName;
  for (std::uint32_t i = 0; i < archive.Header().EntryCount; ++i) {
    if (archive.NextRecord(record, rawName) != engine::ArchiveReader::RecordStatus::Ok) return 1;
    engine::DataBlock block;
    if (archive.LoadBlock(record, block) != engine::ArchiveReader::BlockStatus::Ok) return 1;
    if (!engine::IsSoundEntry(block.View())) continue;
    const auto path = engine::OutputRelativePath(record.EntryName());
    if (!path) return 1;
    // The same bytes count as the WAV: header and four per code byte.
    out.resize(44 + 4 * (block.size - 60));
    const int fd = ::open((dir + *path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || ::write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return 1;
    ::close(fd);
  }
  return 0;
}
