// WAV files and samples built by the tests themselves: RIFF chunk by chunk,
// for the layouts a WAV may have, and the samples codes decode to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/codec/AdpcmDecoder.h"

namespace testing_support::wave_files {

using Bytes = std::vector<std::uint8_t>;
using Samples = std::vector<std::int16_t>;

// One code byte gives two 16-bit samples, so the byte buffer is four times as long as `codes` and
// the result twice as long: 10 codes make 40 bytes and 20 samples. DecodeBytes is told only the
// number of codes, so the buffer must have its full size before the call.
inline Samples Decode(const Bytes& codes) {
  Bytes bytes(codes.size() * 4);
  engine::DecodeBytes(codes.data(), bytes.data(), static_cast<std::int32_t>(codes.size()));
  Samples samples(codes.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Low byte first, whatever the host's byte order: 0x34, 0x12 gives 0x1234.
    samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  return samples;
}

inline Bytes SampleBytes(const Samples& samples) {
  Bytes bytes;
  for (std::int16_t s : samples) {
    bytes.push_back(static_cast<std::uint8_t>(s));
    // Goes through uint16_t so that the shift works on the bit pattern: -2 is 0xFFFE and is stored
    // as FE FF.
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
  }
  return bytes;
}

// Keeps the low 16 bits and drops the rest without complaint; PutU32 relies on this order to put
// the low half first.
inline void PutU16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutU32(Bytes& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
struct Chunk {
  Chunk(std::string chunkId, Bytes chunkBody, std::optional<std::uint32_t> claimed = {})
      : id(std::move(chunkId)), body(std::move(chunkBody)), size(claimed) {}
  std::string id;
  Bytes body;
  std::optional<std::uint32_t> size;  // a size other than the body's
};
// A claimed size changes only the number written, never the bytes that follow, so a test can build
// a header that disagrees with its contents. The pad byte goes by the real body length and counts
// in the RIFF size but not in the chunk's: one chunk with a 3-byte body says 3, and the RIFF size
// is 4 + 8 + 3 + 1 = 16.
inline Bytes Riff(const std::vector<Chunk>& chunks, std::optional<std::uint32_t> riffSize = {}) {
  Bytes body{'W', 'A', 'V', 'E'};
  for (const Chunk& c : chunks) {
    body.insert(body.end(), c.id.begin(), c.id.end());
    PutU32(body, c.size.value_or(static_cast<std::uint32_t>(c.body.size())));
    body.insert(body.end(), c.body.begin(), c.body.end());
    if (c.body.size() % 2) body.push_back(0);
  }
  Bytes out{'R', 'I', 'F', 'F'};
  PutU32(out, riffSize.value_or(static_cast<std::uint32_t>(body.size())));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
inline Bytes Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                 std::uint16_t bits) {
  Bytes f;
  PutU16(f, tag);
  PutU16(f, channels);
  PutU32(f, rate);
  // Multiplied before dividing, to lose nothing: 22050 Hz, mono, 16 bits gives 44100 bytes a
  // second and, below, 2 bytes a frame.
  PutU32(f, rate * channels * bits / 8);
  PutU16(f, channels * bits / 8);
  PutU16(f, bits);
  return f;
}
// WAVE_FORMAT_EXTENSIBLE with the sub-format GUID whose first two bytes are `subTag`.
inline Bytes Extensible(std::uint16_t subTag, std::uint16_t channels, std::uint32_t rate,
                        std::uint16_t bits) {
  Bytes f = Fmt(0xFFFE, channels, rate, bits);
  // The number of bytes after this field: 2 + 4 + 2 + 14.
  PutU16(f, 22);
  PutU16(f, bits);
  // The speaker mask: front centre for mono, front left and right for any other channel count.
  PutU32(f, channels == 1 ? 4 : 3);
  PutU16(f, subTag);
  const Bytes rest{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  f.insert(f.end(), rest.begin(), rest.end());
  return f;
}
// For two channels the caller passes the samples already interleaved.
inline Bytes Wav(const Samples& samples, std::uint16_t channels = 1, std::uint32_t rate = 22050) {
  return Riff({{"fmt ", Fmt(1, channels, rate, 16)}, {"data", SampleBytes(samples)}});
}
}  // namespace testing_support::wave_files
