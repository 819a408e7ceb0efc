// An output file written under a temporary name beside its target and moved
// into place only once it is complete, over the system's primitives.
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
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 a temporary file (or about to be)
  const Primitives* system = nullptr;
  RemovalNote note;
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
    if (!pending[i].state.compare_exchange_strong(expected, 1)) continue;
    if (!system.NoteRemoval(folder, name, pending[i].note)) {
      pending[i].state.store(0);
      return -1;  // a name too long to note: written as usual, just not tracked
    }
    pending[i].system = &system;
    pending[i].state.store(2);
    return i;
  }
  return -1;  // more files at once than slots: written as usual, just not tracked
}

void ReleasePending(int slot) {
  if (slot >= 0) pending[slot].state.store(0);
}

// CreateExclusive, noted in a slot first; nothing once the process is ending.
Primitives::Created CreateNoted(Primitives& system, Primitives::Folder& folder,
                                const std::string& name, int& slot) {
  slot = RegisterPending(system, folder, name);
  creating.fetch_add(1);
  Primitives::Created created;
  if (!ending.load()) created = system.CreateExclusive(folder, name);
  creating.fetch_sub(1);
  if (!created.file) {
    ReleasePending(slot);
    slot = -1;
  }
  return created;
}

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
    file_.reset();
    if (!committed_) system_.Remove(*folder_, tempName_);
    ReleasePending(slot_);
  }
  StagedOutputFile(const StagedOutputFile&) = delete;
  StagedOutputFile& operator=(const StagedOutputFile&) = delete;

  bool Write(const void* data, std::size_t length) override {
    if (!file_ || failed_) return false;
    if (!system_.Write(*file_, data, length)) failed_ = true;
    if (!failed_) size_ += length;
    return !failed_;
  }

  std::uint64_t Size() const override { return size_; }

  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    if (!file_ || failed_ || offset > size_ || length > size_ - offset) return false;
    return length == 0 || system_.ReadAt(*file_, offset, buffer, length);
  }

  bool Sync() override {
    if (!file_ || failed_) return false;
    if (!system_.Sync(*file_)) failed_ = true;
    durable_ = !failed_;
    return durable_;
  }

  bool Commit() override {
    if (!file_ || failed_) return false;
    const std::unique_ptr<Primitives::File> file = std::move(file_);
    if (!system_.Close(*file)) return false;
    if (!system_.Rename(*folder_, tempName_, name_)) return false;
    committed_ = true;
    return !durable_ || system_.SyncFolder(*folder_);
  }

 private:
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

// Opens the folder that will hold the file: the held folder once more, then
// each sub-folder of `relativePath` without following a link. Leaves the
// last component in `name`.
std::unique_ptr<Primitives::Folder> OpenParentFolder(Primitives& system, Primitives::Folder& folder,
                                                     std::string_view relativePath,
                                                     std::string& name) {
  std::unique_ptr<Primitives::Folder> parent = system.Reopen(folder);
  std::size_t slash;
  while (parent && (slash = relativePath.find('/')) != std::string_view::npos) {
    parent = system.OpenSubFolder(std::move(parent), std::string(relativePath.substr(0, slash)));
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
// `permissions` receives the bits the new file keeps.
bool MayReplace(Primitives& system, Primitives::Folder& folder, const std::string& name,
                std::span<const KeptFile> keepIntact, std::optional<unsigned>& permissions) {
  const std::optional<Primitives::Entry> entry = system.Inspect(folder, name, !keepIntact.empty());
  if (!entry) return false;
  if (!entry->exists) return true;
  for (const KeptFile& kept : keepIntact) {
    if (entry->identity == kept.Identity) {
      SetLastFileError("it is " + kept.What);
      return false;
    }
  }
  if (entry->linkLeadsNowhere) return true;
  switch (entry->kind) {
    case Primitives::Kind::Folder:
      system.Refuse(Primitives::Refusal::IsAFolder);
      return false;
    case Primitives::Kind::Other:
      system.Refuse(Primitives::Refusal::NotARegularFile);
      return false;
    case Primitives::Kind::RegularFile:
      break;
  }
  if (entry->readOnly) {
    system.Refuse(Primitives::Refusal::ReadOnly);
    return false;
  }
  if (!system.CanOpenForWriting(folder, name)) return false;
  permissions = entry->permissions;
  return true;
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

// Names are random, so a name taken twice running is already unlikely; the
// bound only keeps a folder that refuses every name from looping for ever.
constexpr int kCreateAttempts = 16;

// The folder, held from its opening to the end of its use; or, when it
// could not be opened, the reason, for every file asked of it.
class HeldOutputFolder final : public OutputFolder {
 public:
  HeldOutputFolder(Primitives& system, const std::string& path)
      : system_(system), folder_(system.OpenFolder(path)) {
    if (!folder_) reason_ = LastFileError();
  }

  std::unique_ptr<OutputFile> CreateFile(const std::string& relativePath,
                                         std::span<const KeptFile> keepIntact) override {
    SetLastFileError({});
    if (!folder_) {
      SetLastFileError(reason_);
      return nullptr;
    }
    if (relativePath.empty() || relativePath.back() == '/') {
      system_.Refuse(Primitives::Refusal::Missing);
      return nullptr;
    }
    std::string name;
    std::unique_ptr<Primitives::Folder> parent =
        OpenParentFolder(system_, *folder_, relativePath, name);
    if (!parent) return nullptr;
    std::optional<unsigned> permissions;
    if (!MayReplace(system_, *parent, name, keepIntact, permissions)) return nullptr;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
      std::string temp = TemporaryNameFor(name);
      int slot = -1;
      Primitives::Created created = CreateNoted(system_, *parent, temp, slot);
      if (created.file) {
        if (permissions) system_.KeepPermissions(*created.file, *permissions);
        return std::make_unique<StagedOutputFile>(system_, std::move(parent),
                                                  std::move(created.file), slot, std::move(temp),
                                                  std::move(name));
      }
      if (!created.nameTaken) break;
    }
    return nullptr;
  }

 private:
  Primitives& system_;
  std::unique_ptr<Primitives::Folder> folder_;
  std::string reason_;
};

}  // namespace

std::unique_ptr<OutputFolder> OpenOutputFolderWith(Primitives& system, const std::string& path) {
  return std::make_unique<HeldOutputFolder>(system, path);
}

std::unique_ptr<OutputFolder> OpenOutputFolder(const std::string& path) {
  return OpenOutputFolderWith(SystemFileSystem(), path);
}

std::unique_ptr<OutputFile> CreateOutputFile(const std::string& folder,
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
    if (slot.state.load() == 2) slot.system->RemoveNow(slot.note);
  }
}

}  // namespace platform
