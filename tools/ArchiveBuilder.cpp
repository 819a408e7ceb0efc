#include "tools/ArchiveBuilder.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <stdexcept>

#include "engine/AdpcmDecoder.h"

namespace fixtures {
namespace {

void PutU16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(Bytes& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

Bytes SoundEntryBlock(const Bytes& codes, const SoundFormat& format, std::uint8_t filler) {
  Bytes block;
  block.reserve(60 + codes.size());
  for (char c : {'A', 'C', 'C', 'S'}) block.push_back(static_cast<std::uint8_t>(c));
  block.resize(46, filler);
  PutU16(block, format.channels);
  PutU32(block, format.sampleRate);
  PutU32(block, format.byteRate);
  PutU16(block, format.blockAlign);
  PutU16(block, format.bitsPerSample);
  block.insert(block.end(), codes.begin(), codes.end());
  return block;
}

ArchiveBuilder& ArchiveBuilder::Add(std::string name, Bytes data) {
  return Add(ArchiveEntry{std::move(name), std::move(data), {}, {}, {}});
}

ArchiveBuilder& ArchiveBuilder::Add(ArchiveEntry entry) {
  entries_.push_back(std::move(entry));
  return *this;
}

ArchiveBuilder& ArchiveBuilder::Padding(std::uint32_t bytes) {
  padding_ = bytes;
  return *this;
}

ArchiveBuilder& ArchiveBuilder::EntryCount(std::uint32_t count) {
  entryCount_ = count;
  return *this;
}

ArchiveBuilder& ArchiveBuilder::Magic(std::string magic) {
  magic_ = std::move(magic);
  return *this;
}

Bytes ArchiveBuilder::Build() const {
  std::size_t directorySize = 0;
  for (const auto& e : entries_) directorySize += 13 + e.name.size();
  const auto base = static_cast<std::uint32_t>(16 + directorySize + padding_);

  Bytes out(magic_.begin(), magic_.end());
  out.resize(4, 0);
  PutU32(out, 0x12345678);  // reserved
  PutU32(out, entryCount_.value_or(static_cast<std::uint32_t>(entries_.size())));
  PutU32(out, base);

  std::uint32_t offset = 0;
  for (const auto& e : entries_) {
    out.push_back(e.nameLength.value_or(static_cast<std::uint8_t>(e.name.size())));
    PutU32(out, 0xCAFEF00D);  // reserved
    out.insert(out.end(), e.name.begin(), e.name.end());
    PutU32(out, e.dataOffset.value_or(offset));
    PutU32(out, e.dataSize.value_or(static_cast<std::uint32_t>(e.data.size())));
    offset += static_cast<std::uint32_t>(e.data.size());
  }
  out.insert(out.end(), padding_, 0xEE);
  for (const auto& e : entries_) out.insert(out.end(), e.data.begin(), e.data.end());
  return out;
}

Bytes SpeechLikeCodes(std::size_t codeBytes, std::uint32_t seed) {
  // A glottal-pulse-like buzz through two formant-like resonances, with a
  // slow loudness envelope; each code is chosen greedily so that this
  // program's own decoder follows the signal.
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> jitter(-1.0, 1.0);
  const double pitch = 110.0 + 60.0 * std::abs(jitter(random));
  Bytes codes(codeBytes);
  std::int32_t stepIndex = 0;
  std::int32_t predictor = 0;
  double phase = 0.0;
  for (std::size_t k = 0; k < 2 * codeBytes; ++k) {
    const double t = static_cast<double>(k) / 22050.0;
    phase += pitch * (1.0 + 0.05 * std::sin(2.0 * std::numbers::pi * 3.0 * t)) / 22050.0;
    const double envelope = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * std::fmod(t, 0.4) / 0.4);
    const double source = std::fmod(phase, 1.0) < 0.1 ? 1.0 : -0.1;
    const double value = 9000.0 * envelope *
                             (source * 0.4 + std::sin(2.0 * std::numbers::pi * 700.0 * t) * 0.4 +
                              std::sin(2.0 * std::numbers::pi * 1200.0 * t) * 0.2) +
                         200.0 * jitter(random);
    std::uint8_t best = 0;
    std::int32_t bestIndex = 0;
    std::int32_t bestSample = 0;
    double bestError = 1e18;
    for (std::uint8_t code = 0; code < 16; ++code) {
      std::int32_t index = stepIndex;
      std::int32_t sample = engine::DecodeNibble(index, predictor, code);
      double error = std::abs(sample - value);
      if (error < bestError) {
        bestError = error;
        best = code;
        bestIndex = index;
        bestSample = sample;
      }
    }
    stepIndex = bestIndex;
    predictor = bestSample;
    codes[k / 2] |= static_cast<std::uint8_t>(k % 2 == 0 ? best : best << 4);
  }
  return codes;
}

std::filesystem::path PathFromUtf8(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fixtures
