/*
 * Replaces the audio of chosen archive entries in three steps that run in order: plan, encode,
 * write. Planning decides whether each recording goes over its entry's old codes or into a new
 * block past the end of the base, and collects the refusals. Encoding fills the codes of the
 * planned blocks, on several threads if asked. Writing streams the base to the output with patches
 * laid over it, then adds the new blocks; the base is only read.
 */
#include "engine/ArchiveRewrite.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "engine/AdpcmEncoder.h"
#include "engine/OutputName.h"
#include "platform/Files.h"

namespace engine {
namespace {

// Shell quoting, for the commands a message suggests.
std::string Quoted(std::string_view text) {
  // A quote cannot be escaped inside single quotes, so it closes the string, adds an escaped quote
  // and reopens it.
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

// Half-open. An empty or inverted range overlaps nothing, which covers an entry whose DataSize is
// no larger than its sound header.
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

// Little-endian: 0x01020304 is appended as 04 03 02 01.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

// Samples are counted over all channels: 88200 stereo samples at 44100 Hz last 88200 / 2 / 44100 =
// 1 second. A zero channel count or rate gives 0 instead of a division by zero.
double EntrySeconds(const MappedEntry& entry, std::uint64_t samples) {
  if (entry.Format.Channels == 0 || entry.Format.SampleRate == 0) return 0;
  return static_cast<double>(samples) / entry.Format.Channels / entry.Format.SampleRate;
}

// No value means the recording can be used as it is. The suggested commands convert into a second
// file and move it over the first only on success, so the tool never writes the file it is
// reading.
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
  const std::string converted = ConvertedName(path);
  return "'" + path + "' is " + DescribeWaveFormat(format) + "; " + EntryText(entry) + " needs " +
         DescribeWaveFormat(needed) + ". Convert it with:\n  ffmpeg -i " + Quoted(path) +
         " -c:a pcm_s16le -ar " + std::to_string(entry.Format.SampleRate) + " -ac " +
         std::to_string(entry.Format.Channels) + " " + Quoted(converted) + " && mv " +
         Quoted(converted) + " " + Quoted(path) + "\nor: sox " + Quoted(path) +
         " -b 16 -e signed-integer -r " + std::to_string(entry.Format.SampleRate) + " -c " +
         std::to_string(entry.Format.Channels) + " " + Quoted(converted) + " && mv " +
         Quoted(converted) + " " + Quoted(path);
}

// Each Entry must be a valid index into the directory. A refused replacement adds a problem and no
// block, so the plan covers every replacement only when the returned list is empty.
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
    const std::uint64_t samples = replacement.Samples.size();
    const std::uint64_t codeBytes = (samples + 1) / 2;

    // In place only where the codes are this entry's alone.
    const Range codes{entry.Block + SoundHeader::kSize, entry.Block + entry.Record.DataSize};
    // The other entry's whole block counts, header included, since codes written over its header
    // would damage it as well.
    const MappedEntry* sharer = nullptr;
    for (const MappedEntry& other : directory.Entries) {
      if (&other != &entry && other.InFile &&
          codes.Overlaps({other.Block, other.Block + other.Record.DataSize})) {
        sharer = &other;
        break;
      }
    }
    const bool overDirectory = codes.Overlaps(header);

    // Even with resizing allowed, a recording that needs the same number of code bytes stays in
    // place if nothing shares them. For a block of 100 code bytes, 199 or 200 samples fit exactly,
    // while 201 need 101 and move to the end.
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
      // Stored offsets are unsigned, so a position before BaseOffset is refused before the
      // subtraction can wrap.
      if (codeBytes > kMaxCodeBytes || end < base || end - base > 0xFFFFFFFFu ||
          end > 0xFFFFFFFFu || dataSize > 0xFFFFFFFFu) {
        problems.push_back("'" + replacement.Source + "' does not fit " + EntryText(entry) +
                           ": its block would lie beyond the archive's 32-bit offsets and sizes");
        continue;
      }
      // Blocks are stacked in plan order: on a base of 1000 bytes, data sizes of 300 and 200 give
      // positions 1000 and 1300 and a NewSize of 1500. WriteRewrite appends in this same order
      // without seeking.
      end += dataSize;
    }
    plan.Blocks.push_back(std::move(block));
  }
  plan.NewSize = end;
  return problems;
}

