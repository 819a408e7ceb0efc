/*
 * Turns one sound block into a WAV file in two steps joined by an EntryOutcome. The first checks
 * the block, creates the output file, builds header and samples in one buffer and writes them,
 * leaving the file uncommitted inside the outcome. The second commits that file, or shows the host
 * the fault that the outcome carries, so it must run after the first and on the same outcome.
 */
#include "engine/extract/SoundEntry.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

#include "engine/base/ByteReader.h"
#include "engine/base/Messages.h"
#include "engine/codec/AdpcmDecoder.h"
#include "engine/codec/WaveHeader.h"
#include "engine/extract/OutputName.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"

namespace engine {

bool IsSoundEntry(std::span<const std::uint8_t> block) {
  // Size first: std::equal would read four bytes even of a shorter or empty block.
  return block.size() >= kSoundTag.size() &&
         std::equal(kSoundTag.begin(), kSoundTag.end(), block.begin());
}

std::optional<SoundHeader> ParseSoundHeader(std::span<const std::uint8_t> block) {
  // This one test covers the unchecked reads below, which end at 46 + 2 + 4 + 4 + 2 + 2 = 60.
  if (block.size() < SoundHeader::kSize) return std::nullopt;
  ByteReader in(block);
  SoundHeader header;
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

EntryOutcome PrepareEntry(const std::string& outputDir, std::span<const std::uint8_t> block,
                          const DirectoryRecord& record,
                          const std::optional<platform::FileIdentity>& archive) {
  const std::string_view name = record.EntryName();
  const std::optional<SoundHeader> format = ParseSoundHeader(block);
  if (!format) return PassedOver{EntryFault(FaultCode::BrokenEntry, name)};
  // Cannot wrap, since a block under 60 bytes was refused above; one of exactly 60 gives a WAV
  // file with a header and no samples.
  const std::uint64_t codeBytes = block.size() - SoundHeader::kSize;
  // At most 1,073,741,814 code bytes pass: four times that, 4,294,967,256, fits the 32-bit data
  // size, and the count itself fits the int32_t cast below.
  if (codeBytes > kMaxCodeBytes) return PassedOver{EntryFault(FaultCode::EntryTooLarge, name)};
  const auto dataSize = static_cast<std::uint32_t>(codeBytes * 4);

  // On every return but the last, the file goes and its temporary file with it.
  const std::optional<std::string> relative = OutputRelativePath(name);
  std::unique_ptr<platform::OutputFile> file =
      relative ? platform::CreateOutputFile(outputDir, *relative, archive) : nullptr;
  if (!file) {
    Fault fault = EntryFault(FaultCode::OpenError, name);
    // Without a relative path no creation was tried, so the last system error would belong to some
    // other call.
    if (relative) fault.reason = platform::LastFileError();
    return Fatal{std::move(fault)};
  }

  // The header and the samples in one buffer and one write. Not cleared:
  // every byte is written before the file is.
  const auto header = WaveHeader::Build(OutputFormat(*format), dataSize);
  // Near 4 GiB the size does not fit a 32-bit size_t: no memory for it.
  const std::uint64_t wholeSize = header.size() + std::uint64_t{dataSize};
  // The largest entry let through needs 4,294,967,256 + 44 = 4,294,967,300 bytes, 5 more than 32
  // bits hold, so the sum is tested before it is narrowed.
  if (wholeSize > std::numeric_limits<std::size_t>::max()) {
    return Fatal{{FaultCode::NoMemory, {}, {}}};
  }
  const auto fileSize = static_cast<std::size_t>(wholeSize);
  std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[fileSize]);
  if (!bytes) return Fatal{{FaultCode::NoMemory, {}, {}}};
  std::copy(header.begin(), header.end(), bytes.get());
  DecodeBytes(block.data() + SoundHeader::kSize, bytes.get() + header.size(),
              static_cast<std::int32_t>(codeBytes));
  if (!file->Write(bytes.get(), fileSize)) {
    return Fatal{EntryFault(FaultCode::WriteError, name)};
  }
  return Written{std::move(file), std::string(name), wholeSize};
}

EntryResult FinishEntry(ConversionHost& host, EntryOutcome& outcome) {
  if (auto* written = std::get_if<Written>(&outcome)) {
    const bool committed = written->file->Commit();
    written->file.reset();
    if (committed) {
      host.FileWritten(written->size);
      return EntryResult::Written;
    }
    // The fault is built from the name before the assignment destroys the Written that holds it;
    // the visit below then reports the failed commit as Fatal.
    outcome = Fatal{EntryFault(FaultCode::WriteError, written->name)};
  }
  struct Tell {
    ConversionHost& host;
    EntryResult operator()(const Untouched&) const { return EntryResult::Untouched; }
    // Not reached, as a Written has returned above or become Fatal, but std::visit needs a call
    // for every alternative.
    EntryResult operator()(const Written&) const { return EntryResult::Written; }
    EntryResult operator()(const PassedOver& o) const {
      ShowFault(host, o.fault);
      return EntryResult::PassedOver;
    }
    EntryResult operator()(const Failed& o) const {
      ShowFault(host, o.fault);
      return EntryResult::Failed;
    }
    EntryResult operator()(const Fatal& o) const {
      ShowFault(host, o.fault);
      return EntryResult::Fatal;
    }
  };
  return std::visit(Tell{host}, outcome);
}

EntryResult ConvertEntry(ConversionHost& host, std::span<const std::uint8_t> block,
                         const DirectoryRecord& record,
                         const std::optional<platform::FileIdentity>& archive) {
  EntryOutcome outcome = PrepareEntry(host.OutputDir(), block, record, archive);
  return FinishEntry(host, outcome);
}

}  // namespace engine
