#include "engine/rewrite/RewriteWriter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <new>
#include <stdexcept>

#include "engine/base/ByteReader.h"
#include "engine/base/OrderedPipeline.h"
#include "engine/codec/AdpcmEncoder.h"

namespace engine {
namespace {

// The bytes the plan writes over in the base: a record's DataOffset and
// DataSize, where the index read them.
struct Patch {
  std::uint64_t Offset = 0;
  std::array<std::uint8_t, 8> Bytes{};
};

// The records of the appended blocks, in file order, patched where the index
// found their fields.
std::vector<Patch> PatchedRecords(const ArchiveIndex& index, const RewritePlan& plan) {
  std::vector<Patch> records;
  for (const PlannedBlock& block : plan.Blocks) {
    if (!block.Appended) continue;
    Patch record;
    record.Offset = index.Entries()[block.Entry].DataFieldsOffset();
    ByteWriter fields(record.Bytes.data());
    fields.PutU32(static_cast<std::uint32_t>(block.Position - index.Header().BaseOffset));
    fields.PutU32(static_cast<std::uint32_t>(kSoundHeaderSize + block.CodeBytes));
    records.push_back(record);
  }
  std::sort(records.begin(), records.end(),
            [](const Patch& a, const Patch& b) { return a.Offset < b.Offset; });
  return records;
}

// The blocks in file order: those in place by position, then the appended
// ones, which the plan already lays out one after the other.
std::vector<std::size_t> FileOrder(const RewritePlan& plan) {
  std::vector<std::size_t> order(plan.Blocks.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return plan.Blocks[a].Position < plan.Blocks[b].Position;
  });
  return order;
}

using Codes = std::vector<std::uint8_t>;

// How a block's encoding ended: its fault, if any, else whether a stop or
// the writer ended it early.
struct Encoding {
  std::optional<Fault> Cause;
  bool Stopped = false;
};

using Pipeline = OrderedPipeline<Encoding, Codes>;

// One block's samples read, padded with silence after a shorter recording,
// and encoded a piece at a time, each from where the last left the decoder;
// each piece's codes handed on through the pipeline's feed, its progress
// counted into `samplesDone` as the encoder reports it. On whichever thread.
class BlockEncoding {
 public:
  BlockEncoding(const PlannedBlock& block, const Replacement& replacement, const SampleOpener& open,
                int effort, const StopToken& stop, std::atomic<std::uint64_t>& samplesDone,
                Pipeline::Feed& feed)
      : block_(block),
        replacement_(replacement),
        open_(open),
        effort_(effort),
        stop_(stop),
        samplesDone_(samplesDone),
        feed_(feed) {}

  Encoding Run() {
    try {
      std::unique_ptr<SampleSource> source;
      if (const WaveStatus status = open_(replacement_, source); status != WaveStatus::Ok) {
        return {WaveFault(status, replacement_.Source, {})};
      }
      // Without --resize the block keeps its length: its samples past the
      // recording are silence.
      for (std::uint64_t done = 0; done < block_.Samples;) {
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(kSamplesPerPiece, block_.Samples - done));
        if (const WaveStatus status = ReadPiece(*source, done, count); status != WaveStatus::Ok) {
          return {WaveFault(status, replacement_.Source, {})};
        }
        Codes codes((count + 1) / 2);
        counted_ = 0;
        if (!EncodeAdpcmFrom(state_, samples_, codes, effort_,
                             [this](std::size_t piece) { return Moved(piece); }) ||
            !feed_.Put(std::move(codes))) {
          return {std::nullopt, true};
        }
        done += count;
      }
    } catch (const std::bad_alloc&) {
      return {NoMemoryFault()};
    } catch (const std::length_error&) {
      return {NoMemoryFault()};
    }
    return {};
  }

