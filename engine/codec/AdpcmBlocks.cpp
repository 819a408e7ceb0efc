#include "engine/codec/AdpcmBlocks.h"

#include <algorithm>
#include <array>
#include <utility>

// SSE2 is in every x86-64 processor; the 32-bit build asks the processor
// and keeps its SSE2 code to the functions that say so.
#if defined(__SSE2__)
#define ADPCM_SSE2 1
#define ADPCM_SSE2_FUNCTION
#elif defined(__GNUC__) && defined(__i386__)
#define ADPCM_SSE2 1
#define ADPCM_SSE2_FUNCTION __attribute__((target("sse2")))
#endif
#if defined(ADPCM_SSE2)
#include <emmintrin.h>
#endif

namespace engine::adpcm_blocks {
namespace {

// How a block is decoded. A sample has two chains to pass: the step index's
// and the predictor's.
//
// The predictor's: since 8p is a multiple of 8, truncating (8p + d8) / 8
// toward zero, with d8 = ±step × (2m + 1), gives p + floor(d8 / 8) when that
// is 0 or more and p + ceil(d8 / 8) otherwise. Clamping is rare in real
// sound, so a block is first decoded without the clamps: an add and a
// conditional move a sample. Its unclamped samples are checked off the chain,
// and a block where one crossed a bound is decoded again, with the clamps,
// from its exact starting state.
//
// The step index's: it moves by the codes alone. One load by (the index, the
// adjustment classes of a group of two code bytes) gives the index after the
// group, so the chain is one load every four samples. It runs a block ahead,
// in the same loop as the predictor of the block before; between the two,
// each code's step-table position is found from the index at its group's
// start, off both chains.

// Apart from the bounds, which only the exact step reads: an eight-byte
// entry is one scaled index from its position.
struct Difference {
  std::int32_t up;    // floor(d8 / 8), the difference when p + up >= 0
  std::int32_t down;  // ceil(d8 / 8), the difference otherwise
};
struct Bounds {
  std::int32_t high;  // 32767 - up: above it the sample clamps at 32767
  std::int32_t low;   // -32768 - down: below it the sample clamps at -32768
};

// Far enough from zero that p ± the largest difference keeps p's sign: there
// the truncation is the floor (p > 0) or the ceiling (p < 0).
constexpr std::int32_t kFarPredictor = 65536;

// The step index moves by one of five adjustments, so a code's effect on it
// is one of five classes, and a group's one of 5^4.
constexpr int AdjustClass(unsigned code) {
  const int m = static_cast<int>(code & 7);
  return m < 4 ? 0 : m - 3;
}
constexpr std::uint8_t kClassCode[5] = {0, 4, 5, 6, 7};  // a code of each class

constexpr bool ClassesAreTheAdjustments() {
  for (unsigned a = 0; a < 8; ++a) {
    for (unsigned b = 0; b < 8; ++b) {
      const bool sameClass = AdjustClass(a) == AdjustClass(b);
      if (sameClass != (adpcm_tables::kIndexAdjust[a] == adpcm_tables::kIndexAdjust[b]))
        return false;
    }
  }
  for (int c = 0; c < 5; ++c) {
    if (AdjustClass(kClassCode[c]) != c) return false;
  }
  return true;
}
static_assert(ClassesAreTheAdjustments());

constexpr std::size_t ByteClass(unsigned byte) {
  return static_cast<std::size_t>(AdjustClass(byte & 15) + 5 * AdjustClass(byte >> 4));
}

constexpr std::size_t kIndices = kMaxStepIndex + 1;
constexpr std::size_t kGroups = kBlockBytes / 2;  // a group: two code bytes, four samples
static_assert(kBlockBytes % 16 == 0, "the SSE2 path finds the positions of eight groups at a time");

struct Tables {
  // By step index × 16 + code, as the positions below are.
  std::array<Difference, kIndices * 16> differences;
  std::array<Bounds, kIndices * 16> bounds;
  std::array<std::uint16_t, kIndices * 16> next16;  // the next step index × 16, by the same
  // The step index after a group, by column (its bytes' classes) × 89 + the
  // index before; columns start at firstColumn[first byte] +
  // secondColumn[second byte].
  std::array<std::uint8_t, 625 * kIndices> afterGroup;
  std::array<std::uint16_t, 256> firstColumn;
  std::array<std::uint16_t, 256> secondColumn;
};

constexpr Tables BuildTables() {
  Tables t{};
  for (int index = 0; index < static_cast<int>(kIndices); ++index) {
    for (std::uint8_t code = 0; code < 16; ++code) {
      const auto at = static_cast<std::size_t>(index * 16 + code);
      Difference& d = t.differences[at];
      d.up = UnclampedSample(index, kFarPredictor, code) - kFarPredictor;
      d.down = UnclampedSample(index, -kFarPredictor, code) + kFarPredictor;
      t.bounds[at] = {kMaxSample - d.up, kMinSample - d.down};
      t.next16[at] = static_cast<std::uint16_t>(NextStepIndex(index, code) * 16);
    }
  }
  std::array<std::uint8_t, 25 * kIndices> afterByte{};
  for (std::size_t column = 0; column < 25; ++column) {
    for (std::size_t index = 0; index < kIndices; ++index) {
      const std::int32_t middle =
          NextStepIndex(static_cast<std::int32_t>(index), kClassCode[column % 5]);
      afterByte[column * kIndices + index] =
          static_cast<std::uint8_t>(NextStepIndex(middle, kClassCode[column / 5]));
    }
  }
  // Through plain pointers: clang bounds the steps of a constant
  // expression, and each call of an array's operator[] counts.
  const std::uint8_t* after = afterByte.data();
  std::uint8_t* group = t.afterGroup.data();
  for (std::size_t second = 0; second < 25; ++second) {
    for (std::size_t first = 0; first < 25; ++first) {
      for (std::size_t index = 0; index < kIndices; ++index)
        *group++ = after[second * kIndices + after[first * kIndices + index]];
    }
  }
  for (unsigned byte = 0; byte < 256; ++byte) {
    const auto column = static_cast<std::size_t>(ByteClass(byte));
    t.firstColumn[byte] = static_cast<std::uint16_t>(column * kIndices);
    t.secondColumn[byte] = static_cast<std::uint16_t>(25 * column * kIndices);
  }
  return t;
}

// Built at compile time: in the 32-bit build the tables' addresses are then
// constants of the instructions, which leaves a register for the chains.
constexpr Tables kTables = BuildTables();

const Tables& TheTables() { return kTables; }

// An empty statement that only pins a value in a register, where GCC would
// otherwise reorder arithmetic into a longer chain or branch around it;
// other compilers get the same arithmetic without it.
template <class T>
inline void Pin([[maybe_unused]] T& value) {
#if defined(__GNUC__)
  asm("" : "+r"(value));
#endif
}

inline std::int32_t Unclamped(const Tables& t, std::int32_t predictor, std::size_t at) {
  const Difference& d = t.differences[at];
  const std::int32_t up = predictor + d.up;
  const std::int32_t down = predictor + d.down;
  return up < 0 ? down : up;
}

// The exact step: a result of 0 or more can only pass the upper clamp, a
// negative one only the lower, and both clamps are comparisons of p with
// bounds known before p is. Both sums exist before either selection, so the
// compiler selects with conditional moves; left to itself, GCC branches
// around one of the sums, and that branch mispredicts on noisy codes.
inline std::int32_t Clamped(const Tables& t, std::int32_t predictor, std::size_t at) {
  const Difference& d = t.differences[at];
  const Bounds& bounds = t.bounds[at];
  std::int32_t up = predictor + d.up;
  std::int32_t down = predictor + d.down;
  Pin(up);
  Pin(down);
  const std::int32_t high = predictor > bounds.high ? kMaxSample : up;
  const std::int32_t low = predictor < bounds.low ? kMinSample : down;
  return up < 0 ? low : high;
}

// One block's step indices and step-table positions.
struct Block {
  alignas(16) std::array<std::uint8_t, kGroups> index;  // at each group's start
  // By the code's place in its group, then the group: step index × 16 + code.
  alignas(16) std::array<std::array<std::uint16_t, kGroups>, 4> at;
};

// The step index after one group; the index before it goes to `before`.
inline void ChainGroup(const Tables& t, const std::uint8_t* group, std::uint8_t& before,
                       std::size_t& index) {
  before = static_cast<std::uint8_t>(index);
  const std::uint8_t* column =
      t.afterGroup.data() + t.firstColumn[group[0]] + t.secondColumn[group[1]];
  Pin(column);  // the column first: the chain is then the one load
  index = column[index];
}

// The step-table positions of a block's codes from the indices at its groups'
// starts, one code at a time.
struct FindPortable {
  static void Positions(const Tables& t, const std::uint8_t* codes, Block& block) {
    for (std::size_t g = 0; g < kGroups; ++g) {
      const unsigned first = codes[2 * g];
      const unsigned second = codes[2 * g + 1];
      const std::size_t a0 = block.index[g] * std::size_t{16} + (first & 15);
      const std::size_t a1 = t.next16[a0] + (first >> 4);
      const std::size_t a2 = t.next16[a1] + (second & 15);
      const std::size_t a3 = t.next16[a2] + (second >> 4);
      block.at[0][g] = static_cast<std::uint16_t>(a0);
      block.at[1][g] = static_cast<std::uint16_t>(a1);
      block.at[2][g] = static_cast<std::uint16_t>(a2);
      block.at[3][g] = static_cast<std::uint16_t>(a3);
    }
  }

