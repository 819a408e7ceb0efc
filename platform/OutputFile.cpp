// An output file written with no name, or under a temporary name beside its
// target, and given its name only once it is complete, over the system's
// primitives.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string_view>
#include <thread>

#include "platform/FileSystemPrimitives.h"
#include "platform/Files.h"

namespace platform {
namespace {

using Primitives = FileSystemPrimitives;

// Temporary files not yet committed or discarded, for RemoveTemporaryFilesNow
// in a signal handler or on the console's control thread: fixed slots,
// claimed and released with atomics only. A slot names its file before the
// file is created, so that no file can exist unnamed.
struct PendingSlot {
  std::atomic<int> State{0};  // 0 free, 1 being filled, 2 a temporary file (or about to be)
  const Primitives* System = nullptr;
  RemovalNote Note;
};
constexpr int kPendingSlots = 1024;
// constinit: zero in the image, never touched at start-up (2 MB).
constinit PendingSlot pending[kPendingSlots];

// Creations in progress, and whether the process is ending: once it is, no
// creation starts, and the removal waits for those in progress, so no thread
// can create a file after the removal has passed it by.
std::atomic<int> creating{0};
std::atomic<bool> ending{false};

int RegisterPending(Primitives& system, Primitives::Folder& folder, const std::string& name) {
  for (int i = 0; i < kPendingSlots; ++i) {
    int expected = 0;
    if (!pending[i].State.compare_exchange_strong(expected, 1)) continue;
    if (!system.NoteRemoval(folder, name, pending[i].Note)) {
      pending[i].State.store(0);
      return -1;  // a name too long to note: written as usual, just not tracked
    }
    pending[i].System = &system;
    pending[i].State.store(2);
    return i;
  }
  return -1;  // more files at once than slots: written as usual, just not tracked
}

void ReleasePending(int slot) {
  if (slot >= 0) pending[slot].State.store(0);
}

using CreatedFile = Result<std::unique_ptr<Primitives::File>>;

// `make()`, which puts a file under the temporary `name` (its creation, or
// the link of an unnamed file), noted in a slot first; a failure with no
// reason once the process is ending.
template <class Make>
auto Noted(Primitives& system, Primitives::Folder& folder, const std::string& name, int& slot,
           const Make& make) -> decltype(make()) {
  slot = RegisterPending(system, folder, name);
  creating.fetch_add(1);
  decltype(make()) made = Status::Failure({});
  if (!ending.load()) made = make();
  creating.fetch_sub(1);
  if (!made) {
    ReleasePending(slot);
    slot = -1;
  }
  return made;
}

// A hidden name beside the target's, unlikely to be taken: the target's name,
// a random part and a counter.
std::string TemporaryNameFor(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 random{
      std::random_device{}() ^
      static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id())) ^
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08x%04x.tmp", static_cast<unsigned>(random()),
                counter.fetch_add(1) & 0xFFFFu);
  return "." + name + suffix;
}

const Status& FailureOf(const Status& status) { return status; }
template <class T>
const Status& FailureOf(const Result<T>& result) {
  return result.Failure();
}

// Names are random, so a name taken twice running is already unlikely; the
// bound only keeps a folder that refuses every name from looping for ever.
constexpr int kCreateAttempts = 16;

// `make(temp)` under a fresh temporary name for `name` until one is free;
// `temp` and `slot` the name and its note once it is.
template <class Make>
auto UnderTemporaryName(Primitives& system, Primitives::Folder& folder, const std::string& name,
                        std::string& temp, int& slot, const Make& make) -> decltype(make(name)) {
  decltype(make(name)) made = Status::Failure({});
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    temp = TemporaryNameFor(name);
    made = Noted(system, folder, temp, slot, [&] { return make(temp); });
    if (made || !FailureOf(made).IsNameTaken()) break;
  }
  return made;
}

// A file being written: unnamed (tempName_ empty) where its name was free
// and the system makes such files, otherwise under its temporary name.
class StagedOutputFile final : public OutputFile {
 public:
  StagedOutputFile(Primitives& system, std::unique_ptr<Primitives::Folder> folder,
                   std::unique_ptr<Primitives::File> file, int slot, std::string tempName,
                   std::string name)
      : system_(system),
        folder_(std::move(folder)),
        file_(std::move(file)),
        slot_(slot),
        tempName_(std::move(tempName)),
        name_(std::move(name)) {}
  // The folder goes last, after the slot that names a file in it.
  ~StagedOutputFile() override {
    file_.reset();  // an unnamed file goes with it
    if (!committed_ && !tempName_.empty()) system_.Remove(*folder_, tempName_);
    ReleasePending(slot_);
  }
  StagedOutputFile(const StagedOutputFile&) = delete;
  StagedOutputFile& operator=(const StagedOutputFile&) = delete;

  Status Write(const void* data, std::size_t length) override {
    if (!file_ || failed_) return Status::Failure({});
    Status written = system_.Write(*file_, data, length);
    if (written) {
      size_ += length;
    } else {
      failed_ = true;
    }
    return written;
  }

