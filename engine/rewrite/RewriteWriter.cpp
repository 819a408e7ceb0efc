#include "engine/rewrite/RewriteWriter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

#include "engine/base/ByteReader.h"
#include "engine/base/OrderedExecutor.h"
#include "engine/codec/AdpcmEncoder.h"

namespace engine {
namespace {

// The bytes the plan writes over in the base: a record's DataOffset and
// DataSize, where the index read them.
struct Patch {
  std::uint64_t offset = 0;
  std::array<std::uint8_t, 8> bytes{};
};

// A block's codes on their way from the thread that chooses them to the
// writer, a piece at a time. A block encoded ahead of its turn waits once a
// few of its pieces wait: that is all it holds until the writer reaches it.
class Pieces {
 public:
  static constexpr std::size_t kWaiting = 2;

  // False when the writer has given up on the archive: the encoding ends.
  bool Push(std::vector<std::uint8_t> piece) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return abandoned_ || waiting_.size() < kWaiting; });
    if (abandoned_) return false;
    waiting_.push_back(std::move(piece));
    changed_.notify_all();
    return true;
  }
  // The block's end: every piece pushed, or the fault or stop that ended it.
  void End(std::optional<Fault> fault, bool stopped) {
    std::lock_guard lock(mutex_);
    ended_ = true;
    fault_ = std::move(fault);
    stopped_ = stopped;
    changed_.notify_all();
  }
  void Abandon() {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    changed_.notify_all();
  }

  // The next piece, or nothing once the block has ended or a stop has come
  // (a block stopped before its task started never ends); `tick` every
  // period while the writer waits.
  std::optional<std::vector<std::uint8_t>> Pop(const std::function<void()>& tick,
                                               const StopToken& stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!waiting_.empty()) {
        std::vector<std::uint8_t> piece = std::move(waiting_.front());
        waiting_.pop_front();
        changed_.notify_all();
        return piece;
      }
      if (ended_ || stop.Requested()) return std::nullopt;
      if (changed_.wait_for(lock, std::chrono::milliseconds(100)) == std::cv_status::timeout) {
        lock.unlock();
        tick();
        lock.lock();
      }
    }
  }
  const std::optional<Fault>& EndFault() const { return fault_; }
  bool Stopped() const { return stopped_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::uint8_t>> waiting_;
  bool ended_ = false, abandoned_ = false, stopped_ = false;
  std::optional<Fault> fault_;
};

// One block's samples read, padded with silence after a shorter recording,
// and encoded a piece at a time, each from where the last left the decoder;
// each piece's codes handed to `put`. `keepGoing` is asked now and then,
// with the samples of the piece done. The fault, if any, else whether it was
// stopped.
struct Encoding {
  std::optional<Fault> fault;
  bool stopped = false;
};
Encoding EncodeBlock(const PlannedBlock& block, const Replacement& replacement,
                     const SampleOpener& open, int effort,
                     const std::function<bool(std::size_t)>& keepGoing,
                     const std::function<bool(std::vector<std::uint8_t>)>& put) {
  Encoding result;
  try {
    std::unique_ptr<SampleSource> source;
    if (const WaveStatus status = open(replacement, source); status != WaveStatus::Ok) {
      result.fault = WaveFault(status, replacement.Source, {});
      return result;
    }
    // Without --resize the block keeps its length: its samples past the
    // recording are silence.
    const std::uint64_t total = block.Samples;
    std::vector<std::int16_t> samples;
    DecoderState state;
    for (std::uint64_t done = 0; done < total;) {
      const auto count =
          static_cast<std::size_t>(std::min<std::uint64_t>(kSamplesPerPiece, total - done));
      samples.assign(count, 0);
      if (done < replacement.Samples) {
        const auto given =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, replacement.Samples - done));
        if (const WaveStatus status = source->Read(done, std::span(samples).first(given));
            status != WaveStatus::Ok) {
          result.fault = WaveFault(status, replacement.Source, {});
          return result;
        }
      }
      std::vector<std::uint8_t> codes((count + 1) / 2);
      if (!EncodeAdpcmFrom(state, samples, codes, effort, keepGoing)) {
        result.stopped = true;
        return result;
      }
      if (!put(std::move(codes))) {
        result.stopped = true;
        return result;
      }
      done += count;
    }
  } catch (const std::bad_alloc&) {
    result.fault = NoMemoryFault();
  } catch (const std::length_error&) {
    result.fault = NoMemoryFault();
  }
  return result;
}

}  // namespace

