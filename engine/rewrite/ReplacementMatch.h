// Which sound entry each replacement file stands for. A file found by name
// is matched through the very name pcs2wav writes that entry to, so that a
// folder pcs2wav wrote goes back entry for entry: "d.1\a001" is "d.1/a001.wav".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/archive/ArchiveIndex.h"
#include "engine/base/Fault.h"

namespace engine {

// A replacement as the user gives it: a WAV file, a folder searched at any
// depth for *.wav, or a file for the entry at a directory index.
struct ReplacementSource {
  std::string Path;                    // UTF-8
  std::optional<std::uint32_t> Index;  // given as INDEX=FILE
};

struct ReplacementFile {
  std::string Path;                    // to open, UTF-8
  std::string Name;                    // relative to its folder, '/' between folders
  std::optional<std::uint32_t> Index;  // matched by directory index
};

// Every file the sources stand for, folders searched; a fault for each folder
// that cannot be read or holds no .wav file, and for each file given by name
// that does not open (OpenError, with the system's reason).
std::vector<ReplacementFile> GatherReplacementFiles(const std::vector<ReplacementSource>& sources,
                                                    std::vector<Fault>& faults);

// The name a file is matched by: '/' between folders and the extension
// ".wav" in lower case, as pcs2wav writes it.
std::string MatchingName(std::string_view relativePath);

// True for a name that ends in ".wav" in any case.
bool HasWaveExtension(std::string_view name);

struct ReplacementMatch {
  std::size_t File = 0;     // into the files
  std::uint32_t Entry = 0;  // the entry's index
};

// The entries the files replace, in directory order; a fault for every file
// that matches none, more than one, or an entry that another file replaces.
std::vector<ReplacementMatch> MatchReplacements(const ArchiveIndex& index,
                                                const std::vector<ReplacementFile>& files,
                                                std::vector<Fault>& faults);

}  // namespace engine
