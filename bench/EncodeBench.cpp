// Encodes a 16-bit PCM WAV at one effort, decodes the codes with the
// engine's decoder and prints the SNR and the encoding time; or, with
// --snr, the SNR of raw 16-bit little-endian samples (another decoder's
// output) against the WAV. For bench/encode_compare.sh.
//
//   encode_bench EFFORT IN.wav         (EFFORT: a number, min, default or max)
//   encode_bench --snr IN.wav DECODED.raw
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/ByteReader.h"
#include "engine/codec/AdpcmDecoder.h"
#include "engine/codec/AdpcmEncoder.h"

namespace {

using Samples = std::vector<std::int16_t>;

bool ReadAll(const char* path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

Samples FromLittleEndian(std::span<const std::uint8_t> bytes) {
  Samples samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return samples;
}

// The samples of a 16-bit PCM WAV, channels interleaved; false for anything else.
bool ReadWav(const char* path, Samples& samples) {
  std::vector<std::uint8_t> file;
  if (!ReadAll(path, file)) return false;
  engine::ByteReader reader(file);
  std::uint32_t riff = 0, size = 0, wave = 0;
  if (!reader.ReadU32(riff) || !reader.ReadU32(size) || !reader.ReadU32(wave)) return false;
  if (riff != 0x46464952 || wave != 0x45564157) return false;  // "RIFF", "WAVE"
  bool pcm16 = false;
  for (;;) {
    std::uint32_t id = 0, length = 0;
    if (!reader.ReadU32(id) || !reader.ReadU32(length)) return false;
    if (length > reader.Remaining()) return false;
    const std::span<const std::uint8_t> body(file.data() + reader.Position(), length);
    if (id == 0x20746D66) {  // "fmt "
      engine::ByteReader fmt(body);
      std::uint16_t format = 0, channels = 0, align = 0, bits = 0;
      std::uint32_t rate = 0, byteRate = 0;
      if (!fmt.ReadU16(format) || !fmt.ReadU16(channels) || !fmt.ReadU32(rate) ||
          !fmt.ReadU32(byteRate) || !fmt.ReadU16(align) || !fmt.ReadU16(bits))
        return false;
      pcm16 = format == 1 && bits == 16;
    } else if (id == 0x61746164) {  // "data"
      if (!pcm16) return false;
      samples = FromLittleEndian(body);
      return true;
    }
    if (!reader.Skip(length + (length & 1)) && !reader.Skip(length)) return false;
  }
}

double Snr(const Samples& x, const Samples& y) {
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    signal += static_cast<double>(x[i]) * x[i];
    const double d = static_cast<double>(x[i]) - y[i];
    noise += d * d;
  }
  return noise == 0 ? INFINITY : 10 * std::log10(signal / noise);
}

}  // namespace

int main(int argc, char** argv) {
  Samples input;
  if (argc == 4 && std::strcmp(argv[1], "--snr") == 0) {
    std::vector<std::uint8_t> raw;
    if (!ReadWav(argv[2], input) || !ReadAll(argv[3], raw)) return 2;
    Samples decoded = FromLittleEndian(raw);
    if (decoded.size() < input.size()) {
      std::fprintf(stderr, "%s: %zu samples, fewer than the input's %zu\n", argv[3], decoded.size(),
                   input.size());
      return 1;
    }
    decoded.resize(input.size());  // the encoder pads its last block
    std::printf("snr %.3f samples %zu\n", Snr(input, decoded), input.size());
    return 0;
  }
  if (argc != 3 || !ReadWav(argv[2], input)) {
    std::fprintf(stderr,
                 "usage: encode_bench EFFORT IN.wav | encode_bench --snr IN.wav DECODED.raw\n");
    return 2;
  }
  std::vector<std::uint8_t> codes((input.size() + 1) / 2);
  const auto start = std::chrono::steady_clock::now();
  const std::string level = argv[1];
  const int effort = level == "min"       ? engine::kMinEncoderEffort
                     : level == "default" ? engine::kDefaultEncoderEffort
                     : level == "max"     ? engine::kMaxEncoderEffort
                                          : std::atoi(argv[1]);
  if (!engine::EncodeAdpcm(input, codes, effort)) return 1;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::vector<std::uint8_t> bytes(codes.size() * 4);
  engine::DecodeBytes(codes.data(), bytes.data(), static_cast<std::int32_t>(codes.size()));
  Samples decoded = FromLittleEndian(bytes);
  decoded.resize(input.size());
  std::printf("snr %.3f samples %zu encode_s %.3f effort %d\n", Snr(input, decoded), input.size(),
              took.count(), effort);
  return 0;
}