namespace {

// One block's codes; `keepGoing` is asked now and then while it runs.
EncodeOutcome EncodeBlock(PlannedBlock& block, const Replacement& replacement, int effort,
                          const std::function<bool(std::size_t)>& keepGoing) {
  // Both buffers must be addressable: a 32-bit system cannot hold every entry.
  if (block.CodeBytes > SIZE_MAX / 4) return EncodeOutcome::NoMemory;
  const auto codeBytes = static_cast<std::size_t>(block.CodeBytes);
  // Declared outside the try block because samples may point into it until the encoder returns.
  std::vector<std::int16_t> padded;
  std::span<const std::int16_t> samples = replacement.Samples;
  try {
    // Silence after a shorter recording.
    if (!block.Appended && samples.size() < 2 * codeBytes) {
      // EncodeAdpcm insists on (samples + 1) / 2 code bytes, so 150 samples for a block of 100
      // code bytes get 50 zeros.
      padded.assign(samples.begin(), samples.end());
      padded.resize(2 * codeBytes, 0);
      samples = padded;
    }
    block.Codes.assign(codeBytes, 0);
  } catch (const std::bad_alloc&) {
    return EncodeOutcome::NoMemory;
  }
  return EncodeAdpcm(samples, block.Codes, effort, keepGoing) ? EncodeOutcome::Done
                                                              : EncodeOutcome::Stopped;
}

}  // namespace

// Workers need no lock on the plan: each block belongs to one worker, which writes only that
// block's Codes, and Blocks is not resized meanwhile. After any outcome but Done some blocks may
// lack their codes, so the plan is not ready to be written.
EncodeOutcome EncodeRewrite(RewritePlan& plan, const std::vector<Replacement>& replacements,
                            int effort, unsigned jobs, const RewriteProgress& progress) {
  auto replacementOf = [&](const PlannedBlock& block) -> const Replacement& {
    // Matched by entry, not by position, as refused replacements have no block. The result is used
    // unchecked, so the plan must come from these same replacements.
    return *std::find_if(replacements.begin(), replacements.end(),
                         [&](const Replacement& r) { return r.Entry == block.Entry; });
  };
  const std::size_t count = plan.Blocks.size();
  if (jobs <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      if (progress && !progress(i, i)) return EncodeOutcome::Stopped;
      std::function<bool(std::size_t)> keepGoing;
      if (progress) keepGoing = [&](std::size_t) { return progress(i, i); };
      const EncodeOutcome outcome =
          EncodeBlock(plan.Blocks[i], replacementOf(plan.Blocks[i]), effort, keepGoing);
      if (outcome != EncodeOutcome::Done) return outcome;
    }
    return EncodeOutcome::Done;
  }

  // Workers take the blocks in order; only the calling thread reports.
  std::atomic<std::size_t> next{0}, done{0}, started{0};
  // Setting stop ends the workers' loops and also the blocks in progress, as the encoder polls it
  // every 16384 samples.
  std::atomic<bool> stop{false}, noMemory{false};
  std::mutex mutex;
  std::condition_variable changed;
  auto work = [&] {
    for (std::size_t i; !stop && (i = next++) < count;) {
      started = i;
      const EncodeOutcome outcome = EncodeBlock(plan.Blocks[i], replacementOf(plan.Blocks[i]),
                                                effort, [&](std::size_t) { return !stop.load(); });
      // Assigned right to left, stop before noMemory, so noMemory is conclusive only once the
      // workers are joined.
      if (outcome == EncodeOutcome::NoMemory) noMemory = stop = true;
      {
        // Locked even when nothing is counted: otherwise the notification could fall between the
        // calling thread's test of done and stop and its wait, and be missed.
        std::lock_guard lock(mutex);
        if (outcome == EncodeOutcome::Done) ++done;
      }
      changed.notify_one();
    }
  };
  std::vector<std::thread> workers;
  try {
    for (unsigned j = 0; j < std::min<std::size_t>(jobs, count); ++j) workers.emplace_back(work);
  } catch (const std::system_error&) {
    // If some threads did start, they draw all the blocks from the shared counter; only with none
    // does the serial path take over.
    if (workers.empty()) return EncodeRewrite(plan, replacements, effort, 1, progress);
  }
  {
    std::unique_lock lock(mutex);
    while (done < count && !stop) {
      // The timeout has progress asked about every 50 ms even while no block finishes, so a
      // request to stop is noticed during a long one.
      changed.wait_for(lock, std::chrono::milliseconds(50));
      lock.unlock();
      if (progress && !progress(done, started)) stop = true;
      lock.lock();
    }
  }
  for (std::thread& worker : workers) worker.join();
  if (noMemory) return EncodeOutcome::NoMemory;
  // A stop that arrives after the last block has finished still counts as Done.
  return done == count ? EncodeOutcome::Done : EncodeOutcome::Stopped;
}

