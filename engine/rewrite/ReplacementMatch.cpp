#include "engine/rewrite/ReplacementMatch.h"

#include <algorithm>
#include <map>

#include "engine/extract/OutputName.h"

namespace engine {
namespace {

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string EntryList(const DirectoryMap& directory, const std::vector<std::size_t>& entries) {
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MappedEntry& entry = directory.Entries[entries[i]];
    if (i > 0) text += i + 1 == entries.size() ? " and " : ", ";
    text += std::to_string(entry.Index) + " " + Quoted(ReadableName(entry.RawName));
  }
  return text;
}

}  // namespace

bool HasWaveExtension(std::string_view name) {
  if (name.size() < 4) return false;
  std::string extension(name.substr(name.size() - 4));
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return extension == ".wav";
}

std::string MatchingName(std::string_view relativePath) {
  std::string name(relativePath);
  std::replace(name.begin(), name.end(), '\\', '/');
  if (HasWaveExtension(name)) name.replace(name.size() - 4, 4, ".wav");
  return name;
}

MatchResult MatchReplacements(const DirectoryMap& directory,
                              const std::vector<ReplacementFile>& files) {
  // Every sound entry by the name its output gets.
  std::map<std::string, std::vector<std::size_t>> byName;
  for (std::size_t i = 0; i < directory.Entries.size(); ++i) {
    const MappedEntry& entry = directory.Entries[i];
    if (!entry.Sound) continue;
    if (auto name = OutputRelativePath(entry.Record.EntryName())) byName[*name].push_back(i);
  }

  MatchResult result;
  std::map<std::size_t, std::size_t> fileOfEntry;
  for (std::size_t f = 0; f < files.size(); ++f) {
    const ReplacementFile& file = files[f];
    std::optional<std::size_t> entry;
    if (file.Index) {
      const auto found = std::find_if(directory.Entries.begin(), directory.Entries.end(),
                                      [&](const MappedEntry& e) { return e.Index == *file.Index; });
      if (found == directory.Entries.end()) {
        result.Problems.push_back(Quoted(file.Path) + ": the archive has no entry " +
                                  std::to_string(*file.Index) + " (it holds " +
                                  std::to_string(directory.Entries.size()) + ")");
        continue;
      }
      if (!found->Sound) {
        result.Problems.push_back(Quoted(file.Path) + ": entry " + std::to_string(*file.Index) +
                                  " " + Quoted(ReadableName(found->RawName)) + " is not a sound");
        continue;
      }
      entry = static_cast<std::size_t>(found - directory.Entries.begin());
    } else {
      const auto found = byName.find(MatchingName(file.Name));
      if (found == byName.end()) {
        result.Problems.push_back(Quoted(file.Path) +
                                  " matches no sound entry (its name would be " +
                                  Quoted(MatchingName(file.Name)) + ")");
        continue;
      }
      if (found->second.size() > 1) {
        result.Problems.push_back(Quoted(file.Path) + " matches more than one entry: " +
                                  EntryList(directory, found->second) + " all become " +
                                  Quoted(found->first) + "; give the one meant as INDEX=FILE");
        continue;
      }
      entry = found->second.front();
    }
    const auto [earlier, fresh] = fileOfEntry.emplace(*entry, f);
    if (!fresh) {
      result.Problems.push_back(Quoted(file.Path) + " and " + Quoted(files[earlier->second].Path) +
                                " both replace entry " + EntryList(directory, {*entry}));
      continue;
    }
  }
  for (const auto& [entry, file] : fileOfEntry) result.Matches.push_back({file, entry});
  return result;
}

}  // namespace engine
