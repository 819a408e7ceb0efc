// libFuzzer target: libpcs2wav's open through read, seek and size
// callbacks, over any bytes, with callbacks that fail from some byte on and
// give short reads; then every call on what opened: the directory, each
// sound decoded in pieces with seeks, its WAV file through a callback.
// The first four bytes steer the callbacks, the rest is the archive.
#include <pcs2wav/pcs2wav.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Source {
  const std::uint8_t* data;
  std::uint64_t size;
  std::uint64_t position = 0;
  std::uint64_t failFrom;
  std::size_t most;
};

std::int64_t PCS2WAV_CALL Read(void* user, void* buffer, size_t size) {
  auto& s = *static_cast<Source*>(user);
  if (s.position >= s.failFrom) return -1;
  const std::uint64_t left =
      std::min(s.size - std::min(s.position, s.size), s.failFrom - s.position);
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>({size, s.most, left}));
  if (n > 0) std::memcpy(buffer, s.data + s.position, n);
  s.position += n;
  return static_cast<std::int64_t>(n);
}

int PCS2WAV_CALL Seek(void* user, std::uint64_t offset) {
  static_cast<Source*>(user)->position = offset;
  return 0;
}

int PCS2WAV_CALL Size(void* user, std::uint64_t* size) {
  *size = static_cast<Source*>(user)->size;
  return 0;
}

int PCS2WAV_CALL Take(void*, const void*, size_t) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  Source source{data + 4, size - 4, 0, 0, 0};
  // Byte 0 and 1: from which byte on reads fail (0xFFFF: never); byte 2: the
  // most a read gives (0: all asked).
  const unsigned failAt = data[0] | static_cast<unsigned>(data[1]) << 8;
  source.failFrom = failAt == 0xFFFF ? UINT64_MAX : failAt * 16u;
  source.most = data[2] ? data[2] : SIZE_MAX;
  const unsigned seekStep = data[3];
  pcs2wav_io io{};
  io.struct_size = sizeof io;
  io.read = Read;
  io.seek = Seek;
  io.size = Size;
  io.user = &source;
  pcs2wav_archive* archive = nullptr;
  pcs2wav_fault* fault = nullptr;
  if (pcs2wav_open_io(&io, "fuzz", &archive, &fault) != PCS2WAV_OK) {
    const char* text = nullptr;
    pcs2wav_fault_text(fault, PCS2WAV_LANGUAGE_ENGLISH, &text);
    pcs2wav_fault_free(fault);
    return 0;
  }
  std::uint32_t count = 0;
  pcs2wav_archive_entry_count(archive, &count);
  std::vector<std::int16_t> piece(2 * 4099);
  for (std::uint32_t i = 0; i < count && i < 64; ++i) {
    pcs2wav_entry_info info{};
    info.struct_size = sizeof info;
    pcs2wav_archive_entry(archive, i, &info);
    if (info.kind != PCS2WAV_KIND_SOUND || info.channels > 2) continue;
    pcs2wav_decoder* decoder = nullptr;
    if (pcs2wav_decoder_open(archive, i, &decoder, nullptr) != PCS2WAV_OK) continue;
    std::size_t read = 0;
    for (int round = 0; round < 8; ++round) {
      if (pcs2wav_decoder_read(decoder, piece.data(), 4099, &read, &fault) != PCS2WAV_OK) {
        pcs2wav_fault_free(fault);
        break;
      }
      if (read < 4099) break;
    }
    if (info.frames > 0)
      pcs2wav_decoder_seek(decoder, (seekStep * 7919u) % (info.frames + 1), nullptr);
    pcs2wav_decoder_read(decoder, piece.data(), 3, &read, nullptr);
    pcs2wav_decoder_close(decoder);
    if (info.wav_size < (1u << 22)) pcs2wav_entry_wav_write(archive, i, Take, nullptr, nullptr);
  }
  pcs2wav_archive_close(archive);
  return 0;
}
