#include "engine/SoundEntry.h"

#include <algorithm>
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
  return block.size() >= kSoundTag.size() &&
         std::equal(kSoundTag.begin(), kSoundTag.end(), block.begin());
}

std::optional<SoundHeader> ParseSoundHeader(std::span<const std::uint8_t> block) {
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

EntryResult ConvertEntry(ConversionHost& host, std::span<const std::uint8_t> block,
                         const DirectoryRecord& record) {
  const std::string_view name = record.EntryName();
  const std::optional<SoundHeader> format = ParseSoundHeader(block);
  if (!format) {
    host.ShowNotice(messages::kBrokenEntry + ReadableName(name));
    return EntryResult::PassedOver;
  }
  const std::uint64_t codeBytes = block.size() - SoundHeader::kSize;
  if (codeBytes > kMaxCodeBytes) {
    host.ShowNotice(messages::kEntryTooLarge + ReadableName(name));
    return EntryResult::PassedOver;
  }
  const auto dataSize = static_cast<std::uint32_t>(codeBytes * 4);

  const std::optional<std::string> relative = OutputRelativePath(name);
  std::unique_ptr<vcl::OutputFile> file =
      relative ? vcl::CreateOutputFile(host.OutputDir() + *relative) : nullptr;
  if (!file) {
    host.ShowNotice(messages::kOpenError + ReadableName(name));
    return EntryResult::Fatal;
  }

  std::unique_ptr<std::uint8_t[]> samples(new (std::nothrow)
                                              std::uint8_t[std::max<std::uint32_t>(dataSize, 1)]);
  if (!samples) {
    host.ShowNotice(messages::kNoMemory);
    return EntryResult::Fatal;  // the temporary file goes with `file`
  }

  const auto header = WaveHeader::Build(*format, dataSize);
  DecodeBytes(block.data() + SoundHeader::kSize, samples.get(),
              static_cast<std::int32_t>(codeBytes));
  if (!file->Write(header.data(), header.size()) || !file->Write(samples.get(), dataSize) ||
      !file->Commit()) {
    host.ShowNotice(messages::kWriteError + ReadableName(name));
    return EntryResult::Fatal;
  }
  return EntryResult::Written;
}

}  // namespace engine