  // Stores a block's unclamped samples; false when one lies outside
  // -32768..32767 (the stored ones are then to be replaced).
  static bool StoreIfInRange(const std::int32_t* unclamped, std::size_t count,
                             std::int16_t* samples) {
    std::uint32_t outside = 0;  // above bit 15 only if a sample left the range
    for (std::size_t i = 0; i < count; ++i) {
      outside |= static_cast<std::uint32_t>(unclamped[i] - kMinSample);
      samples[i] = static_cast<std::int16_t>(unclamped[i]);
    }
    return outside >> 16 == 0;
  }
};

#if defined(ADPCM_SSE2)
// The same, eight groups or eight samples at a time. The step index moves in
// SSE2 arithmetic: the adjustment as max(2m − 7, −1) + (m ≥ 4), proved equal
// to the table here, and the clamp to 0..88 as a minimum and a maximum.
constexpr bool ArithmeticIsTheAdjustment() {
  for (int m = 0; m < 8; ++m) {
    if (std::max(2 * m - 7, -1) + (m >> 2) != adpcm_tables::kIndexAdjust[m]) return false;
  }
  return true;
}
static_assert(ArithmeticIsTheAdjustment());

struct FindSse2 {
  ADPCM_SSE2_FUNCTION static __m128i AfterCode(__m128i index, __m128i code) {
    const __m128i m = _mm_and_si128(code, _mm_set1_epi16(7));
    const __m128i rise =
        _mm_max_epi16(_mm_sub_epi16(_mm_add_epi16(m, m), _mm_set1_epi16(7)), _mm_set1_epi16(-1));
    const __m128i next = _mm_add_epi16(index, _mm_add_epi16(rise, _mm_srli_epi16(m, 2)));
    return _mm_min_epi16(_mm_max_epi16(next, _mm_setzero_si128()),
                         _mm_set1_epi16(static_cast<short>(kMaxStepIndex)));
  }

