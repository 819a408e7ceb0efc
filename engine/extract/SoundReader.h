// One sound entry's samples, read a piece at a time from any sample on: for
// a player that seeks while it plays and for a library that hands out
// arrays. The samples are those of the entry's WAV file, in the host's byte
// order, channels interleaved as stored.
//
// Each sample follows from every code before it and the codes hold no
// resume point, so a seek backwards decodes again from the first code and a
// seek forwards decodes the codes in between; either way memory stays at one
// piece of codes, whatever the entry's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/codec/AdpcmDecoder.h"
#include "engine/extract/EntryConversion.h"
#include "engine/extract/PieceBuffer.h"

namespace engine {

class SoundReader {
 public:
  // Over `codeBytes` code bytes read through `codes` (ArchiveCodes for an
  // entry of an open archive). Nothing when no piece can be had.
  static std::unique_ptr<SoundReader> Open(CodeReader codes, std::uint64_t codeBytes);

  SoundReader(const SoundReader&) = delete;
  SoundReader& operator=(const SoundReader&) = delete;

  // Two samples a code byte, of all channels together.
  std::uint64_t Samples() const { return 2 * codeBytes_; }
  // The next sample that Read gives.
  std::uint64_t Position() const { return position_; }

  // Decodes up to `count` samples from Position() straight into `into`:
  // fewer only at the end. Nothing on a read error, after which Position()
  // tells how far the samples given before it reached.
  std::optional<std::size_t> Read(std::int16_t* into, std::size_t count);

  // Moves to `sample` (at most Samples()); false on a read error.
  bool Seek(std::uint64_t sample);

 private:
  SoundReader(CodeReader codes, std::uint64_t codeBytes, std::unique_ptr<std::uint8_t[]> piece,
              std::unique_ptr<std::int16_t[]> skipped);
  // Decodes `bytes` whole code bytes from the next one into `into`.
  bool DecodeWhole(std::int16_t* into, std::uint64_t bytes);

  CodeReader codes_;
  std::uint64_t codeBytes_;
  std::unique_ptr<std::uint8_t[]> piece_;    // the codes of one read
  std::unique_ptr<std::int16_t[]> skipped_;  // the samples that a seek passes
  DecoderState state_;                       // as the code bytes read so far leave it
  std::uint64_t nextByte_ = 0;               // the next code byte to decode
  std::uint64_t position_ = 0;               // 2 × nextByte_, less one while a sample is held
  std::int16_t held_ = 0;                    // the last byte's second sample, not yet given
};

}  // namespace engine
