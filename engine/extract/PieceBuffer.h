// How a WAV file's bytes are made and handed on a piece at a time, so that
// an entry of any size holds one piece: where they go (ByteSink), and the
// room a piece is made in (PieceBuffer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/codec/WaveHeader.h"
#include "platform/Files.h"
#include "platform/Status.h"

namespace engine {

// The code bytes of a piece: entries are read, decoded and written, and a
// player's samples read, this many codes at a time. Large enough that a
// write costs little beside the samples it carries, small enough that a
// pool of threads holds a few MiB.
inline constexpr std::size_t kCodesPerPiece = 64 * 1024;

// Where a WAV file's bytes go: its file, or a stream (pcs2wav -c).
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // A failure when the bytes could not be taken, with the reason where the
  // sink has one: what follows is not given.
  virtual platform::Status Take(std::span<const std::uint8_t> bytes) = 0;
};

// An output file as a sink; a failure gives the system's reason.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(platform::OutputFile& file) : file_(file) {}
  platform::Status Take(std::span<const std::uint8_t> bytes) override {
    return file_.Write(bytes.data(), bytes.size());
  }

 private:
  platform::OutputFile& file_;
};

// Room for one piece: the 44-byte header, the samples of kCodesPerPiece code
// bytes, then as many bytes of scratch for the codes themselves. Made of
// 16-bit samples, so that the decoder writes them as such; never cleared,
// since every byte handed on is decoded first.
class PieceBuffer {
 public:
  // Nothing when the memory cannot be had.
  static std::unique_ptr<PieceBuffer> Make();

  std::uint8_t* Header() { return Bytes(); }
  std::int16_t* Samples() { return words_.get() + kSamplesAt / 2; }
  std::uint8_t* Codes() { return Bytes() + kCodesAt; }
  // The bytes from `from` on, `length` of them.
  std::span<const std::uint8_t> Span(std::size_t from, std::size_t length) {
    return {Bytes() + from, length};
  }

  static constexpr std::size_t kSamplesAt = WaveHeader::kSize;
  static constexpr std::size_t kCodesAt = kSamplesAt + 4 * kCodesPerPiece;
  static constexpr std::size_t kSize = kCodesAt + kCodesPerPiece;

 private:
  explicit PieceBuffer(std::unique_ptr<std::int16_t[]> words) : words_(std::move(words)) {}
  std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(words_.get()); }

  std::unique_ptr<std::int16_t[]> words_;
};

}  // namespace engine
