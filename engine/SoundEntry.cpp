/*
 * Recognises a sound block, reads its format fields and turns its codes into a WAV file. The work
 * passes through a PreparedEntry: PrepareEntry fills it with either a written temporary file or a
 * notice, and FinishEntry must follow to commit that file and make the host calls. ConvertEntry
 * runs both in a row, while the parallel walk calls them on different threads.
 */
#include "engine/SoundEntry.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "engine/AdpcmDecoder.h"
#include "engine/ByteReader.h"
#include "engine/Messages.h"
#include "engine/OutputName.h"
#include "engine/WaveHeader.h"
#include "vcl/Files.h"

namespace engine {

bool IsSoundEntry(std::span<const std::uint8_t> block) {
  // The length is tested first, so a block under four bytes, even an empty one, is refused without
  // reading past its end.
  return block.size() >= kSoundTag.size() &&
         std::equal(kSoundTag.begin(), kSoundTag.end(), block.begin());
}

std::optional<SoundHeader> ParseSoundHeader(std::span<const std::uint8_t> block) {
  if (block.size() < SoundHeader::kSize) return std::nullopt;
  ByteReader in(block);
  SoundHeader header;
  // From offset 46 the five reads take 2 + 4 + 4 + 2 + 2 = 14 bytes and end at 60, so the size
  // check above covers them all.
  in.Skip(SoundHeader::kFormatOffset);
  in.ReadU16(header.Channels);
  in.ReadU32(header.SampleRate);
  in.ReadU32(header.ByteRate);
  in.ReadU16(header.BlockAlign);
  in.ReadU16(header.BitsPerSample);
  return header;
}

namespace {

// The sound's format fields go to the output unchanged, whatever they say.
PcmFormat OutputFormat(const SoundHeader& sound) {
  return {sound.Channels, sound.SampleRate, sound.ByteRate, sound.BlockAlign, sound.BitsPerSample};
}

}  // namespace

PreparedEntry PrepareEntry(const std::string& outputDir, std::span<const std::uint8_t> block,
                           const DirectoryRecord& record,
                           const std::optional<vcl::FileIdentity>& archive) {
  const std::string_view name = record.EntryName();
  PreparedEntry entry;
  // Moves the whole entry out, because its unique_ptr cannot be copied; `entry` must not be used
  // after a call, so each call is returned at once.
  auto fail = [&](EntryResult result, std::string notice) {
    entry.result = result;
    entry.notice = std::move(notice);
    entry.file.reset();  // removes the temporary file
    return std::move(entry);
  };
  const std::optional<SoundHeader> format = ParseSoundHeader(block);
  if (!format) return fail(EntryResult::PassedOver, messages::kBrokenEntry + ReadableName(name));
  // Cannot wrap after the size check; a block of exactly 60 bytes gives 0 codes and a WAV file
  // with no samples.
  const std::uint64_t codeBytes = block.size() - SoundHeader::kSize;
  if (codeBytes > kMaxCodeBytes) {
    return fail(EntryResult::PassedOver, messages::kEntryTooLarge + ReadableName(name));
  }
  // At the limit, 1073741814 codes give 4294967256 bytes, which fits 32 bits; the count also fits
  // the signed parameter of DecodeBytes below.
  const auto dataSize = static_cast<std::uint32_t>(codeBytes * 4);

  const std::optional<std::string> relative = OutputRelativePath(name);
  entry.file = relative ? vcl::CreateOutputFile(outputDir, *relative, archive) : nullptr;
  if (!entry.file) {
    if (relative) entry.reason = vcl::LastFileError();
    return fail(EntryResult::Fatal, messages::kOpenError + ReadableName(name));
  }

  // The header and the samples in one buffer and one write. Not cleared:
  // every byte is written before the file is.
  const auto header = WaveHeader::Build(OutputFormat(*format), dataSize);
  // Near 4 GiB the size does not fit a 32-bit size_t: no memory for it.
  const std::uint64_t wholeSize = header.size() + std::uint64_t{dataSize};
  if (wholeSize > std::numeric_limits<std::size_t>::max()) {
    return fail(EntryResult::Fatal, messages::kNoMemory);
  }
  const auto fileSize = static_cast<std::size_t>(wholeSize);
  // An exception that leaves a worker thread ends the process, so a failed allocation comes back
  // as null and becomes a notice.
  std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[fileSize]);
  if (!bytes) return fail(EntryResult::Fatal, messages::kNoMemory);
  std::copy(header.begin(), header.end(), bytes.get());
  DecodeBytes(block.data() + SoundHeader::kSize, bytes.get() + header.size(),
              static_cast<std::int32_t>(codeBytes));
  if (!entry.file->Write(bytes.get(), fileSize)) {
    return fail(EntryResult::Fatal, messages::kWriteError + ReadableName(name));
  }
  entry.result = EntryResult::Written;
  entry.name = std::string(name);
  entry.size = header.size() + std::uint64_t{dataSize};
  return entry;
}

EntryResult FinishEntry(ConversionHost& host, PreparedEntry& entry) {
  if (entry.result == EntryResult::Written && !entry.file->Commit()) {
    entry.result = EntryResult::Fatal;
    entry.notice = messages::kWriteError + ReadableName(entry.name);
  }
  entry.file.reset();
  // Tested again because a failed commit has just turned Written into Fatal; the host is told only
  // of files in place.
  if (entry.result == EntryResult::Written) host.FileWritten(entry.size);
  if (!entry.notice.empty()) host.ShowNotice(entry.notice);
  if (!entry.reason.empty()) host.ShowFailureReason(entry.reason);
  return entry.result;
}

EntryResult ConvertEntry(ConversionHost& host, std::span<const std::uint8_t> block,
                         const DirectoryRecord& record,
                         const std::optional<vcl::FileIdentity>& archive) {
  PreparedEntry entry = PrepareEntry(host.OutputDir(), block, record, archive);
  return FinishEntry(host, entry);
}

}  // namespace engine
