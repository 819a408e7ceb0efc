#include "capi/ArchiveSources.h"

#include <cstring>
#include <mutex>

namespace capi {
namespace {

class Memory final : public platform::InputFile {
 public:
  Memory(const void* data, std::size_t size)
      : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  platform::Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    if (offset > size_ || length > size_ - offset) return platform::Status::Failure({});
    if (length > 0) std::memcpy(buffer, data_ + offset, length);
    return {};
  }
  std::optional<platform::FileIdentity> Identity() const override { return std::nullopt; }

 private:
  const std::uint8_t* data_;
  std::uint64_t size_;
};

class Callbacks final : public platform::InputFile {
 public:
  Callbacks(const pcs2wav_io& io, std::uint64_t size) : io_(io), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  // The caller's callbacks give no reason for a failure.
  platform::Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    if (offset > size_ || length > size_ - offset) return platform::Status::Failure({});
    std::lock_guard lock(mutex_);
    if (io_.seek(io_.user, offset) != 0) return platform::Status::Failure({});
    auto* into = static_cast<std::uint8_t*>(buffer);
    while (length > 0) {
      const std::int64_t n = io_.read(io_.user, into, length);
      // Nothing more (the end came early), an error, or more than was asked.
      if (n <= 0 || static_cast<std::uint64_t>(n) > length) return platform::Status::Failure({});
      into += n;
      length -= static_cast<std::size_t>(n);
    }
    return {};
  }
  std::optional<platform::FileIdentity> Identity() const override { return std::nullopt; }

 private:
  const pcs2wav_io io_;
  const std::uint64_t size_;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<platform::InputFile> MemoryFile(const void* data, std::size_t size) {
  return std::make_unique<Memory>(data, size);
}

std::unique_ptr<platform::InputFile> CallbackFile(const pcs2wav_io& io) {
  std::uint64_t size = 0;
  if (io.size(io.user, &size) != 0) return nullptr;
  return std::make_unique<Callbacks>(io, size);
}

}  // namespace capi
