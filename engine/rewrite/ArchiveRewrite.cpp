#include "engine/rewrite/ArchiveRewrite.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "engine/codec/AdpcmEncoder.h"
#include "engine/extract/OutputName.h"
#include "platform/Files.h"

namespace engine {
namespace {

// Shell quoting, for the commands a message suggests.
std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string EntryText(const MappedEntry& entry) {
  return "entry " + std::to_string(entry.Index) + " '" + ReadableName(entry.RawName) + "'";
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

// The converted copy's name: "x.wav" becomes "x.16bit.wav" beside it.
std::string ConvertedName(const std::string& path) {
  const std::string stem = path.size() >= 4 ? path.substr(0, path.size() - 4) : path;
  return stem + ".16bit.wav";
}

struct Range {
  std::uint64_t begin = 0, end = 0;
  bool Overlaps(const Range& other) const {
    return begin < other.end && other.begin < end && begin < end && other.begin < other.end;
  }
};

// The bytes the plan writes over in the base, in file order.
struct Patch {
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

double EntrySeconds(const MappedEntry& entry, std::uint64_t samples) {
  if (entry.Format.Channels == 0 || entry.Format.SampleRate == 0) return 0;
  return static_cast<double>(samples) / entry.Format.Channels / entry.Format.SampleRate;
}

std::optional<std::string> CheckReplacementFormat(const WaveFormat& format,
                                                  const MappedEntry& entry,
                                                  const std::string& path) {
  if (format.IsPcm16() && format.Channels == entry.Format.Channels &&
      format.SampleRate == entry.Format.SampleRate) {
    return std::nullopt;
  }
  WaveFormat needed;
  needed.Pcm = true;
  needed.BitsPerSample = 16;
  needed.Channels = entry.Format.Channels;
  needed.SampleRate = entry.Format.SampleRate;
  return "'" + path + "' is " + DescribeWaveFormat(format) + "; " + EntryText(entry) + " needs " +
         DescribeWaveFormat(needed) + ". " + ConversionCommands(entry, path);
}

std::string ConversionCommands(const MappedEntry& entry, const std::string& path) {
  const std::string converted = ConvertedName(path);
  return "Convert it with:\n  ffmpeg -i " + Quoted(path) + " -c:a pcm_s16le -ar " +
         std::to_string(entry.Format.SampleRate) + " -ac " + std::to_string(entry.Format.Channels) +
         " " + Quoted(converted) + " && mv " + Quoted(converted) + " " + Quoted(path) +
         "\nor: sox " + Quoted(path) + " -b 16 -e signed-integer -r " +
         std::to_string(entry.Format.SampleRate) + " -c " + std::to_string(entry.Format.Channels) +
         " " + Quoted(converted) + " && mv " + Quoted(converted) + " " + Quoted(path);
}

std::vector<std::string> PlanRewrite(const DirectoryMap& directory, std::uint64_t baseSize,
                                     const std::vector<Replacement>& replacements, bool allowResize,
                                     RewritePlan& plan) {
  std::vector<std::string> problems;
  plan = {};
  plan.BaseSize = baseSize;
  std::uint64_t end = baseSize;
  // The directory's own bytes, which no code may overwrite.
  Range header{0, ArchiveHeader::kSize};
  if (!directory.Entries.empty()) {
    const MappedEntry& last = directory.Entries.back();
    header.end = last.RecordOffset + DirectoryRecord::kFixedSize + last.RawName.size();
  }
  for (const Replacement& replacement : replacements) {
    const MappedEntry& entry = directory.Entries[replacement.Entry];
    PlannedBlock block;
    block.Entry = replacement.Entry;
    block.Replacement = static_cast<std::size_t>(&replacement - replacements.data());
    const std::uint64_t samples = replacement.Samples;
    const std::uint64_t codeBytes = (samples + 1) / 2;

    // In place only where the codes are this entry's alone.
    const Range codes{entry.Block + SoundHeader::kSize, entry.Block + entry.Record.DataSize};
    const MappedEntry* sharer = nullptr;
    for (const MappedEntry& other : directory.Entries) {
      if (&other != &entry && other.InFile &&
          codes.Overlaps({other.Block, other.Block + other.Record.DataSize})) {
        sharer = &other;
        break;
      }
    }
    const bool overDirectory = codes.Overlaps(header);

    block.Appended = allowResize && (codeBytes != entry.CodeBytes() || sharer || overDirectory);
    if (!block.Appended) {
      if (samples > entry.Samples()) {
        problems.push_back("'" + replacement.Source + "' lasts " +
                           Seconds(EntrySeconds(entry, samples)) + ", longer than " +
                           EntryText(entry) + " (" + Seconds(EntrySeconds(entry, entry.Samples())) +
                           "); give --resize to let the entry's length change");
        continue;
      }
      if (sharer || overDirectory) {
        problems.push_back(EntryText(entry) + " shares its bytes with " +
                           (sharer ? EntryText(*sharer) : std::string("the directory")) +
                           "; give --resize to write '" + replacement.Source +
                           "' as a block of its own");
        continue;
      }
      block.CodeBytes = entry.CodeBytes();
      block.Position = entry.Block;
    } else {
      // The format's limits: 32-bit offsets from BaseOffset and sizes, a
      // position the reader accepts, and a WAV that pcs2wav can write.
      block.CodeBytes = codeBytes;
      block.Position = end;
      const std::uint64_t dataSize = SoundHeader::kSize + codeBytes;
      const std::uint64_t base = directory.Header.BaseOffset;
      if (codeBytes > kMaxCodeBytes || end < base || end - base > 0xFFFFFFFFu ||
          end > 0xFFFFFFFFu || dataSize > 0xFFFFFFFFu) {
        problems.push_back("'" + replacement.Source + "' does not fit " + EntryText(entry) +
                           ": its block would lie beyond the archive's 32-bit offsets and sizes");
        continue;
      }
      end += dataSize;
    }
    plan.Blocks.push_back(std::move(block));
  }
  plan.NewSize = end;
  return problems;
}

bool BlockFitsInMemory(std::uint64_t codeBytes) {
  // The samples are the larger: two for each code byte.
  return codeBytes <= std::vector<std::int16_t>().max_size() / 2;
}

WaveStatus ReadReplacementSamples(platform::InputFile& file, const Replacement& replacement,
                                  std::vector<std::int16_t>& samples) {
  WaveLayout layout;
  if (ReadWaveLayout(file, layout) != WaveStatus::Ok) return WaveStatus::ReadError;
  // Refused before the samples are read: a file that grew since the check
  // would otherwise be read in full, past the room made for its block.
  if (layout.DataSize / 2 != replacement.Samples) return WaveStatus::ReadError;
  return ReadWaveSamples(file, layout, samples);
}

namespace {

// One block's codes: its samples read, padded with silence after a shorter
// recording, encoded and freed. `keepGoing` is asked now and then.
RewriteResult EncodeBlock(const PlannedBlock& block, const Replacement& replacement,
                          const SampleLoader& load, int effort,
                          const std::function<bool(std::size_t)>& keepGoing,
                          std::vector<std::uint8_t>& codes) {
  if (!BlockFitsInMemory(block.CodeBytes)) return {RewriteStatus::NoMemory};
  const auto codeBytes = static_cast<std::size_t>(block.CodeBytes);
  try {
    std::vector<std::int16_t> samples;
    // Room for the padding too, so that it never moves the samples.
    samples.reserve(2 * codeBytes);
    codes.assign(codeBytes, 0);
    if (const WaveStatus status = load(replacement, samples); status != WaveStatus::Ok) {
      return {RewriteStatus::SourceError, block.Replacement, status};
    }
    // A file that changed since its layout was read.
    if (samples.size() != replacement.Samples || samples.size() > 2 * codeBytes) {
      return {RewriteStatus::SourceError, block.Replacement, WaveStatus::ReadError};
    }
    if (!block.Appended) samples.resize(2 * codeBytes, 0);
    return {EncodeAdpcm(samples, codes, effort, keepGoing) ? RewriteStatus::Ok
                                                           : RewriteStatus::Stopped};
  } catch (const std::bad_alloc&) {
    return {RewriteStatus::NoMemory};
  } catch (const std::length_error&) {
    return {RewriteStatus::NoMemory};
  }
}

// The blocks' codes, chosen by worker threads in the order of the file and
// taken by the writer in that order. A worker starts a block only while
// fewer than `window` blocks are encoded or waiting to be written.
class EncodingPipeline {
 public:
  EncodingPipeline(const RewritePlan& plan, const std::vector<Replacement>& replacements,
                   const SampleLoader& load, int effort, std::vector<std::size_t> order,
                   unsigned jobs)
      : plan_(plan),
        replacements_(replacements),
        load_(load),
        effort_(effort),
        order_(std::move(order)),
        slots_(order_.size()),
        window_(std::max(1u, jobs)),
        started_(order_.empty() ? plan.Blocks.size() : order_.front()) {
    if (jobs <= 1 || order_.size() <= 1) return;
    try {
      for (unsigned j = 0; j < std::min<std::size_t>(jobs, order_.size()); ++j) {
        workers_.emplace_back([this] { Work(); });
      }
    } catch (const std::system_error&) {
      // Fewer threads, or none: the writer encodes what no worker takes.
    }
  }
  ~EncodingPipeline() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }
  EncodingPipeline(const EncodingPipeline&) = delete;
  EncodingPipeline& operator=(const EncodingPipeline&) = delete;

  // The blocks done and the block most recently started, with the bytes
  // written; what `progress` returns.
  bool Report(const RewriteProgress& progress, std::uint64_t bytesWritten) {
    std::unique_lock lock(mutex_);
    const std::size_t done = done_, started = started_;
    lock.unlock();
    return progress(done, started, bytesWritten);
  }

  // Waits for the k-th block in file order; its result, and its codes in
  // `codes`. After anything but Ok the pipeline is done.
  RewriteResult Take(std::size_t k, std::vector<std::uint8_t>& codes,
                     const RewriteProgress& progress, std::uint64_t bytesWritten) {
    const std::size_t index = order_[k];
    if (workers_.empty()) {
      // No worker: this thread encodes each block itself.
      started_ = index;
      if (progress && !progress(done_, index, bytesWritten)) return {RewriteStatus::Stopped};
      std::function<bool(std::size_t)> keepGoing;
      if (progress) keepGoing = [&](std::size_t) { return progress(done_, index, bytesWritten); };
      const RewriteResult result =
          EncodeBlock(plan_.Blocks[index], ReplacementOf(index), load_, effort_, keepGoing, codes);
      if (result.Status == RewriteStatus::Ok) ++done_;
      return result;
    }
    std::unique_lock lock(mutex_);
    while (slots_[index].state != State::Finished && !stop_) {
      changed_.wait_for(lock, std::chrono::milliseconds(50));
      if (!progress) continue;
      const std::size_t done = done_, started = started_;
      lock.unlock();
      const bool keepGoing = progress(done, started, bytesWritten);
      lock.lock();
      if (!keepGoing) stop_ = true;
    }
    RewriteResult result = slots_[index].result;
    if (slots_[index].state != State::Finished || result.Status == RewriteStatus::Stopped) {
      // Stopped by the user, or by another block's failure.
      result =
          failure_.Status != RewriteStatus::Ok ? failure_ : RewriteResult{RewriteStatus::Stopped};
    }
    codes.swap(slots_[index].codes);
    slots_[index].codes = {};
    ++written_;
    lock.unlock();
    changed_.notify_all();
    return result;
  }

 private:
  enum class State { Waiting, Running, Finished };
  struct Slot {
    State state = State::Waiting;
    RewriteResult result;
    std::vector<std::uint8_t> codes;
  };

  const Replacement& ReplacementOf(std::size_t block) const {
    return replacements_[plan_.Blocks[block].Replacement];
  }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock,
                    [&] { return stop_ || next_ >= order_.size() || next_ < written_ + window_; });
      if (stop_ || next_ >= order_.size()) return;
      const std::size_t index = order_[next_++];
      slots_[index].state = State::Running;
      started_ = index;
      lock.unlock();
      changed_.notify_all();
      std::vector<std::uint8_t> codes;
      const RewriteResult result = EncodeBlock(
          plan_.Blocks[index], ReplacementOf(index), load_, effort_,
          [&](std::size_t) { return !stop_.load(); }, codes);
      lock.lock();
      slots_[index].result = result;
      slots_[index].codes = std::move(codes);
      slots_[index].state = State::Finished;
      if (result.Status == RewriteStatus::Ok) {
        ++done_;
      } else if (result.Status != RewriteStatus::Stopped) {
        // The other blocks stop; the writer reports this one.
        if (failure_.Status == RewriteStatus::Ok) failure_ = result;
        stop_ = true;
      }
      changed_.notify_all();
    }
  }

