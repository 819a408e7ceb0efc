// The first step of every run over an archive's entries, shared by the
// conversion, the listing and the one entry on standard output: the archive
// opened, its directory read, and each entry asked once, in directory order,
// whether the run takes it. What a chosen entry that cannot be read at all
// stands for is said here too, once for all of them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/archive/Archive.h"
#include "engine/archive/ArchiveIndex.h"
#include "engine/base/Fault.h"

namespace engine {

// Whether a run takes an entry; every entry when empty.
using EntryChooser = std::function<bool(const IndexedEntry& entry)>;

// The entries of an index a run takes.
class ChosenEntries {
 public:
  // Asks `choose` of every entry of `index`, in directory order; nothing
  // when the answers do not fit in memory.
  static std::optional<ChosenEntries> Of(const ArchiveIndex& index, const EntryChooser& choose);

  bool Takes(std::uint32_t index) const { return taken_[index]; }
  std::uint32_t Count() const { return count_; }

 private:
  ChosenEntries() = default;

  std::vector<bool> taken_;
  std::uint32_t count_ = 0;
};

// An archive that opened, with its directory read.
struct IndexedArchive {
  Archive File;
  ArchiveIndex Index;
};

// Opens the archive at `path` and reads its directory; the fault it did not
// open with. A directory that ends early is no fault here: the index holds
// the entries read before its fault (ArchiveIndex::DirectoryFault).
std::variant<IndexedArchive, Fault> OpenIndexed(const std::string& path);

// An archive opened, its directory read and its entries chosen.
struct ChosenArchive {
  IndexedArchive Opened;
  ChosenEntries Chosen;
};

// The whole step: OpenIndexed, then ChosenEntries::Of. The fault the archive
// did not open with, or NoMemory when the choice could not be made.
std::variant<ChosenArchive, Fault> OpenAndChoose(const std::string& path,
                                                 const EntryChooser& choose);

// The same step for a run that takes each entry as its record is read and
// holds no index, so that its first rows go out before a large directory is
// read: `each` is called with every chosen entry, as ScanDirectory calls it,
// and ends the scan by returning false. The fault that ended the directory
// early, as ScanDirectory returns it.
std::optional<Fault> ScanChosen(const Archive& archive, const EntryChooser& choose,
                                const std::function<bool(const IndexedEntry&)>& each);

// The fault a chosen entry stands for without a byte of its data read: a
// broken entry's, passed over; nothing for any other.
std::optional<Fault> BrokenEntryFault(const IndexedEntry& entry);

}  // namespace engine