 private:
  // The piece's samples from `done` on, silence past the recording.
  WaveStatus ReadPiece(SampleSource& source, std::uint64_t done, std::size_t count) {
    samples_.assign(count, 0);
    if (done >= replacement_.Samples) return WaveStatus::Ok;
    const auto given =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, replacement_.Samples - done));
    return source.Read(done, std::span(samples_).first(given));
  }

  // The encoder's report: `piece` samples of this piece done. Whether to go on.
  bool Moved(std::size_t piece) {
    samplesDone_.fetch_add(piece - counted_);
    counted_ = piece;
    feed_.Moved();
    return !stop_.Requested();
  }

  const PlannedBlock& block_;
  const Replacement& replacement_;
  const SampleOpener& open_;
  const int effort_;
  const StopToken& stop_;
  std::atomic<std::uint64_t>& samplesDone_;
  Pipeline::Feed& feed_;
  DecoderState state_;
  std::vector<std::int16_t> samples_;
  std::size_t counted_ = 0;  // of the piece being encoded
};

// The writing of one new archive, its steps in file order: the base copied
// up to each block, the block's codes written as its encoding hands them
// on, the rest of the base, the progress told on the way.
class ArchiveWriting {
 public:
  ArchiveWriting(const ArchiveIndex& index, const RewritePlan& plan,
                 const std::vector<Replacement>& replacements, const SampleOpener& open, int effort,
                 unsigned jobs, const RewriteFiles& files, const StopToken& stop,
                 const RewriteProgressReport& progress)
      : index_(index),
        plan_(plan),
        replacements_(replacements),
        open_(open),
        effort_(effort),
        files_(files),
        stop_(stop),
        progress_(progress),
        records_(PatchedRecords(index, plan)),
        order_(FileOrder(plan)),
        buffer_(new (std::nothrow) std::uint8_t[kChunk]),
        pipeline_(jobs, stop) {
    shown_.BytesTotal = plan.NewSize;
    for (const PlannedBlock& block : plan.Blocks) shown_.SamplesTotal += block.Samples;
    taking_.Take = [this](Codes& codes) { return TakeCodes(codes); };
    taking_.Tick = [this] { Report(); };
  }

  WriteResult Run() {
    if (!buffer_) return Failure(NoMemoryFault());
    for (const std::size_t k : order_) {
      HandOver();
      // Its task, the oldest handed over, is the first a thread takes: named
      // at once, before its first piece is encoded.
      const PlannedBlock& block = plan_.Blocks[k];
      shown_.Entry = block.Entry;
      Report();
      if (auto end = WriteUpTo(block)) return *end;
      if (auto end = WriteBlock()) return *end;
    }
    if (auto end = CopyBaseTo(plan_.BaseSize)) return *end;
    shown_.Entry.reset();
    Report();
    return {};
  }

 private:
  static constexpr std::size_t kChunk = 1 << 20;

  static WriteResult Failure(Fault fault) { return {WriteStatus::Failed, std::move(fault)}; }
  static WriteResult Stopped() { return {WriteStatus::Stopped, std::nullopt}; }
  WriteResult ReadError() const {
    return Failure(FileFault(FaultCode::ReadError, files_.BasePath));
  }
  WriteResult WriteError(const platform::Status& write) const {
    return Failure(FileFault(FaultCode::WriteError, files_.OutPath, write.Reason()));
  }

  void Report() {
    if (!progress_) return;
    shown_.SamplesDone = samplesDone_.load();
    progress_(shown_);
  }

  // Encoding runs ahead of the writing by the pipeline's capacity, a block
  // a task.
  void HandOver() {
    while (handedOver_ < order_.size() && pipeline_.HasRoom()) {
      const PlannedBlock& block = plan_.Blocks[order_[handedOver_++]];
      pipeline_.Submit([this, &block](Pipeline::Feed& feed) {
        return BlockEncoding(block, replacements_[block.Replacement], open_, effort_, stop_,
                             samplesDone_, feed)
            .Run();
      });
    }
  }

  // Up to the block's codes: the base, and an appended block's header.
  std::optional<WriteResult> WriteUpTo(const PlannedBlock& block) {
    if (!block.Appended) {
      auto end = CopyBaseTo(block.Position + kSoundHeaderSize);
      copied_ += block.CodeBytes;  // the base's own codes, replaced
      return end;
    }
    if (auto end = CopyBaseTo(plan_.BaseSize)) return end;
    std::array<std::uint8_t, kSoundHeaderSize> head{};
    if (!files_.Base.ReadAt(index_.Entries()[block.Entry].BlockPosition, head.data(),
                            head.size())) {
      return ReadError();
    }
    if (platform::Status write = files_.Out.Write(head.data(), head.size()); !write) {
      return WriteError(write);
    }
    shown_.BytesWritten += head.size();
    return std::nullopt;
  }

