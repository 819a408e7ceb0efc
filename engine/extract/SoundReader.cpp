/*
 * Decodes a sound's codes in order and hands out any number of samples, though each code byte
 * yields two. Read joins a held sample, whole bytes and at most one split byte; Seek is built on
 * Read and drops what it gives. Decoder state, next byte and position move together, so calls on
 * one reader must not overlap.
 */
#include "engine/extract/SoundReader.h"

#include <algorithm>
#include <new>
#include <utility>

namespace engine {
namespace {

constexpr std::size_t kSkipSamples = 2 * kCodesPerPiece;

}  // namespace

std::unique_ptr<SoundReader> SoundReader::Open(CodeReader codes, std::uint64_t codeBytes) {
  std::unique_ptr<std::uint8_t[]> piece(new (std::nothrow) std::uint8_t[kCodesPerPiece]);
  std::unique_ptr<std::int16_t[]> skipped(new (std::nothrow) std::int16_t[kSkipSamples]);
  if (!piece || !skipped) return nullptr;
  return std::unique_ptr<SoundReader>(new (std::nothrow) SoundReader(
      std::move(codes), codeBytes, std::move(piece), std::move(skipped)));
}

SoundReader::SoundReader(CodeReader codes, std::uint64_t codeBytes,
                         std::unique_ptr<std::uint8_t[]> piece,
                         std::unique_ptr<std::int16_t[]> skipped)
    : codes_(std::move(codes)),
      codeBytes_(codeBytes),
      piece_(std::move(piece)),
      skipped_(std::move(skipped)) {}

bool SoundReader::DecodeWhole(std::int16_t* into, std::uint64_t bytes) {
  while (bytes > 0) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, kCodesPerPiece));
    // Read before anything advances, so a failure leaves state and position at the end of the last
    // decoded piece.
    if (!codes_(nextByte_, piece_.get(), count)) return false;
    DecodeSamples(state_, piece_.get(), count, into);
    into += 2 * count;
    bytes -= count;
    nextByte_ += count;
    position_ += 2 * count;
  }
  return true;
}

std::optional<std::size_t> SoundReader::Read(std::int16_t* into, std::size_t count) {
  const auto wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(count, Samples() - position_));
  std::size_t given = 0;
  // An odd position means a byte's second sample is waiting in held_; a read of no samples must
  // leave it there.
  if (wanted > 0 && position_ % 2 == 1) {
    into[given++] = held_;
    ++position_;
  }
  const std::uint64_t whole = (wanted - given) / 2;
  if (!DecodeWhole(into + given, whole)) return std::nullopt;
  given += static_cast<std::size_t>(2 * whole);
  if (given < wanted) {
    // One sample more than whole bytes give: decode its byte and hold the
    // byte's second sample for the next read.
    std::int16_t pair[2];
    if (!DecodeWhole(pair, 1)) return std::nullopt;
    into[given++] = pair[0];
    held_ = pair[1];
    // DecodeWhole counted both samples. Reading 3 from position 0 moves it to 2, then 4, then back
    // to 3, with sample 3 held.
    --position_;
  }
  return given;
}

bool SoundReader::Seek(std::uint64_t sample) {
  sample = std::min(sample, Samples());
  // held_ needs no reset, because it is used only at an odd position and 0 is even.
  if (sample < position_) {
    state_ = {};
    nextByte_ = 0;
    position_ = 0;
  }
  // The samples in between are decoded and dropped, a piece at a time.
  while (position_ < sample) {
    const std::uint64_t step = std::min<std::uint64_t>(sample - position_, kSkipSamples);
    if (!Read(skipped_.get(), static_cast<std::size_t>(step))) return false;
  }
  return true;
}

}  // namespace engine
