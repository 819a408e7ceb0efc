/*
 * Opens an archive, reads its directory and records which entries a run takes. OpenAndChoose
 * chains OpenIndexed and ChosenEntries::Of and passes on the first fault met; ScanChosen applies
 * the same choice while the directory is being read, and so keeps no flags. In both, an empty
 * chooser takes every entry.
 */
#include "engine/extract/ChosenEntries.h"

#include <new>
#include <span>
#include <utility>

namespace engine {

std::optional<ChosenEntries> ChosenEntries::Of(const ArchiveIndex& index,
                                               const EntryChooser& choose) {
  const std::span<const IndexedEntry> entries = index.Entries();
  ChosenEntries chosen;
  try {
    chosen.taken_.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // The empty chooser is tested first, since calling an empty std::function throws. The flag
      // stands at the entry's position in the index, which is what Takes looks up.
      chosen.taken_[i] = !choose || choose(entries[i]);
      chosen.count_ += chosen.taken_[i] ? 1 : 0;
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return chosen;
}

std::variant<IndexedArchive, Fault> OpenIndexed(const std::string& path) {
  std::variant<Archive, Fault> opened = Archive::Open(path);
  if (Fault* fault = std::get_if<Fault>(&opened)) return std::move(*fault);
  Archive& archive = std::get<Archive>(opened);
  ArchiveIndex index = ArchiveIndex::Read(archive);
  return IndexedArchive{std::move(archive), std::move(index)};
}

std::variant<ChosenArchive, Fault> OpenAndChoose(const std::string& path,
                                                 const EntryChooser& choose) {
  std::variant<IndexedArchive, Fault> opened = OpenIndexed(path);
  if (Fault* fault = std::get_if<Fault>(&opened)) return std::move(*fault);
  IndexedArchive& indexed = std::get<IndexedArchive>(opened);
  std::optional<ChosenEntries> chosen = ChosenEntries::Of(indexed.Index, choose);
  if (!chosen) return NoMemoryFault();
  return ChosenArchive{std::move(indexed), std::move(*chosen)};
}

std::optional<Fault> ScanChosen(const Archive& archive, const EntryChooser& choose,
                                const std::function<bool(const IndexedEntry&)>& each) {
  // True for an entry not chosen, so that the scan goes on past it; only `each` can answer false
  // and end it.
  return ScanDirectory(archive, [&](const IndexedEntry& entry) {
    return (choose && !choose(entry)) || each(entry);
  });
}

std::optional<Fault> BrokenEntryFault(const IndexedEntry& entry) {
  if (entry.Kind != EntryKind::Broken) return std::nullopt;
  return EntryFault(FaultCode::BrokenEntry, entry.Ref());
}

}  // namespace engine
