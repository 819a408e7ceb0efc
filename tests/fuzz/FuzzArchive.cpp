// The archive walk end to end on arbitrary bytes, writing into a real
// output folder: no crash, no sanitizer finding, nothing outside the folder,
// no temporary file left, every .wav file whole. The index of the same
// bytes holds every record where it lies, with the file's own bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/archive/ArchiveIndex.h"
#include "engine/extract/ArchiveWalk.h"

namespace {

namespace fs = std::filesystem;

struct Sandbox {
  Sandbox() {
    root = fs::temp_directory_path() / ("pcs2wav-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(root / "out" / "sub");
    archive = (root / "voice.pcs").string();
    output = (root / "out").string() + "/";
  }
  fs::path root;
  std::string archive, output;
};

// What the walk tells must hold together whatever the bytes: the progress
// never passes the number of entries chosen.
class FuzzObserver final : public engine::ConversionObserver {
 public:
  void Begun(const engine::ArchiveIndex& index, std::uint32_t chosen) override {
    if (chosen > index.Entries().size()) std::abort();
    chosen_ = chosen;
  }
  void EntryFinished(const engine::IndexedEntry&) override {
    if (++finished_ > chosen_) std::abort();
  }

 private:
  std::uint32_t chosen_ = 0, finished_ = 0;
};

std::uint32_t U32(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Sandbox sandbox;
  {
    std::ofstream out(sandbox.archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  FuzzObserver observer;
  engine::ConversionRequest request;
  request.ArchivePath = sandbox.archive;
  request.OutputDir = sandbox.output;
  engine::ConvertArchive(request, engine::StopToken(), observer);

  for (const auto& entry : fs::recursive_directory_iterator(sandbox.root)) {
    const fs::path& p = entry.path();
    if (p == sandbox.archive || p == sandbox.root / "out" || p == sandbox.root / "out" / "sub")
      continue;
    const fs::path relative = fs::relative(p, sandbox.root / "out");
    if (relative.empty() || *relative.begin() == "..") std::abort();  // written outside the folder
    const std::string name = p.filename().string();
    if (!entry.is_regular_file() || name.size() < 4 ||
        name.compare(name.size() - 4, 4, ".wav") != 0) {
      std::abort();  // a temporary file left
    }
    std::ifstream in(p, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A whole file: its header promises exactly what follows.
    if (bytes.size() < 44 || U32(bytes, 4) != bytes.size() - 8 ||
        U32(bytes, 40) != bytes.size() - 44) {
      std::abort();
    }
    fs::remove(p);
  }

  // The index: every entry in order, each record where the previous one
  // ends, and its stored bytes the file's own.
  auto opened = engine::Archive::Open(sandbox.archive);
  if (const auto* archive = std::get_if<engine::Archive>(&opened)) {
    const engine::ArchiveIndex index = engine::ArchiveIndex::Read(*archive);
    std::uint64_t next = 16;
    for (std::size_t i = 0; i < index.Entries().size(); ++i) {
      const engine::IndexedEntry& entry = index.Entries()[i];
      if (entry.Index != i || entry.RecordOffset != next ||
          entry.Stored.size() != 13u + static_cast<std::uint8_t>(data[next]) ||
          std::memcmp(entry.Stored.data(), data + next, entry.Stored.size()) != 0) {
        std::abort();
      }
      next += entry.Stored.size();
    }
  }
  return 0;
}