  // Eight positions, step index × 16 + code.
  ADPCM_SSE2_FUNCTION static void StorePositions(std::uint16_t* at, __m128i index, __m128i code) {
    _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(_mm_slli_epi16(index, 4), code));
  }

  ADPCM_SSE2_FUNCTION static void Positions(const Tables&, const std::uint8_t* codes,
                                            Block& block) {
    const __m128i nibble = _mm_set1_epi16(15);
    for (std::size_t g = 0; g < kGroups; g += 8) {
      // A lane per group: its first byte low, its second high.
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + 2 * g));
      const __m128i index = _mm_unpacklo_epi8(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(block.index.data() + g)),
          _mm_setzero_si128());
      const __m128i c0 = _mm_and_si128(bytes, nibble);
      const __m128i c1 = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
      const __m128i c2 = _mm_and_si128(_mm_srli_epi16(bytes, 8), nibble);
      const __m128i c3 = _mm_srli_epi16(bytes, 12);
      const __m128i i1 = AfterCode(index, c0);
      const __m128i i2 = AfterCode(i1, c1);
      const __m128i i3 = AfterCode(i2, c2);
      StorePositions(block.at[0].data() + g, index, c0);
      StorePositions(block.at[1].data() + g, i1, c1);
      StorePositions(block.at[2].data() + g, i2, c2);
      StorePositions(block.at[3].data() + g, i3, c3);
    }
  }

  // The saturating pack stores the samples; the check is on the unclamped ones.
  ADPCM_SSE2_FUNCTION static bool StoreIfInRange(const std::int32_t* unclamped, std::size_t count,
                                                 std::int16_t* samples) {
    const __m128i bias = _mm_set1_epi32(-kMinSample);
    __m128i outside = _mm_setzero_si128();
    for (std::size_t i = 0; i < count; i += 8) {
      const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(unclamped + i));
      const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(unclamped + i + 4));
      outside = _mm_or_si128(outside, _mm_or_si128(_mm_add_epi32(a, bias), _mm_add_epi32(b, bias)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i), _mm_packs_epi32(a, b));
    }
    const __m128i high = _mm_srli_epi32(outside, 16);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(high, _mm_setzero_si128())) == 0xFFFF;
  }
};
#endif

