#include "engine/codec/WaveReader.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <stdexcept>

#include "engine/base/ByteReader.h"
#include "engine/codec/AdpcmDecoder.h"
#include "platform/Files.h"

namespace engine {
namespace {

// KSDATAFORMAT_SUBTYPE_PCM: 00000001-0000-0010-8000-00AA00389B71, as stored.
constexpr std::array<std::uint8_t, 16> kPcmSubFormat = {
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool TagIs(const std::array<std::uint8_t, 4>& tag, const char (&text)[5]) {
  return std::equal(tag.begin(), tag.end(), text);
}

// What a writer leaves in a size it could not go back to fill in.
constexpr std::uint32_t kStreamedSize = 0xFFFFFFFF;

// Sound files of other kinds, known by their first bytes (and, where the
// first four are shared, the form type at byte 8), so that a refusal can say
// what the file is.
struct Container {
  const char* Magic;      // 4 bytes at 0
  const char* Form;       // 4 bytes at 8, or nullptr
  const char* Described;  // for the message
};
constexpr std::array kContainers = {
    Container{"RF64", nullptr, "an RF64 file"},
    Container{"BW64", nullptr, "a BW64 file"},
    Container{"RIFX", nullptr, "a big-endian RIFF (RIFX) file"},
    Container{"riff", nullptr, "a Sony Wave64 file"},
    Container{"FORM", "AIFF", "an AIFF file"},
    Container{"FORM", "AIFC", "an AIFF-C file"},
    Container{"fLaC", nullptr, "a FLAC file"},
    Container{"OggS", nullptr, "an Ogg file"},
    Container{"caff", nullptr, "a Core Audio (CAF) file"},
};

const char* KnownContainer(std::span<const std::uint8_t> head) {
  auto at = [&](std::size_t offset, const char* text) {
    return head.size() >= offset + 4 && std::equal(text, text + 4, head.data() + offset);
  };
  for (const Container& c : kContainers) {
    if (at(0, c.Magic) && (!c.Form || at(8, c.Form))) return c.Described;
  }
  return nullptr;
}

bool ParseFormat(std::span<const std::uint8_t> bytes, WaveFormat& format) {
  ByteReader in(bytes);
  if (!in.ReadU16(format.FormatTag) || !in.ReadU16(format.Channels) ||
      !in.ReadU32(format.SampleRate) || !in.ReadU32(format.ByteRate) ||
      !in.ReadU16(format.BlockAlign) || !in.ReadU16(format.BitsPerSample)) {
    return false;
  }
  format.Pcm = format.FormatTag == WaveFormat::kTagPcm;
  if (format.FormatTag == WaveFormat::kTagExtensible) {
    std::uint16_t extraSize = 0;
    std::array<std::uint8_t, 16> subFormat{};
    if (!in.ReadU16(extraSize) || extraSize < 22 || !in.Skip(6) ||
        !in.ReadBytes(subFormat.data(), subFormat.size())) {
      return false;
    }
    format.Pcm = subFormat == kPcmSubFormat;
    // KSDATAFORMAT_SUBTYPE_*: the tag, then the suffix that PCM's GUID has.
    if (std::equal(subFormat.begin() + 2, subFormat.end(), kPcmSubFormat.begin() + 2)) {
      format.SubFormatTag = static_cast<std::uint16_t>(subFormat[0] | subFormat[1] << 8);
    }
  }
  return true;
}

}  // namespace

WaveStatus ReadWaveLayout(platform::InputFile& file, WaveLayout& layout) {
  const std::uint64_t fileSize = file.Size();
  std::array<std::uint8_t, 12> head{};
  const std::size_t headLength = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, 12));
  if (headLength > 0 && !file.ReadAt(0, head.data(), headLength)) return WaveStatus::ReadError;
  layout.Container = KnownContainer(std::span(head.data(), headLength));
  if (layout.Container) return WaveStatus::OtherContainer;
  if (headLength < head.size()) return WaveStatus::NotWave;
  ByteReader in(head);
  std::array<std::uint8_t, 4> riff{}, wave{};
  std::uint32_t riffSize = 0;
  in.ReadBytes(riff.data(), 4);
  in.ReadU32(riffSize);
  in.ReadBytes(wave.data(), 4);
  if (!TagIs(riff, "RIFF") || !TagIs(wave, "WAVE")) return WaveStatus::NotWave;
  // A streamed file's RIFF chunk runs to the end of the file, even past
  // 4 GiB. 0xFFFFFFFF is never a real RIFF size, which is even, since every
  // chunk is padded to an even length.
  const bool streamed = riffSize == 0 || riffSize == kStreamedSize;
  const std::uint64_t end = streamed ? fileSize : 8 + std::uint64_t{riffSize};
  if (end > fileSize) return WaveStatus::Truncated;
  if (end < 12) return WaveStatus::NotWave;  // a RIFF chunk too short to hold "WAVE"

