#include "engine/extract/PieceWriter.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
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
  void Write(ByteSink& sink, std::size_t from, std::size_t length) override {
    if (failed_) return;
    if (const platform::Status taken = sink.Take({BytesOf(buffer_) + from, length}); !taken) {
      failed_ = true;
      reason_ = taken.Reason();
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

// Where one side waits for the other: a short spin first, since the other
// side is busy on its own core and a piece takes microseconds, then a sleep,
// so that an idle side costs nothing. A futex for every piece would cost
// more than the pieces' overlap gains. (Not std::atomic::wait: GCC 12's
// falls back to a pool of condition variables that can miss a wake-up where
// the system has no futex, on Windows.)
class Rendezvous {
 public:
  template <typename Ready>
  void WaitFor(Ready ready) {
    for (int spin = 0; spin < 20000; ++spin) {
      if (ready()) return;
      if (spin > 64) std::this_thread::yield();
    }
    std::unique_lock lock(mutex_);
    sleepers_.fetch_add(1);
    changed_.wait(lock, ready);
    sleepers_.fetch_sub(1);
  }
  // After the change that `ready()` looks for is stored: a sleeper counted
  // before the change is woken; one counted after sees the change itself.
  void Notify() {
    if (sleepers_.load() == 0) return;
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
  }

 private:
  std::atomic<int> sleepers_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
};

// Buffers go round: the caller fills one while the writer writes the ones
// handed over before it, in order. Two counters and nothing else pass
// between the threads: the pieces handed over, and those written.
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
    // Every piece is written by now (each entry ends with Finish): the
    // count is pushed past any piece to wake the writer, which then sees
    // that it is closing.
    closing_.store(true);
    queued_.store(SIZE_MAX);
    rendezvous_.Notify();
    thread_.join();
  }
  PipedWriter(const PipedWriter&) = delete;
  PipedWriter& operator=(const PipedWriter&) = delete;

  std::size_t CodesPerPiece() const override { return codesPerPiece_; }

  std::uint8_t* NextBuffer() override {
    const std::size_t next = queued_.load(std::memory_order_relaxed);
    rendezvous_.WaitFor([&] { return next - written_.load() < kBuffers; });
    return BytesOf(slots_[next % kBuffers].bytes);
  }

  void Write(ByteSink& sink, std::size_t from, std::size_t length) override {
    const std::size_t next = queued_.load(std::memory_order_relaxed);
    Slot& slot = slots_[next % kBuffers];
    slot.sink = &sink;
    slot.from = from;
    slot.length = length;
    queued_.store(next + 1);
    rendezvous_.Notify();
  }

  bool Finish() override {
    const std::size_t all = queued_.load(std::memory_order_relaxed);
    rendezvous_.WaitFor([&] { return written_.load() == all; });
    // The writer is idle now, and its failure stays put until the next piece.
    const bool ok = !failed_;
    failed_ = false;
    return ok;
  }
  const std::string& FailureReason() const override { return reason_; }

 private:
  struct Slot {
    Buffer bytes;
    ByteSink* sink = nullptr;
    std::size_t from = 0, length = 0;
  };

  void Work() {
    for (std::size_t next = 0;; ++next) {
      rendezvous_.WaitFor([&] { return queued_.load() > next; });
      if (closing_.load()) return;
      Slot& slot = slots_[next % kBuffers];
      // The rest of a failed file is not written.
      if (!failed_) {
        const platform::Status taken =
            slot.sink->Take({BytesOf(slot.bytes) + slot.from, slot.length});
        if (!taken) {
          failed_ = true;
          reason_ = taken.Reason();
        }
      }
      written_.store(next + 1);
      rendezvous_.Notify();
    }
  }

  const std::size_t codesPerPiece_;
  std::array<Slot, kBuffers> slots_;
  // Sequentially consistent, as the rendezvous needs: what one side stores
  // before it notifies, the other sees before it sleeps.
  std::atomic<std::size_t> queued_{0};   // pieces handed over; the caller alone adds
  std::atomic<std::size_t> written_{0};  // pieces written; the writer alone adds
  std::atomic<bool> closing_{false};
  Rendezvous rendezvous_;
  // The writer's alone while pieces are queued, the caller's once Finish has
  // seen every piece written (the counters carry the ordering).
  bool failed_ = false;
  std::string reason_;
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