WriteResult WriteRewrite(const ArchiveIndex& index, const RewritePlan& plan,
                         const std::vector<Replacement>& replacements, const SampleOpener& open,
                         int effort, unsigned jobs, const RewriteFiles& files,
                         const StopToken& stop, const RewriteProgressReport& progress) {
  const std::span<const IndexedEntry> entries = index.Entries();
  // The records of the appended blocks, in file order, patched where the
  // index found their fields.
  std::vector<Patch> records;
  for (const PlannedBlock& block : plan.Blocks) {
    if (!block.Appended) continue;
    Patch record;
    record.offset = entries[block.Entry].DataFieldsOffset();
    ByteWriter fields(record.bytes.data());
    fields.PutU32(static_cast<std::uint32_t>(block.Position - index.Header().BaseOffset));
    fields.PutU32(static_cast<std::uint32_t>(kSoundHeaderSize + block.CodeBytes));
    records.push_back(record);
  }
  std::sort(records.begin(), records.end(),
            [](const Patch& a, const Patch& b) { return a.offset < b.offset; });

  const auto failed = [](Fault fault) {
    return WriteResult{WriteStatus::Failed, std::move(fault)};
  };
  const Fault readError = FileFault(FaultCode::ReadError, files.BasePath);
  const auto writeError = [&](const platform::Status& write) {
    return failed(FileFault(FaultCode::WriteError, files.OutPath, write.Reason()));
  };
  const WriteResult stopped{WriteStatus::Stopped, std::nullopt};

  constexpr std::size_t kChunk = 1 << 20;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kChunk]);
  if (!buffer) return failed(NoMemoryFault());

  RewriteProgress shown;
  shown.BytesTotal = plan.NewSize;
  for (const PlannedBlock& block : plan.Blocks) shown.SamplesTotal += block.Samples;
  std::atomic<std::uint64_t> samplesDone{0};
  auto report = [&] {
    if (!progress) return;
    shown.SamplesDone = samplesDone.load();
    progress(shown);
  };

  // The blocks in file order: those in place by position, then the appended
  // ones, which the plan already lays out one after the other.
  std::vector<std::size_t> order(plan.Blocks.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return plan.Blocks[a].Position < plan.Blocks[b].Position;
  });

  // The base's bytes from `copied` up to `to`, with the records patched.
  std::uint64_t copied = 0;
  std::size_t first = 0;  // the first record that may still reach the next chunk
  auto copyBaseTo = [&](std::uint64_t to) -> std::optional<WriteResult> {
    while (copied < to) {
      const std::uint64_t at = copied;
      const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, to - at));
      if (!files.Base.ReadAt(at, buffer.get(), length)) return failed(readError);
      while (first < records.size() && records[first].offset + records[first].bytes.size() <= at) {
        ++first;
      }
      for (std::size_t p = first; p < records.size() && records[p].offset < at + length; ++p) {
        const Patch& patch = records[p];
        const std::uint64_t from = std::max(at, patch.offset);
        const std::uint64_t end =
            std::min<std::uint64_t>(at + length, patch.offset + patch.bytes.size());
        if (from < end) {
          std::copy(patch.bytes.begin() + static_cast<std::ptrdiff_t>(from - patch.offset),
                    patch.bytes.begin() + static_cast<std::ptrdiff_t>(end - patch.offset),
                    buffer.get() + (from - at));
        }
      }
      if (platform::Status write = files.Out.Write(buffer.get(), length); !write)
        return writeError(write);
      copied += length;
      shown.BytesWritten += length;
      // The gaps and the tail can be most of the file: report each chunk.
      report();
      if (stop.Requested()) return stopped;
    }
    return std::nullopt;
  };
  auto writeCodes = [&](const std::vector<std::uint8_t>& codes) -> std::optional<WriteResult> {
    if (!codes.empty()) {
      if (platform::Status write = files.Out.Write(codes.data(), codes.size()); !write)
        return writeError(write);
    }
    shown.BytesWritten += codes.size();
    report();
    return std::nullopt;
  };
  // Up to the block's codes: the base, and an appended block's header.
  auto writeUpTo = [&](const PlannedBlock& block) -> std::optional<WriteResult> {
    if (!block.Appended) {
      auto end = copyBaseTo(block.Position + kSoundHeaderSize);
      copied += block.CodeBytes;  // the base's own codes, replaced
      return end;
    }
    if (auto end = copyBaseTo(plan.BaseSize)) return end;
    std::array<std::uint8_t, kSoundHeaderSize> head{};
    if (!files.Base.ReadAt(entries[block.Entry].BlockPosition, head.data(), head.size())) {
      return failed(readError);
    }
    if (platform::Status write = files.Out.Write(head.data(), head.size()); !write)
      return writeError(write);
    shown.BytesWritten += head.size();
    return std::nullopt;
  };
  // One block's encoding, its progress counted into samplesDone as each
  // piece's encoding reports it; each piece's codes to `put`. `onStep` is
  // told at each report, on the encoding's thread.
  auto encode = [&](const PlannedBlock& block,
                    const std::function<bool(std::vector<std::uint8_t>)>& put,
                    const std::function<void()>& onStep) {
    std::size_t counted = 0;  // of the piece being encoded
    return EncodeBlock(
        block, replacements[block.Replacement], open, effort,
        [&](std::size_t done) {
          samplesDone.fetch_add(done - counted);
          counted = done;
          onStep();
          return !stop.Requested();
        },
        [&](std::vector<std::uint8_t> codes) {
          counted = 0;
          return put(std::move(codes));
        });
  };

  // The base's bytes after the last block, and the end told.
  auto finish = [&]() -> WriteResult {
    if (auto end = copyBaseTo(plan.BaseSize)) return *end;
    shown.Entry.reset();
    report();
    return {};
  };

  // The executor goes before the pieces its tasks fill: on any return its
  // threads are joined first, after every task has been told to give up.
  std::deque<Pieces> blocks;  // of the blocks handed over, oldest first
  struct GiveUp {
    std::deque<Pieces>& blocks;
    ~GiveUp() {
      for (Pieces& pieces : blocks) pieces.Abandon();
    }
  };
  OrderedExecutor executor(jobs, stop);
  const GiveUp giveUp{blocks};

  // Nothing to wait for without threads (one job, or none granted): each
  // block is encoded where it is written, its pieces written as they come.
  if (executor.RunsInline()) {
    for (const std::size_t k : order) {
      const PlannedBlock& block = plan.Blocks[k];
      shown.Entry = block.Entry;
      report();
      if (auto end = writeUpTo(block)) return *end;
      std::optional<WriteResult> end;
      const Encoding result = encode(
          block,
          [&](std::vector<std::uint8_t> codes) {
            end = writeCodes(codes);
            return !end && !stop.Requested();
          },
          report);
      if (end) return *end;
      if (result.fault) return failed(*result.fault);
      if (result.stopped) return stopped;
    }
    return finish();
  }

  // Encoding runs ahead of the writing by the executor's capacity, a block a
  // task.
  std::size_t handedOver = 0;
  auto handOver = [&] {
    while (handedOver < order.size() && executor.Outstanding() < executor.Capacity()) {
      const PlannedBlock& block = plan.Blocks[order[handedOver++]];
      Pieces& pieces = blocks.emplace_back();
      executor.Submit([&encode, &block, &pieces] {
        try {
          const Encoding result = encode(
              block, [&](std::vector<std::uint8_t> codes) { return pieces.Push(std::move(codes)); },
              [] {});
          pieces.End(result.fault, result.stopped);
        } catch (...) {
          pieces.End(NoMemoryFault(), false);  // the writer learns of it from the executor
          throw;
        }
      });
    }
  };

  for (std::size_t k = 0; k < order.size(); ++k) {
    handOver();
    const PlannedBlock& block = plan.Blocks[order[k]];
    // Its task, the oldest handed over, is the first a thread takes: named
    // at once, before its first piece is encoded, as with one job.
    shown.Entry = block.Entry;
    report();
    if (auto end = writeUpTo(block)) return *end;
    Pieces& pieces = blocks.front();
    OrderedExecutor::Taken taken = OrderedExecutor::Taken::Ran;
    std::optional<WriteResult> end;
    try {
      // The block's pieces are written as they come, while its task runs;
      // the task is taken once it has ended.
      while (!end) {
        std::optional<std::vector<std::uint8_t>> piece = pieces.Pop(report, stop);
        if (!piece) break;
        end = writeCodes(*piece);
        if (!end && stop.Requested()) end = stopped;
      }
      // A task that will push no more, or must not, is let go at once.
      if (end || stop.Requested()) pieces.Abandon();
      taken = executor.TakeOldest({}, report);
    } catch (const std::bad_alloc&) {
      return failed(NoMemoryFault());
    }
    if (end) return *end;
    if (taken == OrderedExecutor::Taken::Cancelled || pieces.Stopped() || stop.Requested()) {
      return stopped;
    }
    if (pieces.EndFault()) return failed(*pieces.EndFault());
    blocks.pop_front();
  }
  return finish();
}

}  // namespace engine
