// The archive walk end to end on arbitrary bytes, writing into a real
// output folder: no crash, no sanitizer finding, nothing outside the folder,
// no temporary file left, every .wav file whole. The listing of the same
// bytes describes entries in directory order.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/archive/ArchiveListing.h"
#include "engine/extract/ConversionHost.h"
#include "engine/extract/VoiceArchive.h"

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

class FuzzHost final : public engine::ConversionHost {
 public:
  FuzzHost(const std::string& archive, const std::string& output)
      : archive_(archive), output_(output) {}
  const std::string& ArchivePath() const override { return archive_; }
  const std::string& OutputDir() const override { return output_; }
  bool StopRequested() const override { return false; }
  void SetProgressMax(std::int32_t max) override {
    if (max < 0) std::abort();
    max_ = max;
  }
  std::int32_t ProgressPosition() const override { return position_; }
  void SetProgressPosition(std::int32_t position) override {
    if (position > max_) std::abort();
    position_ = position;
  }
  void PumpMessages() override {}
  void ShowNotice(const std::string&) override {}

 private:
  const std::string& archive_;
  const std::string& output_;
  std::int32_t max_ = 0, position_ = 0;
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
  FuzzHost host(sandbox.archive, sandbox.output);
  engine::ConvertArchive(host);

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

  const auto listed =
      engine::ListArchive(sandbox.archive, [](std::uint32_t, std::string_view) { return true; });
  if (const auto* listing = std::get_if<engine::ArchiveListing>(&listed)) {
    for (std::size_t i = 0; i < listing->entries.size(); ++i) {
      if (listing->entries[i].index != i) std::abort();  // every entry, in order
    }
  }
  return 0;
}
