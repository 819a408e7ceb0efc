#include "engine/rewrite/ReplacementMatch.h"

#include <algorithm>
#include <map>

#include "engine/extract/OutputName.h"
#include "platform/Files.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"

namespace engine {

std::vector<ReplacementFile> GatherReplacementFiles(const std::vector<ReplacementSource>& sources,
                                                    std::vector<Fault>& faults) {
  std::vector<ReplacementFile> files;
  for (const ReplacementSource& source : sources) {
    if (source.Index || !platform::IsFolder(source.Path)) {
      // A path that is not there is told as such, with the system's reason,
      // rather than as a name that matches no entry.
      if (!source.Index) {
        if (const auto opened = platform::OpenInputFile(source.Path); !opened) {
          faults.push_back(FileFault(FaultCode::OpenError, source.Path, opened.Reason()));
          continue;
        }
      }
      files.push_back({source.Path, platform::ExtractFileName(source.Path), source.Index});
      continue;
    }
    const auto listed = platform::ListFilesBelow(source.Path);
    if (!listed) {
      faults.push_back(FileFault(FaultCode::FolderUnreadable, source.Path));
      continue;
    }
    std::string folder = source.Path;
    if (folder.back() != '/' && folder.back() != platform::PathDelim) folder += '/';
    std::size_t found = 0;
    for (const std::string& relative : *listed) {
      if (!HasWaveExtension(relative)) continue;
      files.push_back({folder + relative, relative, std::nullopt});
      ++found;
    }
    if (found == 0) faults.push_back(FileFault(FaultCode::FolderHoldsNoWave, source.Path));
  }
  return files;
}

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

std::vector<ReplacementMatch> MatchReplacements(const ArchiveIndex& index,
                                                const std::vector<ReplacementFile>& files,
                                                std::vector<Fault>& faults) {
  const std::span<const IndexedEntry> entries = index.Entries();
  // Every sound entry by the name its output gets.
  std::map<std::string, std::vector<std::uint32_t>> byName;
  for (const IndexedEntry& entry : entries) {
    if (!entry.IsSound()) continue;
    if (auto name = OutputRelativePath(entry.Name())) byName[*name].push_back(entry.Index);
  }

  std::map<std::uint32_t, std::size_t> fileOfEntry;
  for (std::size_t f = 0; f < files.size(); ++f) {
    const ReplacementFile& file = files[f];
    Fault fault = FileFault(FaultCode::NoSuchEntry, file.Path);
    std::uint32_t entry = 0;
    if (file.Index) {
      if (*file.Index >= entries.size()) {
        fault.Found = *file.Index;
        fault.Needed = entries.size();
        faults.push_back(fault);
        continue;
      }
      entry = *file.Index;
      if (!entries[entry].IsSound()) {
        fault.Code = FaultCode::NotASound;
        fault.Entry = entries[entry].Ref();
        faults.push_back(fault);
        continue;
      }
    } else {
      const std::string name = MatchingName(file.Name);
      const auto found = byName.find(name);
      if (found == byName.end() || found->second.size() > 1) {
        fault.Code = found == byName.end() ? FaultCode::MatchesNoEntry : FaultCode::MatchesSeveral;
        fault.Name = name;
        if (found != byName.end()) {
          for (std::uint32_t i : found->second) fault.Others.push_back(entries[i].Ref());
        }
        faults.push_back(fault);
        continue;
      }
      entry = found->second.front();
    }
    const auto [earlier, fresh] = fileOfEntry.emplace(entry, f);
    if (!fresh) {
      fault.Code = FaultCode::TwoFilesOneEntry;
      fault.OtherFile = files[earlier->second].Path;
      fault.Entry = entries[entry].Ref();
      faults.push_back(fault);
    }
  }
  std::vector<ReplacementMatch> matches;
  for (const auto& [entry, file] : fileOfEntry) matches.push_back({file, entry});
  return matches;
}

}  // namespace engine
