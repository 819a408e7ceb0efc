// The archive's bytes from somewhere other than a file of the file layer:
// the caller's memory, or the caller's read, seek and size callbacks. Each
// is an InputFile, the one seam through which the engine reads an archive.
#pragma once

#include <memory>

#include "pcs2wav/pcs2wav.h"
#include "platform/Files.h"

namespace capi {

// `size` bytes at `data`, which stay the caller's.
std::unique_ptr<platform::InputFile> MemoryFile(const void* data, std::size_t size);

// Through `io`, whose size is asked at once: nothing when that fails. Its
// reads are made one at a time, whichever thread asks: the callbacks know of
// one position only.
std::unique_ptr<platform::InputFile> CallbackFile(const pcs2wav_io& io);

}  // namespace capi
