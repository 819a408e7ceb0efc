// Which sound entry each replacement file stands for. A file found by name
// is matched through the very name pcs2wav writes that entry to, so that a
// folder pcs2wav wrote goes back entry for entry: "d.1\a001" is "d.1/a001.wav".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/archive/DirectoryMap.h"

namespace engine {

struct ReplacementFile {
  std::string Path;                    // to open, UTF-8
  std::string Name;                    // relative to its folder, '/' between folders
  std::optional<std::uint32_t> Index;  // given as INDEX=FILE: matched by directory index
};

// The name a file is matched by: '/' between folders and the extension
// ".wav" in lower case, as pcs2wav writes it.
std::string MatchingName(std::string_view relativePath);

// True for a name that ends in ".wav" in any case.
bool HasWaveExtension(std::string_view name);

struct ReplacementMatch {
  std::size_t File = 0;   // into the files
  std::size_t Entry = 0;  // into directory.Entries
};

struct MatchResult {
  std::vector<ReplacementMatch> Matches;  // in directory order
  std::vector<std::string> Problems;      // one message each, naming file and entries
};

MatchResult MatchReplacements(const DirectoryMap& directory,
                              const std::vector<ReplacementFile>& files);

}  // namespace engine
