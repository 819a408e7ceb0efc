#include "bench/ChainLimit.h"

#include <array>
#include <cstddef>

#include "engine/codec/AdpcmDecoder.h"

namespace bench {
namespace {

// The predictor's step without the clamps: p + up when that is 0 or more,
// p + down otherwise. On x86 written out as the decoder's loop compiles it,
// so that the timed chain is exactly one add and one conditional move; the
// two loads are off the chain.
inline std::int32_t AddAndSelect(std::int32_t p, const std::int32_t* upDown) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  std::int32_t down = p;
  asm("add %[dn], %[down]\n\t"
      "add %[up], %[p]\n\t"
      "cmovs %[down], %[p]"
      : [p] "+r"(p), [down] "+&r"(down)
      : [up] "m"(upDown[0]), [dn] "m"(upDown[1])
      : "cc");
  return p;
#else
  const std::int32_t up = p + upDown[0];
  const std::int32_t down = p + upDown[1];
  return up < 0 ? down : up;
#endif
}

// The floor and ceiling of every code's difference at the smallest step, so
// that the unclamped predictor stays small however long the run.
struct UpDown {
  std::array<std::array<std::int32_t, 2>, 16> byCode;
};

UpDown SmallestSteps() {
  UpDown table{};
  for (std::uint8_t code = 0; code < 16; ++code) {
    table.byCode[code][0] = engine::UnclampedSample(0, 65536, code) - 65536;
    table.byCode[code][1] = engine::UnclampedSample(0, -65536, code) + 65536;
  }
  return table;
}

// A table of the decoder's shape for the index's chain: 625 columns of 89
// step indices, a column chosen by the two bytes of a group.
struct Columns {
  std::array<std::uint8_t, 625 * 89> next;
  std::array<std::uint16_t, 256> first;
  std::array<std::uint16_t, 256> second;
};

const Columns& IndexColumns() {
  static const Columns table = [] {
    Columns t{};
    for (std::size_t i = 0; i < t.next.size(); ++i)
      t.next[i] = static_cast<std::uint8_t>((i * 37 + i / 89) % 89);
    for (unsigned byte = 0; byte < 256; ++byte) {
      t.first[byte] = static_cast<std::uint16_t>(byte % 25 * 89);
      t.second[byte] = static_cast<std::uint16_t>(byte / 25 % 25 * 25 * 89);
    }
    return t;
  }();
  return table;
}

}  // namespace

std::int32_t RunPredictorChain(const std::vector<std::uint8_t>& codes) {
  static const UpDown table = SmallestSteps();
  std::int32_t p = 0;
  for (const std::uint8_t byte : codes) {
    p = AddAndSelect(p, table.byCode[byte & 15].data());
    p = AddAndSelect(p, table.byCode[byte >> 4].data());
  }
  return p;
}

std::int32_t RunIndexChain(const std::vector<std::uint8_t>& codes) {
  const Columns& t = IndexColumns();
  std::size_t index = 0;
  std::uint32_t sum = 0;
  for (std::size_t k = 0; k + 1 < codes.size(); k += 2) {
    const std::uint8_t* column = t.next.data() + t.first[codes[k]] + t.second[codes[k + 1]];
#if defined(__GNUC__)
    asm("" : "+r"(column));  // the column first: the chain is then the one load
#endif
    index = column[index];
    sum += static_cast<std::uint32_t>(index);
  }
  return static_cast<std::int32_t>(sum);
}

}  // namespace bench
