#include "engine/extract/PieceWriter.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace engine {
namespace {

// A buffer of the size a piece needs, made of 16-bit samples so that the
// decoder may write them as such (the header and the codes are its bytes).
// Never cleared: every byte written is decoded first.
using Buffer = std::unique_ptr<std::int16_t[]>;
Buffer PieceBuffer(std::size_t codesPerPiece) {
  const std::size_t bytes = PieceWriter::CodesAt(codesPerPiece) + codesPerPiece;
  return Buffer(new (std::nothrow) std::int16_t[(bytes + 1) / 2]);
}
std::uint8_t* BytesOf(const Buffer& buffer) {
  return reinterpret_cast<std::uint8_t*>(buffer.get());
}

class DirectWriter final : public PieceWriter {
 public:
  DirectWriter(std::size_t codesPerPiece, Buffer buffer)
      : codesPerPiece_(codesPerPiece), buffer_(std::move(buffer)) {}

  std::size_t CodesPerPiece() const override { return codesPerPiece_; }
  std::uint8_t* NextBuffer() override { return BytesOf(buffer_); }
  void Write(platform::OutputFile& file, std::size_t from, std::size_t length) override {
    if (failed_) return;
    if (!file.Write(BytesOf(buffer_) + from, length)) {
      failed_ = true;
      reason_ = platform::LastFileError();
    }
  }
  bool Finish() override {
    const bool ok = !failed_;
    failed_ = false;
    return ok;
  }
  const std::string& FailureReason() const override { return reason_; }

 private:
  std::size_t codesPerPiece_;
  Buffer buffer_;
  bool failed_ = false;
  std::string reason_;
};

// Buffers go round: the caller fills one while the writer writes the ones
// handed over before it, in order.
class PipedWriter final : public PieceWriter {
 public:
  static constexpr std::size_t kBuffers = 3;

  explicit PipedWriter(std::size_t codesPerPiece) : codesPerPiece_(codesPerPiece) {}
  bool Start() {
    for (Slot& slot : slots_) {
      slot.bytes = PieceBuffer(codesPerPiece_);
      if (!slot.bytes) return false;
    }
    try {
      thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }
  ~PipedWriter() override {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  PipedWriter(const PipedWriter&) = delete;
  PipedWriter& operator=(const PipedWriter&) = delete;

  std::size_t CodesPerPiece() const override { return codesPerPiece_; }

  std::uint8_t* NextBuffer() override {
    Slot& next = slots_[filled_ % kBuffers];
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !next.queued; });
    return BytesOf(next.bytes);
  }

  void Write(platform::OutputFile& file, std::size_t from, std::size_t length) override {
    Slot& next = slots_[filled_++ % kBuffers];
    {
      std::lock_guard lock(mutex_);
      next.file = &file;
      next.from = from;
      next.length = length;
      next.queued = true;
    }
    changed_.notify_all();
  }

  bool Finish() override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return written_ == filled_; });
    const bool ok = !failed_;
    failed_ = false;
    return ok;
  }
  const std::string& FailureReason() const override { return reason_; }

 private:
  struct Slot {
    Buffer bytes;
    platform::OutputFile* file = nullptr;
    std::size_t from = 0, length = 0;
    bool queued = false;  // handed over and not yet written
  };

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      Slot& next = slots_[written_ % kBuffers];
      changed_.wait(lock, [&] { return closing_ || next.queued; });
      if (!next.queued) return;
      const bool skip = failed_;  // the rest of a failed file is not written
      lock.unlock();
      const bool ok = skip || next.file->Write(BytesOf(next.bytes) + next.from, next.length);
      const std::string reason = ok ? std::string() : platform::LastFileError();
      lock.lock();
      if (!ok) {
        failed_ = true;
        reason_ = reason;
      }
      next.queued = false;
      ++written_;
      lock.unlock();
      changed_.notify_all();
      lock.lock();
    }
  }

  const std::size_t codesPerPiece_;
  std::array<Slot, kBuffers> slots_;
  std::size_t filled_ = 0;   // pieces handed over; the caller's alone
  std::size_t written_ = 0;  // pieces written; under the lock
  bool failed_ = false;      // under the lock
  bool closing_ = false;
  std::string reason_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<PieceWriter> MakeDirectWriter(std::size_t codesPerPiece) {
  auto buffer = PieceBuffer(codesPerPiece);
  if (!buffer) return nullptr;
  return std::make_unique<DirectWriter>(codesPerPiece, std::move(buffer));
}

std::unique_ptr<PieceWriter> MakePipedWriter(std::size_t codesPerPiece) {
  auto writer = std::make_unique<PipedWriter>(codesPerPiece);
  if (!writer->Start()) return nullptr;
  return writer;
}

}  // namespace engine
