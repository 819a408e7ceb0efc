#include "engine/codec/AdpcmDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/codec/AdpcmBlocks.h"

namespace engine {

std::int32_t DecodeNibble(std::int32_t& stepIndex, std::int32_t predictor, std::uint8_t code) {
  const std::int32_t sample = NextSample(stepIndex, predictor, code);
  stepIndex = NextStepIndex(stepIndex, code);
  return sample;
}

void DecodeSamples(DecoderState& state, const std::uint8_t* codes, std::size_t count,
                   std::int16_t* samples) {
  static const adpcm_blocks::Path fastest = adpcm_blocks::Fastest();
  adpcm_blocks::Decode(fastest, state, codes, count, samples);
}

void DecodeBytes(const std::uint8_t* codes, std::uint8_t* samples, std::int32_t count) {
  if (count <= 0) return;
  DecoderState start;
  const auto codeBytes = static_cast<std::size_t>(count);
  // The samples go straight into the caller's bytes when those can hold
  // 16-bit values (a buffer from new or malloc always can); through a small
  // aligned buffer otherwise.
  if (reinterpret_cast<std::uintptr_t>(samples) % alignof(std::int16_t) == 0) {
    auto* out = reinterpret_cast<std::int16_t*>(samples);
    DecodeSamples(start, codes, codeBytes, out);
    SamplesToLittleEndian(out, 2 * codeBytes);
    return;
  }
  constexpr std::size_t kChunk = 512;  // code bytes
  std::array<std::int16_t, 2 * kChunk> staged;
  for (std::size_t done = 0; done < codeBytes; done += kChunk) {
    const std::size_t n = std::min(kChunk, codeBytes - done);
    DecodeSamples(start, codes + done, n, staged.data());
    SamplesToLittleEndian(staged.data(), 2 * n);
    std::memcpy(samples + 4 * done, staged.data(), 4 * n);
  }
}

}  // namespace engine