  std::uint64_t Size() const override { return size_; }

  Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    if (!file_ || failed_ || offset > size_ || length > size_ - offset) {
      return Status::Failure({});
    }
    if (length == 0) return {};
    return system_.ReadAt(*file_, offset, buffer, length);
  }

  Status Sync() override {
    if (!file_ || failed_) return Status::Failure({});
    Status synced = system_.Sync(*file_);
    failed_ = !synced;
    durable_ = synced.Ok();
    return synced;
  }

  // An unnamed file: the link, then the close. A named one: the close, then
  // the rename. Each puts the whole file under its name in one call, so that
  // no one ever sees it half written, and an earlier file of that name stays
  // whole until then. A named file is closed first, since a file system that
  // writes back late (NFS) reports a failed write there, before the file
  // would be in place; such systems make no unnamed files, which must be
  // named while open.
  Status Commit() override {
    if (!file_ || failed_) return Status::Failure({});
    if (tempName_.empty()) {
      const Status linked = system_.Link(*file_, *folder_, name_);
      if (linked) return CloseLinked();
      if (!linked.IsNameTaken()) return linked;
      // Something has taken the name since it was looked at: the file is
      // named and moved over it, as one replacing a file is.
      if (Status named = NameTemporarily(); !named) return named;
    }
    const std::unique_ptr<Primitives::File> file = std::move(file_);
    if (Status closed = system_.Close(*file); !closed) return closed;
    if (Status renamed = system_.Rename(*folder_, tempName_, name_); !renamed) return renamed;
    committed_ = true;
    if (!durable_) return {};
    return system_.SyncFolder(*folder_);
  }

 private:
  // The close of a file linked into place; where it fails, the file is
  // taken out again, as a named file that failed to close never goes in.
  Status CloseLinked() {
    const std::unique_ptr<Primitives::File> file = std::move(file_);
    if (Status closed = system_.Close(*file); !closed) {
      system_.Remove(*folder_, name_);
      return closed;
    }
    committed_ = true;
    if (!durable_) return {};
    return system_.SyncFolder(*folder_);
  }

  Status NameTemporarily() {
    std::string temp;
    int slot = -1;
    Status linked = UnderTemporaryName(
        system_, *folder_, name_, temp, slot,
        [&](const std::string& under) { return system_.Link(*file_, *folder_, under); });
    if (!linked) return linked;
    tempName_ = std::move(temp);
    slot_ = slot;
    return {};
  }

  Primitives& system_;
  std::unique_ptr<Primitives::Folder> folder_;
  std::unique_ptr<Primitives::File> file_;
  int slot_;
  std::uint64_t size_ = 0;
  bool failed_ = false;
  bool durable_ = false;  // synced, and its folder to be synced after the rename
  bool committed_ = false;
  std::string tempName_;
  std::string name_;
};

using HeldFolder = Result<std::unique_ptr<Primitives::Folder>>;

// Opens the folder that will hold the file: a hold of the file's own on the
// held folder, then each sub-folder of `relativePath` without following a
// link. Leaves the last component in `name`.
HeldFolder OpenParentFolder(Primitives& system, Primitives::Folder& folder,
                            std::string_view relativePath, std::string& name) {
  HeldFolder parent = system.HoldAgain(folder);
  std::size_t slash;
  while (parent && (slash = relativePath.find('/')) != std::string_view::npos) {
    parent = system.OpenSubFolder(parent.Take(), std::string(relativePath.substr(0, slash)));
    relativePath.remove_prefix(slash + 1);
  }
  name.assign(relativePath);
  return parent;
}

// An existing file may be replaced only where it could be overwritten in
// place, and never when it is `keepIntact`. Root can write to any file, so the
// permission bits count too: a file without write permission is read-only for
// everyone, as the read-only attribute is on Windows. A link in the way is
// replaced itself, so the file it leads to is what must be writable; a link
// that leads nowhere has nothing to check and is simply replaced.
// `permissions` receives the bits the new file keeps; `free` whether nothing
// has the name.
//
// The one look at the name (a stat) is what these checks need; where no file
// has the name, as in a fresh folder, it is the only call.
Status MayReplace(Primitives& system, Primitives::Folder& folder, const std::string& name,
                  std::span<const KeptFile> keepIntact, std::optional<unsigned>& permissions,
                  bool& free) {
  const Result<Primitives::Entry> entry = system.Inspect(folder, name, !keepIntact.empty());
  if (!entry) return entry.Failure();
  free = !entry->Exists;
  if (free) return {};
  for (const KeptFile& kept : keepIntact) {
    if (entry->Identity == kept.Identity) return Status::Failure("it is " + kept.What);
  }
  if (entry->LinkLeadsNowhere) return {};
  switch (entry->Kind) {
    case Primitives::Kind::Folder:
      return system.Refuse(Primitives::Refusal::IsAFolder);
    case Primitives::Kind::Other:
      return system.Refuse(Primitives::Refusal::NotARegularFile);
    case Primitives::Kind::RegularFile:
      break;
  }
  if (entry->ReadOnly) return system.Refuse(Primitives::Refusal::ReadOnly);
  if (Status writable = system.CanOpenForWriting(folder, name); !writable) return writable;
  permissions = entry->Permissions;
  return {};
}