  bool haveFormat = false, haveData = false;
  std::uint64_t position = 12;
  while (end - position >= 8) {
    std::array<std::uint8_t, 8> chunkHead{};
    if (!file.ReadAt(position, chunkHead.data(), chunkHead.size())) return WaveStatus::ReadError;
    ByteReader chunk(chunkHead);
    std::array<std::uint8_t, 4> id{};
    std::uint32_t size = 0;
    chunk.ReadBytes(id.data(), 4);
    chunk.ReadU32(size);
    const std::uint64_t body = position + 8;
    std::uint64_t length = size;
    // A data size left unwritten: the samples run to the end of the file,
    // when the RIFF chunk does too. 0xFFFFFFFF bytes are never whole 16-bit
    // samples; 0 is taken for unwritten only in a streamed RIFF, since it
    // may be a real empty chunk.
    const bool unwritten = size == kStreamedSize || (size == 0 && streamed);
    if (TagIs(id, "data") && unwritten && end == fileSize) length = end - body;
    if (length > end - body) return WaveStatus::Truncated;
    if (TagIs(id, "fmt ")) {
      // Every field this reader looks at lies in the first 40 bytes.
      std::array<std::uint8_t, 40> bytes{};
      const std::size_t used = std::min<std::size_t>(size, bytes.size());
      if (haveFormat) return WaveStatus::BadFormat;
      if (!file.ReadAt(body, bytes.data(), used)) return WaveStatus::ReadError;
      if (!ParseFormat(std::span(bytes.data(), used), layout.Format)) {
        return WaveStatus::BadFormat;
      }
      haveFormat = true;
    } else if (TagIs(id, "data") && !haveData) {
      layout.DataOffset = body;
      layout.DataSize = length;
      haveData = true;
    }
    // The pad byte after an odd chunk may be missing at the very end.
    position = body + length + (length & 1u);
    if (position > end) position = end;
  }
  if (!haveFormat) return WaveStatus::NoFormat;
  if (!haveData) return WaveStatus::NoData;
  const WaveFormat& format = layout.Format;
  if (format.IsPcm16()) {
    if (format.Channels == 0 || format.BlockAlign != 2u * format.Channels) {
      return WaveStatus::BadFormat;
    }
    if (layout.DataSize % format.BlockAlign != 0) return WaveStatus::PartialSample;
  }
  return WaveStatus::Ok;
}

WaveStatus ReadWaveSamples(platform::InputFile& file, const WaveLayout& layout,
                           std::vector<std::int16_t>& samples) {
  // ReadWaveLayout checked the data chunk against the file.
  if (layout.DataSize / 2 > samples.max_size()) return WaveStatus::NoMemory;
  try {
    samples.resize(static_cast<std::size_t>(layout.DataSize / 2));
  } catch (const std::bad_alloc&) {
    return WaveStatus::NoMemory;
  } catch (const std::length_error&) {
    return WaveStatus::NoMemory;
  }
  return ReadWaveSamplesAt(file, layout, 0, samples);
}

WaveStatus ReadWaveSamplesAt(platform::InputFile& file, const WaveLayout& layout,
                             std::uint64_t first, std::span<std::int16_t> into) {
  if (first > layout.DataSize / 2 || into.size() > layout.DataSize / 2 - first) {
    return WaveStatus::ReadError;
  }
  // Straight into the samples, so that the file's bytes are never held
  // beside them; the byte swap for a big-endian host is its own inverse.
  if (!into.empty() && !file.ReadAt(layout.DataOffset + 2 * first, into.data(), 2 * into.size())) {
    return WaveStatus::ReadError;
  }
  SamplesToLittleEndian(into.data(), into.size());
  return WaveStatus::Ok;
}

}  // namespace engine
