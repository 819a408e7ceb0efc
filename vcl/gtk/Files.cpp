// POSIX files: pread for the archive; for output, a temporary file created
// relative to its opened folder and renameat(2) into place.
#include "vcl/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>

namespace vcl {
namespace {

thread_local std::string lastError;

bool Fail(int error) {
  lastError = std::strerror(error);
  return false;
}

bool Fail(const char* reason) {
  lastError = reason;
  return false;
}

class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(int fd, const struct stat& st)
      : fd_(fd),
        size_(static_cast<std::uint64_t>(st.st_size)),
        identity_{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)} {}
  ~PosixInputFile() override { ::close(fd_); }
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;

  std::uint64_t Size() const override { return size_; }
  std::optional<FileIdentity> Identity() const override { return identity_; }

  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    auto* p = static_cast<char*>(buffer);
    while (length > 0) {
      ssize_t n = ::pread(fd_, p, length, static_cast<off_t>(offset));
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) return false;  // end of file before `length` bytes
      p += n;
      length -= static_cast<std::size_t>(n);
      offset += static_cast<std::uint64_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  std::uint64_t size_;
  FileIdentity identity_;
};

// Temporary files not yet committed or discarded, for RemoveTemporaryFilesNow
// in a signal handler: fixed slots, claimed and released with atomics only.
// A slot's name is a single component relative to its folder descriptor.
struct PendingSlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 a live temporary file
  int folder = -1;
  char name[256] = {};
};
constexpr int kPendingSlots = 1024;
PendingSlot pending[kPendingSlots];

int RegisterPending(int folder, const std::string& name) {
  if (name.size() >= sizeof pending[0].name) return -1;
  for (int i = 0; i < kPendingSlots; ++i) {
    int expected = 0;
    if (!pending[i].state.compare_exchange_strong(expected, 1)) continue;
    pending[i].folder = folder;
    std::memcpy(pending[i].name, name.c_str(), name.size() + 1);
    pending[i].state.store(2);
    return i;
  }
  return -1;  // more files at once than slots: written as usual, just not tracked
}

void ReleasePending(int slot) {
  if (slot >= 0) pending[slot].state.store(0);
}

bool WriteAll(int fd, const void* data, std::size_t length) {
  const auto* p = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t n = ::write(fd, p, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(int folder, int fd, std::string tempName, std::string name)
      : folder_(folder), fd_(fd), tempName_(std::move(tempName)), name_(std::move(name)) {
    slot_ = RegisterPending(folder_, tempName_);
  }
  ~PosixOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlinkat(folder_, tempName_.c_str(), 0);
    ReleasePending(slot_);
    ::close(folder_);
  }
  PosixOutputFile(const PosixOutputFile&) = delete;
  PosixOutputFile& operator=(const PosixOutputFile&) = delete;

  bool Write(const void* data, std::size_t length) override {
    if (fd_ < 0 || failed_) return false;
    if (!WriteAll(fd_, data, length)) failed_ = true;
    return !failed_;
  }

  bool Commit() override {
    if (fd_ < 0 || failed_) return false;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return false;
    if (::renameat(folder_, tempName_.c_str(), folder_, name_.c_str()) != 0) return false;
    committed_ = true;
    return true;
  }

 private:
  int folder_;
  int fd_;
  int slot_ = -1;
  bool failed_ = false;
  bool committed_ = false;
  std::string tempName_;
  std::string name_;
};

// Opens the folder that will hold the file: `folder` as given, then each
// sub-folder of `relativePath` without following a link. Leaves the last
// component in `name`; -1 when a folder could not be opened.
int OpenParentFolder(const std::string& folder, std::string_view relativePath, std::string& name) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    Fail(errno);
    return -1;
  }
  std::size_t slash;
  while ((slash = relativePath.find('/')) != std::string_view::npos) {
    const std::string component(relativePath.substr(0, slash));
    relativePath.remove_prefix(slash + 1);
    const int next =
        ::openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      // A link is reported as ENOTDIR or ELOOP, which would mislead.
      const int error = errno;
      struct stat st {};
      const bool link =
          ::fstatat(fd, component.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
      ::close(fd);
      if (link)
        Fail("a symbolic link stands for the folder");
      else
        Fail(error);
      return -1;
    }
    ::close(fd);
    fd = next;
  }
  name.assign(relativePath);
  return fd;
}

// An existing file may be replaced only where it could be overwritten in
// place. Root can write to any file, so the permission bits are consulted too:
// a file without write permission counts as read-only for everyone, as the
// read-only attribute does on Windows. A symbolic link in the way is replaced
// itself, so the file it leads to is what must be writable. `mode` receives
// the permission bits to keep, or stays as it is for a new file.
bool MayReplace(int folder, const std::string& name, const std::optional<FileIdentity>& keepIntact,
                mode_t& mode) {
  struct stat own {};
  if (::fstatat(folder, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT || Fail(errno);
  if (keepIntact && *keepIntact == FileIdentity{static_cast<std::uint64_t>(own.st_dev),
                                                static_cast<std::uint64_t>(own.st_ino)})
    return Fail("it is the archive being read");
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, 0) != 0) return Fail(errno);
  if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
  if (!S_ISREG(st.st_mode)) return Fail("not a regular file");
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return Fail(EACCES);
  int fd = ::openat(folder, name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Fail(errno);
  ::close(fd);
  if (S_ISREG(own.st_mode)) mode = own.st_mode & 0777;
  return true;
}

// Marks a file that replaces nothing: it gets 0666 less the umask.
constexpr mode_t kNewFileMode = static_cast<mode_t>(-1);

std::string TempNameFor(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 random{std::random_device{}()};
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08x%04x.tmp", static_cast<unsigned>(random()),
                counter.fetch_add(1) & 0xFFFFu);
  return "." + name + suffix;
}

}  // namespace

std::unique_ptr<InputFile> OpenInputFile(const std::string& path) {
  // O_NONBLOCK so that opening a FIFO without a writer returns at once; it
  // changes nothing for a regular file, the only kind that is read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    Fail(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Fail(S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file");
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixInputFile>(fd, st);
}

std::unique_ptr<OutputFile> CreateOutputFile(const std::string& folder,
                                             const std::string& relativePath,
                                             const std::optional<FileIdentity>& keepIntact) {
  lastError.clear();
  if (relativePath.empty() || relativePath.back() == '/') {
    Fail(ENOENT);
    return nullptr;
  }
  std::string name;
  const int parent = OpenParentFolder(folder, relativePath, name);
  if (parent < 0) return nullptr;
  mode_t mode = kNewFileMode;
  if (!MayReplace(parent, name, keepIntact, mode)) {
    ::close(parent);
    return nullptr;
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string temp = TempNameFor(name);
    int fd = ::openat(parent, temp.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      if (mode != kNewFileMode) ::fchmod(fd, mode);
      return std::make_unique<PosixOutputFile>(parent, fd, std::move(temp), std::move(name));
    }
    if (errno != EEXIST) break;
  }
  Fail(errno);
  ::close(parent);
  return nullptr;
}

std::string LastFileError() { return lastError; }

void RemoveTemporaryFilesNow() {
  for (auto& slot : pending) {
    if (slot.state.load() == 2) ::unlinkat(slot.folder, slot.name, 0);
  }
}

bool ExistsAsNonFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool CreateFolderTree(const std::string& path) {
  if (path.empty()) return false;
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string prefix = path.substr(0, i);
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return Fail(errno);
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Fail(errno);
  return S_ISDIR(st.st_mode) || Fail(ENOTDIR);
}

}  // namespace vcl
