// Chooses 4-bit IMA ADPCM codes for this project's decoder (AdpcmDecoder.h):
// it predicts that decoder's state exactly, so the samples it aims at are the
// samples the decoder gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/codec/AdpcmDecoder.h"

namespace engine {

// How hard the encoder searches: 0 is the fastest (greedy, one code at a
// time, each chosen with a look at the next sample); higher values search
// over decoder states further ahead and never end worse than 0;
// kDefaultEncoderEffort is the quality goal (at least ffmpeg's IMA ADPCM
// encoder at -trellis 16, in less time than its -trellis 8).
inline constexpr int kMinEncoderEffort = 0;
inline constexpr int kMaxEncoderEffort = 9;
inline constexpr int kDefaultEncoderEffort = 5;

// Chooses code bytes for `samples` (one interleaved sequence, as the decoder
// reads it, from its start state: step index 0, predictor 0) so that
// DecodeBytes gives samples as close as possible in squared error.
// codes.size() must be (samples.size() + 1) / 2; low nibble first, as the
// decoder reads them. With an odd count the last high nibble has no target:
// it gets the code that changes the sample least.
// `progress`, when set, is called now and then with the number of samples
// done, and returns false to stop (then the function returns false and the
// codes are incomplete).
// `decoded`, when not empty, must hold 2 × codes.size() samples and receives
// what the encoder expects DecodeBytes to give for the chosen codes.
// Spans of other sizes are refused: the function returns false at once.
bool EncodeAdpcm(std::span<const std::int16_t> samples, std::span<std::uint8_t> codes, int effort,
                 const std::function<bool(std::size_t)>& progress = {},
                 std::span<std::int16_t> decoded = {});

// The same from any decoder state, which it leaves where the chosen codes
// leave the decoder: a long sequence encoded a piece at a time, each piece
// from where the last ended, so that only a piece's samples and codes are
// held at once. (The search looks no further than its piece: pieces of a
// million samples or more cost nothing measurable.)
bool EncodeAdpcmFrom(DecoderState& state, std::span<const std::int16_t> samples,
                     std::span<std::uint8_t> codes, int effort,
                     const std::function<bool(std::size_t)>& progress = {},
                     std::span<std::int16_t> decoded = {});

}  // namespace engine