  const RewritePlan& plan_;
  const std::vector<Replacement>& replacements_;
  const SampleLoader& load_;
  const int effort_;
  const std::vector<std::size_t> order_;
  std::vector<Slot> slots_;
  const std::size_t window_;
  // The block most recently started; before any, the first that will be, as
  // one job names it; plan_.Blocks.size() when there are none.
  std::size_t started_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;           // the next block in file order to start
  std::size_t written_ = 0;        // blocks taken by the writer
  std::size_t done_ = 0;           // blocks whose codes are chosen
  std::atomic<bool> stop_{false};  // set under the lock; the encoders read it without
  RewriteResult failure_;
  std::vector<std::thread> workers_;
};

}  // namespace

RewriteResult WriteRewrite(const DirectoryMap& directory, const RewritePlan& plan,
                           const std::vector<Replacement>& replacements, const SampleLoader& load,
                           int effort, unsigned jobs, platform::InputFile& base,
                           platform::OutputFile& out, const RewriteProgress& progress) {
  // The records of the appended blocks, in file order.
  std::vector<Patch> records;
  for (const PlannedBlock& block : plan.Blocks) {
    if (!block.Appended) continue;
    const MappedEntry& entry = directory.Entries[block.Entry];
    Patch record;
    record.offset = entry.RecordOffset + DirectoryRecord::kNameOffset + entry.RawName.size();
    PutU32(record.bytes, static_cast<std::uint32_t>(block.Position - directory.Header.BaseOffset));
    PutU32(record.bytes, static_cast<std::uint32_t>(SoundHeader::kSize + block.CodeBytes));
    records.push_back(std::move(record));
  }
  std::sort(records.begin(), records.end(),
            [](const Patch& a, const Patch& b) { return a.offset < b.offset; });

  constexpr std::size_t kChunk = 1 << 20;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kChunk]);
  if (!buffer) return {RewriteStatus::NoMemory};
  // The blocks in file order: those in place by position, then the appended
  // ones, which the plan already lays out one after the other.
  std::vector<std::size_t> order(plan.Blocks.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return plan.Blocks[a].Position < plan.Blocks[b].Position;
  });
  EncodingPipeline pipeline(plan, replacements, load, effort, order, jobs);
  // The base's bytes from `copied` up to `to`, with the records patched.
  std::uint64_t copied = 0, written = 0;
  std::size_t first = 0;  // the first record that may still reach the next chunk
  auto copyBaseTo = [&](std::uint64_t to) -> RewriteStatus {
    while (copied < to) {
      const std::uint64_t at = copied;
      const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, to - at));
      if (!base.ReadAt(at, buffer.get(), length)) return RewriteStatus::ReadError;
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
      if (!out.Write(buffer.get(), length)) return RewriteStatus::WriteError;
      copied += length;
      written += length;
      // The gaps and the tail can be most of the file: report each chunk.
      if (progress && !pipeline.Report(progress, written)) return RewriteStatus::Stopped;
    }
    return RewriteStatus::Ok;
  };

  std::vector<std::uint8_t> codes;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const PlannedBlock& block = plan.Blocks[order[k]];
    const RewriteResult result = pipeline.Take(k, codes, progress, written);
    if (result.Status != RewriteStatus::Ok) return result;
    if (block.Appended) {
      if (const RewriteStatus status = copyBaseTo(plan.BaseSize); status != RewriteStatus::Ok) {
        return {status};
      }
      std::array<std::uint8_t, SoundHeader::kSize> head{};
      if (!base.ReadAt(directory.Entries[block.Entry].Block, head.data(), head.size())) {
        return {RewriteStatus::ReadError};
      }
      if (!out.Write(head.data(), head.size())) return {RewriteStatus::WriteError};
      written += head.size();
    } else {
      if (const RewriteStatus status = copyBaseTo(block.Position + SoundHeader::kSize);
          status != RewriteStatus::Ok) {
        return {status};
      }
      copied += codes.size();  // the base's own codes, replaced
    }
    if (!codes.empty() && !out.Write(codes.data(), codes.size())) {
      return {RewriteStatus::WriteError};
    }
    written += codes.size();
    codes = {};
  }
  return {copyBaseTo(plan.BaseSize)};
}

}  // namespace engine
