/*
 * Writes a WAVE header front to back through one cursor, so the order of the calls is the layout.
 */
#include "engine/codec/WaveHeader.h"

#include "engine/base/ByteReader.h"

namespace engine {

std::array<std::uint8_t, WaveHeader::kSize> WaveHeader::Build(const SampleFormat& format,
                                                              std::uint32_t dataSize) {
  std::array<std::uint8_t, kSize> bytes{};
  ByteWriter out(bytes.data());
  out.PutTag("RIFF");
  // Counts what follows this field: 36 more header bytes, then the samples; 1000 gives 1036.
  out.PutU32(dataSize + 36);
  out.PutTag("WAVE");
  out.PutTag("fmt ");
  // The six fields below: 2+2+4+4+2+2 bytes.
  out.PutU32(16);
  out.PutU16(kFormatPcm);
  out.PutU16(format.Channels);
  out.PutU32(format.SampleRate);
  out.PutU32(format.ByteRate);
  out.PutU16(format.BlockAlign);
  out.PutU16(format.BitsPerSample);
  out.PutTag("data");
  out.PutU32(dataSize);
  return bytes;
}

}  // namespace engine
