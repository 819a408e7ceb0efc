#include "engine/rewrite/RewriteWriter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <new>
#include <stdexcept>

#include "engine/base/OrderedExecutor.h"
#include "engine/codec/AdpcmEncoder.h"
#include "engine/rewrite/ReplacementWave.h"

namespace engine {
namespace {

// The bytes the plan writes over in the base: a record's DataOffset and
// DataSize, where the index read them.
struct Patch {
  std::uint64_t offset = 0;
  std::array<std::uint8_t, 8> bytes{};
};

void PutU32(std::uint8_t* out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) *out++ = static_cast<std::uint8_t>(value >> shift);
}

// One block's codes, chosen on whichever thread.
struct Encoded {
  std::vector<std::uint8_t> codes;
  std::optional<Fault> fault;  // of the replacement's file, or no memory
  bool stopped = false;
};

// Its samples read, padded with silence after a shorter recording, encoded
// and freed. `keepGoing` is asked now and then, with the samples done.
Encoded EncodeBlock(const PlannedBlock& block, const Replacement& replacement,
                    const SampleLoader& load, int effort,
                    const std::function<bool(std::size_t)>& keepGoing) {
  Encoded result;
  if (!BlockFitsInMemory(block.CodeBytes)) {
    result.fault = NoMemoryFault();
    return result;
  }
  const auto codeBytes = static_cast<std::size_t>(block.CodeBytes);
  try {
    std::vector<std::int16_t> samples;
    // Room for the padding too, so that it never moves the samples.
    samples.reserve(2 * codeBytes);
    result.codes.assign(codeBytes, 0);
    WaveStatus status = load(replacement, samples);
    // A file that changed since its layout was read.
    if (status == WaveStatus::Ok &&
        (samples.size() != replacement.Samples || samples.size() > 2 * codeBytes)) {
      status = WaveStatus::ReadError;
    }
    if (status != WaveStatus::Ok) {
      result.fault = WaveFault(status, replacement.Source, {});
      return result;
    }
    if (!block.Appended) samples.resize(2 * codeBytes, 0);
    result.stopped = !EncodeAdpcm(samples, result.codes, effort, keepGoing);
  } catch (const std::bad_alloc&) {
    result.fault = NoMemoryFault();
  } catch (const std::length_error&) {
    result.fault = NoMemoryFault();
  }
  return result;
}

}  // namespace

WriteResult WriteRewrite(const ArchiveIndex& index, const RewritePlan& plan,
                         const std::vector<Replacement>& replacements, const SampleLoader& load,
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
    PutU32(record.bytes.data(),
           static_cast<std::uint32_t>(block.Position - index.Header().BaseOffset));
    PutU32(record.bytes.data() + 4,
           static_cast<std::uint32_t>(SoundHeader::kSize + block.CodeBytes));
    records.push_back(record);
  }
  std::sort(records.begin(), records.end(),
            [](const Patch& a, const Patch& b) { return a.offset < b.offset; });

  const auto failed = [](Fault fault) {
    return WriteResult{WriteStatus::Failed, std::move(fault)};
  };
  const Fault readError = FileFault(FaultCode::ReadError, files.BasePath);
  const auto writeError = [&] {
    return failed(FileFault(FaultCode::WriteError, files.OutPath, platform::LastFileError()));
  };

  constexpr std::size_t kChunk = 1 << 20;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kChunk]);
  if (!buffer) return failed(NoMemoryFault());

  RewriteProgress shown;
  shown.BytesTotal = plan.NewSize;
  for (const PlannedBlock& block : plan.Blocks) shown.SamplesTotal += 2 * block.CodeBytes;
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
      if (!files.Out.Write(buffer.get(), length)) return writeError();
      copied += length;
      shown.BytesWritten += length;
      // The gaps and the tail can be most of the file: report each chunk.
      report();
      if (stop.Requested()) return WriteResult{WriteStatus::Stopped, std::nullopt};
    }
    return std::nullopt;
  };

  // Encoding runs ahead of the writing by the executor's capacity. The
  // executor goes before the slots its tasks fill: on any return its threads
  // are joined first.
  std::deque<Encoded> encoded;  // of the blocks handed over, oldest first
  OrderedExecutor executor(jobs, stop);
  std::size_t handedOver = 0;
  auto handOver = [&] {
    while (handedOver < order.size() && executor.Outstanding() < executor.Capacity()) {
      const PlannedBlock& block = plan.Blocks[order[handedOver++]];
      const Replacement& replacement = replacements[block.Replacement];
      Encoded& slot = encoded.emplace_back();
      executor.Submit(
          [&block, &replacement, &load, effort, &slot, &samplesDone, &stop, &executor, &report] {
            std::size_t counted = 0;
            slot = EncodeBlock(block, replacement, load, effort, [&](std::size_t done) {
              samplesDone.fetch_add(done - counted);
              counted = done;
              // One job encodes on the writer's thread, which may report at once.
              if (executor.RunsInline()) report();
              return !stop.Requested();
            });
            samplesDone.fetch_add(2 * block.CodeBytes -
                                  std::min<std::uint64_t>(counted, 2 * block.CodeBytes));
          });
    }
  };

  for (std::size_t k = 0; k < order.size(); ++k) {
    handOver();
    const PlannedBlock& block = plan.Blocks[order[k]];
    OrderedExecutor::Taken taken = OrderedExecutor::Taken::Ran;
    try {
      taken = executor.TakeOldest(
          [&] {
            shown.Entry = block.Entry;
            report();
          },
          report);
    } catch (const std::bad_alloc&) {
      return failed(NoMemoryFault());
    }
    Encoded result = std::move(encoded.front());
    encoded.pop_front();
    if (taken == OrderedExecutor::Taken::Cancelled || result.stopped) {
      return WriteResult{WriteStatus::Stopped, std::nullopt};
    }
    if (result.fault) return failed(*result.fault);
    if (block.Appended) {
      if (auto end = copyBaseTo(plan.BaseSize)) return *end;
      std::array<std::uint8_t, SoundHeader::kSize> head{};
      if (!files.Base.ReadAt(entries[block.Entry].BlockPosition, head.data(), head.size())) {
        return failed(readError);
      }
      if (!files.Out.Write(head.data(), head.size())) return writeError();
      shown.BytesWritten += head.size();
    } else {
      if (auto end = copyBaseTo(block.Position + SoundHeader::kSize)) return *end;
      copied += result.codes.size();  // the base's own codes, replaced
    }
    if (!result.codes.empty() && !files.Out.Write(result.codes.data(), result.codes.size())) {
      return writeError();
    }
    shown.BytesWritten += result.codes.size();
    report();
  }
  if (auto end = copyBaseTo(plan.BaseSize)) return *end;
  shown.Entry.reset();
  report();
  return {};
}

}  // namespace engine