  // The oldest block's codes, written as they come while its task runs; the
  // task taken once it has ended.
  std::optional<WriteResult> WriteBlock() {
    ending_.reset();
    std::optional<Encoding> encoded;
    try {
      encoded = pipeline_.TakeOldest(taking_);
    } catch (const std::bad_alloc&) {
      return Failure(NoMemoryFault());
    }
    if (ending_) return ending_;
    if (!encoded || encoded->Stopped || stop_.Requested()) return Stopped();
    if (encoded->Cause) return Failure(*encoded->Cause);
    return std::nullopt;
  }

  // A piece of the oldest block's codes; false when the writing must end
  // there (ending_ says how).
  bool TakeCodes(const Codes& codes) {
    if (!codes.empty()) {
      if (platform::Status write = files_.Out.Write(codes.data(), codes.size()); !write) {
        ending_ = WriteError(write);
        return false;
      }
    }
    shown_.BytesWritten += codes.size();
    Report();
    if (stop_.Requested()) {
      ending_ = Stopped();
      return false;
    }
    return true;
  }

  // The base's bytes from copied_ up to `to`, with the records patched.
  std::optional<WriteResult> CopyBaseTo(std::uint64_t to) {
    while (copied_ < to) {
      const std::uint64_t at = copied_;
      const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, to - at));
      if (!files_.Base.ReadAt(at, buffer_.get(), length)) return ReadError();
      PatchChunk(at, length);
      if (platform::Status write = files_.Out.Write(buffer_.get(), length); !write) {
        return WriteError(write);
      }
      copied_ += length;
      shown_.BytesWritten += length;
      // The gaps and the tail can be most of the file: report each chunk.
      Report();
      if (stop_.Requested()) return Stopped();
    }
    return std::nullopt;
  }

  // The records' new fields over the chunk of the base read at `at`.
  void PatchChunk(std::uint64_t at, std::size_t length) {
    while (firstRecord_ < records_.size() &&
           records_[firstRecord_].Offset + records_[firstRecord_].Bytes.size() <= at) {
      ++firstRecord_;
    }
    for (std::size_t p = firstRecord_; p < records_.size() && records_[p].Offset < at + length;
         ++p) {
      const Patch& patch = records_[p];
      const std::uint64_t from = std::max(at, patch.Offset);
      const std::uint64_t end =
          std::min<std::uint64_t>(at + length, patch.Offset + patch.Bytes.size());
      if (from < end) {
        std::copy(patch.Bytes.begin() + static_cast<std::ptrdiff_t>(from - patch.Offset),
                  patch.Bytes.begin() + static_cast<std::ptrdiff_t>(end - patch.Offset),
                  buffer_.get() + (from - at));
      }
    }
  }

  const ArchiveIndex& index_;
  const RewritePlan& plan_;
  const std::vector<Replacement>& replacements_;
  const SampleOpener& open_;
  const int effort_;
  const RewriteFiles& files_;
  const StopToken& stop_;
  const RewriteProgressReport& progress_;
  const std::vector<Patch> records_;
  const std::vector<std::size_t> order_;  // into plan_.Blocks
  const std::unique_ptr<std::uint8_t[]> buffer_;
  RewriteProgress shown_;
  std::atomic<std::uint64_t> samplesDone_{0};  // added to by the encodings' threads
  std::uint64_t copied_ = 0;                   // of the base
  std::size_t firstRecord_ = 0;  // the first record that may still reach the next chunk
  std::size_t handedOver_ = 0;   // into order_
  Pipeline::Taking taking_;
  std::optional<WriteResult> ending_;  // what ends the writing inside a block
  // Last: it goes first, its threads joined before what its tasks use.
  Pipeline pipeline_;
};

}  // namespace

WriteResult WriteRewrite(const ArchiveIndex& index, const RewritePlan& plan,
                         const std::vector<Replacement>& replacements, const SampleOpener& open,
                         int effort, unsigned jobs, const RewriteFiles& files,
                         const StopToken& stop, const RewriteProgressReport& progress) {
  return ArchiveWriting(index, plan, replacements, open, effort, jobs, files, stop, progress).Run();
}

}  // namespace engine
