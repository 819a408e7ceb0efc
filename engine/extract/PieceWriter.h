// How a WAV file's samples reach its file a piece at a time, so that an
// entry of any size holds no more than a few pieces: each piece written at
// once on the thread that decoded it, or handed to a writer thread that
// writes one piece while the next is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/codec/WaveHeader.h"
#include "platform/Files.h"

namespace engine {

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

class PieceWriter {
 public:
  virtual ~PieceWriter() = default;

  // How many code bytes one piece holds the samples of.
  virtual std::size_t CodesPerPiece() const = 0;
  // Room for the next piece: the 44-byte header and the samples of
  // CodesPerPiece() code bytes, aligned for 16-bit samples, then that many
  // bytes of scratch for the codes themselves. Waits while every buffer is
  // still being written.
  virtual std::uint8_t* NextBuffer() = 0;
  // Gives `length` bytes from `from` of the buffer NextBuffer() gave last
  // to `sink`, at once or on the writer's thread, after what came before.
  virtual void Write(ByteSink& sink, std::size_t from, std::size_t length) = 0;
  // Waits until everything handed over is given. False when the sink
  // refused some; FailureReason() then has the system's reason, if any.
  virtual bool Finish() = 0;
  virtual const std::string& FailureReason() const = 0;

  // Where a buffer's samples begin, after room for the header; and where its
  // scratch for codes begins.
  static constexpr std::size_t kSamplesAt = WaveHeader::kSize;
  static std::size_t CodesAt(std::size_t codesPerPiece) { return kSamplesAt + 4 * codesPerPiece; }
};

// Pieces written at once, on the caller's thread, from one buffer. Nothing
// when the buffer cannot be had.
std::unique_ptr<PieceWriter> MakeDirectWriter(std::size_t codesPerPiece);

// A writer thread of its own, and three buffers, so that writing one piece
// and decoding the next overlap. Nothing when the buffers or the thread
// cannot be had.
std::unique_ptr<PieceWriter> MakePipedWriter(std::size_t codesPerPiece);

}  // namespace engine