// Expects the base and directory the plan was made from, with Codes already filled by
// EncodeRewrite. The output is written front to back, so on any status but Ok it may already hold
// part of the archive.
RewriteStatus WriteRewrite(const DirectoryMap& directory, const RewritePlan& plan,
                           platform::InputFile& base, platform::OutputFile& out) {
  std::vector<Patch> patches;
  for (const PlannedBlock& block : plan.Blocks) {
    const MappedEntry& entry = directory.Entries[block.Entry];
    if (block.Appended) {
      Patch record;
      // Only the two fields after the name change, offset then size. The offset is relative to
      // BaseOffset: with a BaseOffset of 100, position 1000 is stored as 900. PlanRewrite's limits
      // keep both values within 32 bits.
      record.offset = entry.RecordOffset + DirectoryRecord::kNameOffset + entry.RawName.size();
      PutU32(record.bytes,
             static_cast<std::uint32_t>(block.Position - directory.Header.BaseOffset));
      PutU32(record.bytes, static_cast<std::uint32_t>(SoundHeader::kSize + block.CodeBytes));
      patches.push_back(std::move(record));
    } else {
      patches.push_back({block.Position + SoundHeader::kSize, block.Codes});
    }
  }
  // The chunk loop drops finished patches from the front and stops at the first one past the
  // chunk, which works only in file order.
  std::sort(patches.begin(), patches.end(),
            [](const Patch& a, const Patch& b) { return a.offset < b.offset; });

  constexpr std::size_t kChunk = 1 << 20;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kChunk]);
  if (!buffer) return RewriteStatus::NoMemory;
  std::size_t first = 0;  // the first patch that may still reach this chunk
  for (std::uint64_t at = 0; at < plan.BaseSize;) {
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, plan.BaseSize - at));
    if (!base.ReadAt(at, buffer.get(), length)) return RewriteStatus::ReadError;
    // A patch that crosses a chunk boundary stays first and is copied in parts. With 8 bytes at
    // offset 1048570, the first chunk takes 6 and the next, starting at 1048576, takes the last 2.
    while (first < patches.size() && patches[first].offset + patches[first].bytes.size() <= at) {
      ++first;
    }
    for (std::size_t p = first; p < patches.size() && patches[p].offset < at + length; ++p) {
      const Patch& patch = patches[p];
      const std::uint64_t from = std::max(at, patch.offset);
      const std::uint64_t to =
          std::min<std::uint64_t>(at + length, patch.offset + patch.bytes.size());
      if (from < to) {
        std::copy(patch.bytes.begin() + static_cast<std::ptrdiff_t>(from - patch.offset),
                  patch.bytes.begin() + static_cast<std::ptrdiff_t>(to - patch.offset),
                  buffer.get() + (from - at));
      }
    }
    if (!out.Write(buffer.get(), length)) return RewriteStatus::WriteError;
    at += length;
  }
  for (const PlannedBlock& block : plan.Blocks) {
    if (!block.Appended) continue;
    // A new block opens with the entry's old sound header, so the format carries over; the old
    // block's bytes stay in the output, though this entry's record no longer points there.
    std::array<std::uint8_t, SoundHeader::kSize> head{};
    if (!base.ReadAt(directory.Entries[block.Entry].Block, head.data(), head.size())) {
      return RewriteStatus::ReadError;
    }
    if (!out.Write(head.data(), head.size()) ||
        (!block.Codes.empty() && !out.Write(block.Codes.data(), block.Codes.size()))) {
      return RewriteStatus::WriteError;
    }
  }
  return RewriteStatus::Ok;
}

}  // namespace engine