template <bool kClamp>
inline std::int32_t Step(const Tables& t, std::int32_t predictor, std::size_t at) {
  return kClamp ? Clamped(t, predictor, at) : Unclamped(t, predictor, at);
}

// Where a block's decoding leaves the two chains.
struct Chains {
  std::int32_t predictor;
  std::size_t index;  // after the block whose chain ran last
};

// Decodes one block, its positions found, from `chains.predictor` into
// `out`; with kChain, also runs the step index's chain from `chains.index`
// over the next block's codes. The chains stay in locals: the byte stores
// of the indices could otherwise alias them.
template <bool kClamp, bool kChain, class Sample>
Chains RunBlock(const Tables& t, const Block& block, Chains chains, Sample* out,
                const std::uint8_t* nextCodes, Block& next) {
  std::int32_t p = chains.predictor;
  std::size_t index = chains.index;
  for (std::size_t g = 0; g < kGroups; ++g, out += 4) {
    if constexpr (kChain) ChainGroup(t, nextCodes + 2 * g, next.index[g], index);
    p = Step<kClamp>(t, p, block.at[0][g]);
    out[0] = static_cast<Sample>(p);
    p = Step<kClamp>(t, p, block.at[1][g]);
    out[1] = static_cast<Sample>(p);
    p = Step<kClamp>(t, p, block.at[2][g]);
    out[2] = static_cast<Sample>(p);
    p = Step<kClamp>(t, p, block.at[3][g]);
    out[3] = static_cast<Sample>(p);
  }
  return {p, index};
}

// Fewer codes than a block, one at a time with the clamps.
void DecodeCodes(const Tables& t, std::size_t& index, std::int32_t& predictor,
                 const std::uint8_t* codes, std::size_t count, std::int16_t* samples) {
  for (std::size_t k = 0; k < 2 * count; ++k) {
    const unsigned code = k % 2 == 0 ? codes[k / 2] & 15 : codes[k / 2] >> 4;
    const std::size_t at = index * 16 + code;
    predictor = Clamped(t, predictor, at);
    samples[k] = static_cast<std::int16_t>(predictor);
    index = t.next16[at] / 16;
  }
}

