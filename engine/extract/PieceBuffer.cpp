/*
 * Allocates a piece's room without throwing: null when either allocation fails.
 */
#include "engine/extract/PieceBuffer.h"

#include <new>

namespace engine {

static_assert(PieceBuffer::kSamplesAt % 2 == 0, "samples are 16-bit words");

std::unique_ptr<PieceBuffer> PieceBuffer::Make() {
  // Rounded up to whole words, so that an odd kSize would still fit.
  std::unique_ptr<std::int16_t[]> words(new (std::nothrow) std::int16_t[(kSize + 1) / 2]);
  if (!words) return nullptr;
  return std::unique_ptr<PieceBuffer>(new (std::nothrow) PieceBuffer(std::move(words)));
}

}  // namespace engine
