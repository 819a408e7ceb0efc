// A description of each directory entry, for a listing of the archive: what
// each entry is, read from its record and the head of its data alone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/base/Messages.h"

namespace engine {

// A sound entry's format and length.
struct SoundFacts {
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint64_t samples = 0;  // two for each code byte, all channels together
  // Samples per channel over the rate; none when either is 0.
  std::optional<double> seconds;
};
// Data that is no sound.
struct OtherData {};

struct EntryDescription {
  std::uint32_t index = 0;
  std::string name;        // as ReadableName shows it
  std::uint32_t size = 0;  // the record's data size
  // A sound, other data, or the fault by which the entry cannot be used.
  std::variant<SoundFacts, OtherData, Fault> kind;
};

struct ArchiveListing {
  std::vector<EntryDescription> entries;  // those chosen, in directory order
  std::optional<Fault> end;               // the fault that ended the listing early
};

// Whether an entry, by its index and readable name, is to be described.
using EntryFilter = std::function<bool(std::uint32_t index, std::string_view readableName)>;

// The archive's listing, or the fault by which it did not open.
std::variant<ArchiveListing, Fault> ListArchive(const std::string& path, const EntryFilter& chosen);

}  // namespace engine