// The folder, held from its opening to the end of its use; or, when it
// could not be opened, the reason, for every file asked of it.
class HeldOutputFolder final : public OutputFolder {
 public:
  HeldOutputFolder(Primitives& system, const std::string& path)
      : system_(system), folder_(system.OpenFolder(path)) {}

  // A file's calls: in Look, a hold of its own on the folder (and an open of
  // each sub-folder of its path) and the look at its name (MayReplace); in
  // Create, its creation, unnamed where the name is free; then its writes,
  // and its link and close, or its close and rename (StagedOutputFile).
  Result<std::unique_ptr<OutputPlace>> Look(const std::string& relativePath,
                                            std::span<const KeptFile> keepIntact) override {
    if (!folder_) return folder_.Failure();
    if (relativePath.empty() || relativePath.back() == '/') {
      return system_.Refuse(Primitives::Refusal::Missing);
    }
    auto place = std::make_unique<Place>();
    HeldFolder parent = OpenParentFolder(system_, **folder_, relativePath, place->Name);
    if (!parent) return parent.Failure();
    if (Status may =
            MayReplace(system_, **parent, place->Name, keepIntact, place->Permissions, place->Free);
        !may) {
      return may;
    }
    place->Parent = parent.Take();
    return std::unique_ptr<OutputPlace>(std::move(place));
  }

  // Unnamed where it can be: such a file is made without a change to the
  // folder's entries, so that threads making files in one folder do not wait
  // on each other, and its link is the one change (measured: 100,000 files
  // of 2 KB made by two threads and named in order by a third took about as
  // long as one thread writing them under their names, half as long as
  // creating them under temporary names and renaming them); and a file cut
  // short by a kill or a power loss leaves nothing behind.
  Result<std::unique_ptr<OutputFile>> Create(std::unique_ptr<OutputPlace> looked) override {
    Place& place = static_cast<Place&>(*looked);
    if (place.Free && !unnamedRefused_.load(std::memory_order_relaxed)) {
      if (CreatedFile unnamed = system_.CreateUnnamed(*place.Parent)) {
        return std::unique_ptr<OutputFile>(
            std::make_unique<StagedOutputFile>(system_, std::move(place.Parent), unnamed.Take(), -1,
                                               std::string(), std::move(place.Name)));
      }
      // Not on this system or file system: every file of the folder is named
      // from the start, with no more calls that fail.
      unnamedRefused_.store(true, std::memory_order_relaxed);
    }
    std::string temp;
    int slot = -1;
    // Exclusive, so that the temporary name is this file's alone and no link
    // or other file under it is written through.
    CreatedFile created = UnderTemporaryName(
        system_, *place.Parent, place.Name, temp, slot,
        [&](const std::string& under) { return system_.CreateExclusive(*place.Parent, under); });
    if (!created) return created.Failure();
    if (place.Permissions) system_.KeepPermissions(**created, *place.Permissions);
    return std::unique_ptr<OutputFile>(
        std::make_unique<StagedOutputFile>(system_, std::move(place.Parent), created.Take(), slot,
                                           std::move(temp), std::move(place.Name)));
  }

 private:
  struct Place final : OutputPlace {
    std::unique_ptr<Primitives::Folder> Parent;  // the folder that holds the file
    std::string Name;                            // the file's within it
    std::optional<unsigned> Permissions;         // those of the file it replaces
    bool Free = false;                           // nothing has the name
  };

  Primitives& system_;
  const HeldFolder folder_;
  std::atomic<bool> unnamedRefused_{false};  // the first file the system would not make unnamed
};

}  // namespace

std::unique_ptr<OutputFolder> OpenOutputFolderWith(Primitives& system, const std::string& path) {
  return std::make_unique<HeldOutputFolder>(system, path);
}

std::unique_ptr<OutputFolder> OpenOutputFolder(const std::string& path) {
  return OpenOutputFolderWith(SystemFileSystem(), path);
}

Result<std::unique_ptr<OutputFile>> CreateOutputFile(const std::string& folder,
                                                     const std::string& relativePath,
                                                     std::span<const KeptFile> keepIntact) {
  return OpenOutputFolder(folder)->CreateFile(relativePath, keepIntact);
}

void RemoveTemporaryFilesNow() {
  ending.store(true);
  // A creation in progress on another thread ends within a system call. One
  // that this very handler interrupted never ends, hence the bound; its file,
  // if the call got that far, is in its slot already.
  for (long spin = 0; creating.load() > 0 && spin < 100'000'000; ++spin) {
  }
  for (auto& slot : pending) {
    if (slot.State.load() == 2) slot.System->RemoveNow(slot.Note);
  }
}

}  // namespace platform
