/*
 * Recognises a sound block by its first four bytes and reads its format fields, without checking
 * their values.
 */
#include "engine/archive/SoundLayout.h"

#include <algorithm>

#include "engine/base/ByteReader.h"

namespace engine {

bool IsSoundEntry(std::span<const std::uint8_t> block) {
  return block.size() >= kSoundTag.size() &&
         std::equal(kSoundTag.begin(), kSoundTag.end(), block.begin());
}

std::optional<SampleFormat> ParseSoundHeader(std::span<const std::uint8_t> block) {
  ByteReader in(block);
  SampleFormat header;
  // 46 bytes skipped and 14 read make 60, so a shorter block fails somewhere in this chain.
  if (!in.Skip(kSoundFormatOffset) || !in.ReadU16(header.Channels) ||
      !in.ReadU32(header.SampleRate) || !in.ReadU32(header.ByteRate) ||
      !in.ReadU16(header.BlockAlign) || !in.ReadU16(header.BitsPerSample)) {
    return std::nullopt;
  }
  return header;
}

}  // namespace engine
