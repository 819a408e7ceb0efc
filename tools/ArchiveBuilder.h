// Builds voice archives in memory, for the tests, the demo and fuzz seeds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct SoundFormat {
  std::uint16_t channels = 1;
  std::uint32_t sampleRate = 22050;
  std::uint32_t byteRate = 44100;
  std::uint16_t blockAlign = 2;
  std::uint16_t bitsPerSample = 16;
};

// A sound entry's data block: "ACCS", 42 filler bytes, the format, the codes.
Bytes SoundEntryBlock(const Bytes& codes, const SoundFormat& format = {}, std::uint8_t filler = 0);

struct ArchiveEntry {
  std::string name;  // code page 932 bytes
  Bytes data;
  // Overrides for malformed archives.
  std::optional<std::uint8_t> nameLength;
  std::optional<std::uint32_t> dataOffset;
  std::optional<std::uint32_t> dataSize;
};

class ArchiveBuilder {
 public:
  ArchiveBuilder& Add(std::string name, Bytes data);
  ArchiveBuilder& Add(ArchiveEntry entry);
  // Gap between the directory and the first data block.
  ArchiveBuilder& Padding(std::uint32_t bytes);
  ArchiveBuilder& EntryCount(std::uint32_t count);
  ArchiveBuilder& Magic(std::string magic);

  Bytes Build() const;
  const std::vector<ArchiveEntry>& Entries() const { return entries_; }

 private:
  std::vector<ArchiveEntry> entries_;
  std::uint32_t padding_ = 0;
  std::optional<std::uint32_t> entryCount_;
  std::string magic_ = "PCCS";
};

// Codes that decode to a vowel-like tone; the same seed gives the same codes.
Bytes SpeechLikeCodes(std::size_t codeBytes, std::uint32_t seed);

// Files by UTF-8 path, on every system.
std::filesystem::path PathFromUtf8(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

}  // namespace fixtures
