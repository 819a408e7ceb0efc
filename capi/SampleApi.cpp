// A sound entry's samples (the decoder handle, and one-call reads) and its
// WAV file's bytes.
#include <algorithm>
#include <cstring>
#include <limits>
#include <variant>

#include "capi/Handles.h"
#include "engine/codec/WaveHeader.h"
#include "engine/extract/EntryConversion.h"
#include "engine/extract/EntryStream.h"

namespace capi {
namespace {

using engine::IndexedEntry;

// Why the entry has no samples to give, as a result code; OK when it has.
int SoundCheck(const pcs2wav_archive* archive, std::uint32_t index) {
  if (!Live(archive, kArchiveMagic)) return PCS2WAV_E_HANDLE;
  const IndexedEntry* entry = EntryOf(archive, index);
  if (!entry) return PCS2WAV_E_RANGE;
  if (!entry->IsSound()) return PCS2WAV_E_NOT_SOUND;
  return PCS2WAV_OK;
}

unsigned SamplesPerFrame(const IndexedEntry& entry) {
  return entry.Format.Channels ? entry.Format.Channels : 1u;
}

// A decoder over the entry, with what a caller asks of it.
std::unique_ptr<pcs2wav_decoder> NewDecoder(const pcs2wav_archive* archive, std::uint32_t index) {
  const IndexedEntry& entry = *EntryOf(archive, index);
  std::unique_ptr<engine::SoundReader> reader = engine::SoundReader::Open(
      engine::ArchiveCodes(*archive->state->archive, entry), entry.CodeBytes());
  if (!reader) return nullptr;
  auto decoder = std::make_unique<pcs2wav_decoder>();
  decoder->state = archive->state;
  decoder->index = index;
  decoder->channels = SamplesPerFrame(entry);
  decoder->rate = entry.Format.SampleRate;
  decoder->frames = entry.Samples() / decoder->channels;
  decoder->reader = std::move(reader);
  return decoder;
}

// The read fault of the decoder's archive.
engine::Fault ReadFault(const pcs2wav_decoder& decoder) {
  return engine::FileFault(engine::FaultCode::ReadError, decoder.state->archive->Path());
}

// Up to `frames` frames into `into` as int16 or float; the frames given.
// Samples are decoded straight into an int16 buffer; floats through a piece
// of them at a time.
int ReadFrames(pcs2wav_decoder& decoder, void* into, std::size_t frames, int format,
               std::size_t& given, pcs2wav_fault** fault) {
  given = 0;
  const std::uint64_t position = decoder.reader->Position() / decoder.channels;
  frames = static_cast<std::size_t>(std::min<std::uint64_t>(frames, decoder.frames - position));
  if (frames > std::numeric_limits<std::size_t>::max() / decoder.channels) {
    return PCS2WAV_E_ARGUMENT;
  }
  const std::size_t samples = frames * decoder.channels;
  const std::uint64_t start = decoder.reader->Position();
  auto framesGiven = [&] {
    return static_cast<std::size_t>((decoder.reader->Position() - start) / decoder.channels);
  };
  if (format == PCS2WAV_SAMPLES_INT16) {
    if (!decoder.reader->Read(static_cast<std::int16_t*>(into), samples)) {
      given = framesGiven();
      return Report(ReadFault(decoder), fault);
    }
  } else {
    constexpr std::size_t kPiece = 16 * 1024;
    std::int16_t piece[kPiece];
    auto* out = static_cast<float*>(into);
    for (std::size_t done = 0; done < samples;) {
      const std::size_t n = std::min(kPiece, samples - done);
      const std::optional<std::size_t> read = decoder.reader->Read(piece, n);
      if (!read) {
        given = framesGiven();
        return Report(ReadFault(decoder), fault);
      }
      for (std::size_t i = 0; i < *read; ++i) out[done + i] = piece[i] / 32768.0f;
      done += *read;
      if (*read < n) break;
    }
  }
  given = framesGiven();
  return PCS2WAV_OK;
}

// A decoder's read call, its arguments checked.
int DecoderRead(pcs2wav_decoder* decoder, void* buffer, std::size_t frames, int format,
                std::size_t* read, pcs2wav_fault** fault) {
  ClearFault(fault);
  if (read) *read = 0;
  if (!Live(decoder, kDecoderMagic)) return PCS2WAV_E_HANDLE;
  if (!read || (!buffer && frames > 0)) return PCS2WAV_E_ARGUMENT;
  return Guarded([&] { return ReadFrames(*decoder, buffer, frames, format, *read, fault); });
}

// Where the WAV file's bytes go: the caller's buffer, or its callback.
class BufferSink final : public engine::ByteSink {
 public:
  explicit BufferSink(std::uint8_t* into) : into_(into) {}
  platform::Status Take(std::span<const std::uint8_t> bytes) override {
    if (!bytes.empty()) std::memcpy(into_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
    return {};
  }
  std::size_t Size() const { return size_; }

 private:
  std::uint8_t* into_;
  std::size_t size_ = 0;
};

class CallbackSink final : public engine::ByteSink {
 public:
  CallbackSink(pcs2wav_write_fn write, void* user) : write_(write), user_(user) {}
  // The caller's callback says no more than that it refused.
  platform::Status Take(std::span<const std::uint8_t> bytes) override {
    if (write_(user_, bytes.data(), bytes.size()) != 0) return platform::Status::Failure({});
    return {};
  }