// With eight registers (the 32-bit build) the exact step leaves none for the
// index's chain, which then goes through memory: it runs alone there.
constexpr bool kChainBesideClamps = sizeof(void*) >= 8;

// After a block that had to be redone, the next ones are decoded with the
// clamps at once, for longer each time (noise near full scale clamps in
// nearly every block); a block that needs no redo resets that.
constexpr unsigned kMostClampedAhead = 64;

template <class Find>
void DecodeBlocks(DecoderState& state, const std::uint8_t* codes, std::size_t count,
                  std::int16_t* samples) {
  const Tables& t = TheTables();
  Chains chains{state.predictor, static_cast<std::size_t>(state.stepIndex)};
  const std::size_t blocks = count / kBlockBytes;
  Block first;
  Block second;
  Block* current = &first;
  Block* next = &second;
  alignas(16) std::array<std::int32_t, 2 * kBlockBytes> unclamped;
  if (blocks > 0) {
    for (std::size_t g = 0; g < kGroups; ++g)
      ChainGroup(t, codes + 2 * g, current->index[g], chains.index);
    Find::Positions(t, codes, *current);
  }
  unsigned clampedAhead = 0;
  unsigned backoff = 1;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::uint8_t* nextCodes = codes + (b + 1) * kBlockBytes;
    std::int16_t* out = samples + b * 2 * kBlockBytes;
    const bool chain = b + 1 < blocks;
    if (clampedAhead > 0) {
      --clampedAhead;
      if (chain && !kChainBesideClamps) {
        for (std::size_t g = 0; g < kGroups; ++g)
          ChainGroup(t, nextCodes + 2 * g, next->index[g], chains.index);
      }
      chains = chain && kChainBesideClamps
                   ? RunBlock<true, true>(t, *current, chains, out, nextCodes, *next)
                   : RunBlock<true, false>(t, *current, chains, out, nextCodes, *next);
    } else {
      const Chains start = chains;
      chains =
          chain ? RunBlock<false, true>(t, *current, chains, unclamped.data(), nextCodes, *next)
                : RunBlock<false, false>(t, *current, chains, unclamped.data(), nextCodes, *next);
      if (Find::StoreIfInRange(unclamped.data(), unclamped.size(), out)) {
        backoff = 1;
      } else {
        chains.predictor =
            RunBlock<true, false>(t, *current, start, out, nextCodes, *next).predictor;
        clampedAhead = backoff;
        backoff = std::min(2 * backoff, kMostClampedAhead);
      }
    }
    if (chain) {
      Find::Positions(t, nextCodes, *next);
      std::swap(current, next);
    }
  }
  const std::size_t done = blocks * kBlockBytes;
  DecodeCodes(t, chains.index, chains.predictor, codes + done, count - done, samples + 2 * done);
  state.stepIndex = static_cast<std::int32_t>(chains.index);
  state.predictor = chains.predictor;
}

}  // namespace

bool Available(Path path) {
  if (path == Path::kPortable) return true;
#if defined(__SSE2__)
  return path == Path::kSse2;
#elif defined(ADPCM_SSE2)
  return path == Path::kSse2 && __builtin_cpu_supports("sse2");
#else
  return false;
#endif
}

Path Fastest() { return Available(Path::kSse2) ? Path::kSse2 : Path::kPortable; }

void Decode(Path path, DecoderState& state, const std::uint8_t* codes, std::size_t count,
            std::int16_t* samples) {
#if defined(ADPCM_SSE2)
  if (path == Path::kSse2) return DecodeBlocks<FindSse2>(state, codes, count, samples);
#endif
  static_cast<void>(path);
  DecodeBlocks<FindPortable>(state, codes, count, samples);
}

}  // namespace engine::adpcm_blocks
