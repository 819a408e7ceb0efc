#include "engine/codec/WaveReader.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <stdexcept>

#include "engine/base/ByteReader.h"
#include "platform/Files.h"

namespace engine {
namespace {

// KSDATAFORMAT_SUBTYPE_PCM: 00000001-0000-0010-8000-00AA00389B71, as stored.
constexpr std::array<std::uint8_t, 16> kPcmSubFormat = {
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool TagIs(const std::array<std::uint8_t, 4>& tag, const char (&text)[5]) {
  return std::equal(tag.begin(), tag.end(), text);
}

bool ParseFormat(std::span<const std::uint8_t> bytes, WaveFormat& format) {
  ByteReader in(bytes);
  std::uint32_t byteRate = 0;
  if (!in.ReadU16(format.FormatTag) || !in.ReadU16(format.Channels) ||
      !in.ReadU32(format.SampleRate) || !in.ReadU32(byteRate) || !in.ReadU16(format.BlockAlign) ||
      !in.ReadU16(format.BitsPerSample)) {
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
  }
  return true;
}

}  // namespace

WaveStatus ReadWaveLayout(platform::InputFile& file, WaveLayout& layout) {
  const std::uint64_t fileSize = file.Size();
  std::array<std::uint8_t, 12> head{};
  if (fileSize < head.size()) return WaveStatus::NotWave;
  if (!file.ReadAt(0, head.data(), head.size())) return WaveStatus::ReadError;
  ByteReader in(head);
  std::array<std::uint8_t, 4> riff{}, wave{};
  std::uint32_t riffSize = 0;
  in.ReadBytes(riff.data(), 4);
  in.ReadU32(riffSize);
  in.ReadBytes(wave.data(), 4);
  if (!TagIs(riff, "RIFF") || !TagIs(wave, "WAVE")) return WaveStatus::NotWave;
  const std::uint64_t end = 8 + std::uint64_t{riffSize};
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
    if (size > end - body) return WaveStatus::Truncated;
    if (TagIs(id, "fmt ")) {
      // Every field this reader looks at lies in the first 40 bytes.
      std::array<std::uint8_t, 40> bytes{};
      const std::size_t length = std::min<std::size_t>(size, bytes.size());
      if (haveFormat) return WaveStatus::BadFormat;
      if (!file.ReadAt(body, bytes.data(), length)) return WaveStatus::ReadError;
      if (!ParseFormat(std::span(bytes.data(), length), layout.Format)) {
        return WaveStatus::BadFormat;
      }
      haveFormat = true;
    } else if (TagIs(id, "data") && !haveData) {
      layout.DataOffset = body;
      layout.DataSize = size;
      haveData = true;
    }
    // The pad byte after an odd chunk may be missing at the very end.
    position = body + size + (size & 1u);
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
  const std::size_t count = layout.DataSize / 2;
  if (count > samples.max_size()) return WaveStatus::NoMemory;
  try {
    samples.resize(count);
  } catch (const std::bad_alloc&) {
    return WaveStatus::NoMemory;
  } catch (const std::length_error&) {
    return WaveStatus::NoMemory;
  }
  // Read a piece at a time straight into the samples, so that the file's
  // bytes are never held beside them.
  std::array<std::uint8_t, 64 * 1024> bytes{};
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(count - done, bytes.size() / 2);
    if (!file.ReadAt(layout.DataOffset + 2 * std::uint64_t{done}, bytes.data(), 2 * n)) {
      return WaveStatus::ReadError;
    }
    ByteReader in(std::span<const std::uint8_t>(bytes.data(), 2 * n));
    for (std::size_t i = 0; i < n; ++i) {
      std::uint16_t value = 0;
      in.ReadU16(value);
      samples[done + i] = static_cast<std::int16_t>(value);
    }
    done += n;
  }
  return WaveStatus::Ok;
}

}  // namespace engine