 private:
  pcs2wav_write_fn write_;
  void* user_;
};

int Streamed(const pcs2wav_archive* archive, std::uint32_t index, engine::ByteSink& sink,
             pcs2wav_fault** fault) {
  engine::EntryOutcome outcome =
      engine::StreamEntry(*archive->state->archive, *EntryOf(archive, index), sink);
  if (std::holds_alternative<engine::Written>(outcome)) return PCS2WAV_OK;
  if (const auto* passed = std::get_if<engine::PassedOver>(&outcome))
    return Report(passed->Cause, fault);
  if (const auto* failed = std::get_if<engine::Failed>(&outcome))
    return Report(failed->Cause, fault);
  if (const auto* fatal = std::get_if<engine::Fatal>(&outcome)) return Report(fatal->Cause, fault);
  return PCS2WAV_E_NOT_SOUND;
}

}  // namespace
}  // namespace capi

using capi::Guarded;
using capi::kDecoderMagic;
using capi::Live;

extern "C" {

int pcs2wav_decoder_open(const pcs2wav_archive* archive, uint32_t index, pcs2wav_decoder** decoder,
                         pcs2wav_fault** fault) {
  capi::ClearFault(fault);
  if (decoder) *decoder = nullptr;
  if (const int check = capi::SoundCheck(archive, index); check != PCS2WAV_OK) return check;
  if (!decoder) return PCS2WAV_E_ARGUMENT;
  return Guarded([&] {
    std::unique_ptr<pcs2wav_decoder> made = capi::NewDecoder(archive, index);
    if (!made) return PCS2WAV_E_NO_MEMORY;
    *decoder = made.release();
    return PCS2WAV_OK;
  });
}

int pcs2wav_decoder_close(pcs2wav_decoder* decoder) {
  if (!decoder) return PCS2WAV_OK;
  if (!Live(decoder, kDecoderMagic)) return PCS2WAV_E_HANDLE;
  decoder->magic = 0;
  delete decoder;
  return PCS2WAV_OK;
}

int pcs2wav_decoder_format(const pcs2wav_decoder* decoder, uint16_t* channels, uint32_t* rate,
                           uint64_t* frames) {
  if (!Live(decoder, kDecoderMagic)) return PCS2WAV_E_HANDLE;
  const engine::IndexedEntry& entry = decoder->state->index->Entries()[decoder->index];
  if (channels) *channels = entry.Format.Channels;
  if (rate) *rate = decoder->rate;
  if (frames) *frames = decoder->frames;
  return PCS2WAV_OK;
}

int pcs2wav_decoder_read(pcs2wav_decoder* decoder, int16_t* buffer, size_t frames, size_t* read,
                         pcs2wav_fault** fault) {
  return capi::DecoderRead(decoder, buffer, frames, PCS2WAV_SAMPLES_INT16, read, fault);
}

int pcs2wav_decoder_read_float(pcs2wav_decoder* decoder, float* buffer, size_t frames, size_t* read,
                               pcs2wav_fault** fault) {
  return capi::DecoderRead(decoder, buffer, frames, PCS2WAV_SAMPLES_FLOAT32, read, fault);
}

int pcs2wav_decoder_seek(pcs2wav_decoder* decoder, uint64_t frame, pcs2wav_fault** fault) {
  capi::ClearFault(fault);
  if (!Live(decoder, kDecoderMagic)) return PCS2WAV_E_HANDLE;
  if (frame > decoder->frames) return PCS2WAV_E_RANGE;
  return Guarded([&] {
    if (!decoder->reader->Seek(frame * decoder->channels)) {
      return capi::Report(capi::ReadFault(*decoder), fault);
    }
    return PCS2WAV_OK;
  });
}

int pcs2wav_decoder_tell(const pcs2wav_decoder* decoder, uint64_t* frame) {
  if (!Live(decoder, kDecoderMagic)) return PCS2WAV_E_HANDLE;
  if (!frame) return PCS2WAV_E_ARGUMENT;
  *frame = decoder->reader->Position() / decoder->channels;
  return PCS2WAV_OK;
}

int pcs2wav_entry_read(const pcs2wav_archive* archive, uint32_t index, uint64_t start, size_t count,
                       int format, void* buffer, size_t* read, pcs2wav_fault** fault) {
  capi::ClearFault(fault);
  if (read) *read = 0;
  if (const int check = capi::SoundCheck(archive, index); check != PCS2WAV_OK) return check;
  if (!read || (!buffer && count > 0) ||
      (format != PCS2WAV_SAMPLES_INT16 && format != PCS2WAV_SAMPLES_FLOAT32)) {
    return PCS2WAV_E_ARGUMENT;
  }
  return Guarded([&] {
    std::unique_ptr<pcs2wav_decoder> decoder = capi::NewDecoder(archive, index);
    if (!decoder) return PCS2WAV_E_NO_MEMORY;
    if (start > decoder->frames) return PCS2WAV_E_RANGE;
    if (!decoder->reader->Seek(start * decoder->channels)) {
      return capi::Report(capi::ReadFault(*decoder), fault);
    }
    return capi::ReadFrames(*decoder, buffer, count, format, *read, fault);
  });
}

int pcs2wav_entry_wav_size(const pcs2wav_archive* archive, uint32_t index, uint64_t* size) {
  if (const int check = capi::SoundCheck(archive, index); check != PCS2WAV_OK) return check;
  if (!size) return PCS2WAV_E_ARGUMENT;
  *size = engine::WaveHeader::kSize + 4 * capi::EntryOf(archive, index)->CodeBytes();
  return PCS2WAV_OK;
}

int pcs2wav_entry_wav(const pcs2wav_archive* archive, uint32_t index, void* buffer, size_t size,
                      size_t* written, pcs2wav_fault** fault) {
  capi::ClearFault(fault);
  if (written) *written = 0;
  if (const int check = capi::SoundCheck(archive, index); check != PCS2WAV_OK) return check;
  if (!written || !buffer) return PCS2WAV_E_ARGUMENT;
  const std::uint64_t needed =
      engine::WaveHeader::kSize + 4 * capi::EntryOf(archive, index)->CodeBytes();
  if (needed > size) return PCS2WAV_E_BUFFER;
  return Guarded([&] {
    capi::BufferSink sink(static_cast<std::uint8_t*>(buffer));
    const int result = capi::Streamed(archive, index, sink, fault);
    *written = sink.Size();
    return result;
  });
}

int pcs2wav_entry_wav_write(const pcs2wav_archive* archive, uint32_t index, pcs2wav_write_fn write,
                            void* user, pcs2wav_fault** fault) {
  capi::ClearFault(fault);
  if (const int check = capi::SoundCheck(archive, index); check != PCS2WAV_OK) return check;
  if (!write) return PCS2WAV_E_ARGUMENT;
  return Guarded([&] {
    capi::CallbackSink sink(write, user);
    return capi::Streamed(archive, index, sink, fault);
  });
}

}  // extern "C"
