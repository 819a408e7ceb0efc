// The WAV reader on arbitrary bytes: whatever it accepts lies inside the
// file, and the samples it reads are exactly the data chunk's.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/codec/WaveReader.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"

namespace {

class MemoryFile final : public platform::InputFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::optional<platform::FileIdentity> Identity() const override { return std::nullopt; }
  platform::Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    if (offset > size_ || length > size_ - offset) std::abort();  // the reader checks first
    if (length > 0) std::memcpy(buffer, data_ + offset, length);
    return {};
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryFile file(data, size);
  engine::WaveLayout layout;
  if (engine::ReadWaveLayout(file, layout) != engine::WaveStatus::Ok) return 0;
  if (layout.DataOffset > size || layout.DataSize > size - layout.DataOffset) std::abort();
  if (!layout.Format.IsPcm16()) return 0;
  if (layout.DataSize % (2u * layout.Format.Channels) != 0) std::abort();
  std::vector<std::int16_t> samples;
  if (engine::ReadWaveSamples(file, layout, samples) != engine::WaveStatus::Ok) std::abort();
  if (samples.size() * 2 != layout.DataSize) std::abort();
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::uint8_t* at = data + layout.DataOffset + 2 * i;
    if (static_cast<std::uint16_t>(samples[i]) != (at[0] | at[1] << 8)) std::abort();
  }
  return 0;
}
