// POSIX primitives of the output files: every call relative to an opened
// folder's descriptor (openat, fstatat, linkat, renameat, unlinkat), so that nothing
// swapped in along the path meanwhile can redirect it.
#include "platform/FileSystemPrimitives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/posix/ReadAt.h"
#include "platform/posix/StatIdentity.h"

namespace platform {
namespace {

Status Failure(int error) { return Status::Failure(std::strerror(error)); }

// A descriptor, closed once nothing holds it.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

class PosixFileSystem final : public FileSystemPrimitives {
 public:
  // A folder's descriptor, shared by every hold on it: a file written in the
  // held folder keeps it open without a descriptor of its own.
  struct FolderHold final : Folder {
    explicit FolderHold(std::shared_ptr<const Descriptor> descriptor)
        : Held(std::move(descriptor)) {}
    std::shared_ptr<const Descriptor> Held;
  };
  struct OpenFile final : File {
    explicit OpenFile(int fd) : Fd(fd) {}
    ~OpenFile() override {
      if (Fd >= 0) ::close(Fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Fd;
  };

  Result<std::unique_ptr<InputFile>> OpenInput(const std::string& path) override {
    return OpenNativeInputFile(path);
  }

  Result<std::unique_ptr<Folder>> OpenFolder(const std::string& path) override {
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Failure(errno);
    return Hold(fd);
  }

  // No system call: the descriptor is shared, and stays open for as long as
  // any hold on it lasts. Opening the folder again for every file would cost
  // an open and a close each, and gain nothing: the descriptor names the
  // folder that was opened whatever happens to its path.
  Result<std::unique_ptr<Folder>> HoldAgain(Folder& folder) override {
    return std::unique_ptr<Folder>(
        std::make_unique<FolderHold>(static_cast<FolderHold&>(folder).Held));
  }

  Result<std::unique_ptr<Folder>> OpenSubFolder(std::unique_ptr<Folder> parent,
                                                const std::string& name) override {
    const int at = FdOf(*parent);
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      // A link is reported as ENOTDIR or ELOOP, which would mislead.
      const int error = errno;
      struct stat st {};
      if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        return Status::Failure("a symbolic link stands for the folder");
      return Failure(error);
    }
    return Hold(fd);
  }

  // One fstatat where the name is free; a second, following a link, where
  // something has it.
  Result<Entry> Inspect(Folder& folder, const std::string& name, bool) override {
    const int at = FdOf(folder);
    Entry entry;
    struct stat own {};
    if (::fstatat(at, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return entry;
      return Failure(errno);
    }
    entry.Exists = true;
    entry.Identity = posix::IdentityOf(own);
    if (S_ISREG(own.st_mode)) entry.Permissions = own.st_mode & 0777;
    struct stat st {};
    if (::fstatat(at, name.c_str(), &st, 0) != 0) {
      const int error = errno;
      if (S_ISLNK(own.st_mode) && (error == ENOENT || error == ELOOP || error == ENOTDIR)) {
        entry.LinkLeadsNowhere = true;
        return entry;
      }
      return Failure(error);
    }
    entry.Kind = S_ISDIR(st.st_mode)   ? Kind::Folder
                 : S_ISREG(st.st_mode) ? Kind::RegularFile
                                       : Kind::Other;
    entry.ReadOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return entry;
  }

  Status CanOpenForWriting(Folder& folder, const std::string& name) override {
    const int fd =
        ::openat(FdOf(folder), name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Failure(errno);
    ::close(fd);
    return {};
  }

  Result<std::unique_ptr<File>> CreateExclusive(Folder& folder, const std::string& name) override {
    const int fd = ::openat(FdOf(folder), name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return std::unique_ptr<File>(std::make_unique<OpenFile>(fd));
    const int error = errno;
    if (error == EEXIST) return Status::NameTaken(std::strerror(error));
    return Failure(error);
  }

  // O_TMPFILE: the file is made without touching the folder's entries, so
  // that the threads making files in one folder do not wait on its lock,
  // and only the Link takes it. Where the kernel or the file system has no
  // such files, the open fails (EOPNOTSUPP, EISDIR from a kernel that takes
  // the flag for O_DIRECTORY, EINVAL); so does it where /proc, which Link
  // may need, is not mounted, checked before any file is made.
  Result<std::unique_ptr<File>> CreateUnnamed(Folder& folder) override {
#ifdef O_TMPFILE
    static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
    if (!linkable) return Status::Failure("no /proc to name an unnamed file through");
    const int made = ::openat(FdOf(folder), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (made < 0) return Failure(errno);
    return std::unique_ptr<File>(std::make_unique<OpenFile>(made));
#else
    return FileSystemPrimitives::CreateUnnamed(folder);
#endif
  }

  // linkat of the descriptor itself (AT_EMPTY_PATH), which a process may do
  // to a file it made since Linux 6.10, and which costs a quarter less than
  // the path through /proc/self/fd (100,000 files: 1.5 s against 1.9);
  // before 6.10 only a process with CAP_DAC_READ_SEARCH may, and the others
  // are told ENOENT, so they go through /proc from then on.
  Status Link(File& file, Folder& folder, const std::string& name) override {
    static std::atomic<bool> throughProc{false};
    const int fd = FdOf(file);
    int error = 0;
    if (!throughProc.load(std::memory_order_relaxed)) {
      if (::linkat(fd, "", FdOf(folder), name.c_str(), AT_EMPTY_PATH) == 0) return {};
      error = errno;
    }
    if (error == 0 || error == ENOENT) {
      char path[32];
      std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
      if (::linkat(AT_FDCWD, path, FdOf(folder), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        throughProc.store(true, std::memory_order_relaxed);
        return {};
      }
      error = errno;
    }
    if (error == EEXIST) return Status::NameTaken(std::strerror(error));
    return Failure(error);
  }

  void KeepPermissions(File& file, unsigned permissions) override {
    ::fchmod(FdOf(file), static_cast<mode_t>(permissions));
  }

  Status Write(File& file, const void* data, std::size_t length) override {
    const int fd = FdOf(file);
    const auto* p = static_cast<const char*>(data);
    while (length > 0) {
      const ssize_t n = ::write(fd, p, length);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Failure(errno);
      }
      p += n;
      length -= static_cast<std::size_t>(n);
    }
    return {};
  }

  Status ReadAt(File& file, std::uint64_t offset, void* buffer, std::size_t length) override {
    const int error = posix::ReadAt(FdOf(file), offset, buffer, length);
    if (error != 0) return Failure(error);
    return {};
  }

  Status Sync(File& file) override {
    if (::fsync(FdOf(file)) != 0) return Failure(errno);
    return {};
  }

  // Where the data lies in the page cache, close(2) reports what a delayed
  // write found (on NFS, for one).
  Status Close(File& file) override {
    int& fd = static_cast<OpenFile&>(file).Fd;
    const int closing = fd;
    fd = -1;
    if (::close(closing) != 0) return Failure(errno);
    return {};
  }

  Status Rename(Folder& folder, const std::string& from, const std::string& to) override {
    const int at = FdOf(folder);
    if (::renameat(at, from.c_str(), at, to.c_str()) != 0) return Failure(errno);
    return {};
  }

  // The folder's descriptor is open for reading only, which is all that
  // fsync needs of a folder.
  Status SyncFolder(Folder& folder) override {
    if (::fsync(FdOf(folder)) != 0) return Failure(errno);
    return {};
  }

  void Remove(Folder& folder, const std::string& name) override {
    ::unlinkat(FdOf(folder), name.c_str(), 0);
  }

  bool NoteRemoval(Folder& folder, const std::string& name, RemovalNote& note) override {
    if (name.size() >= sizeof note.Name) return false;
    note.Folder = FdOf(folder);
    std::memcpy(note.Name, name.c_str(), name.size() + 1);
    return true;
  }

  void RemoveNow(const RemovalNote& note) const noexcept override {
    ::unlinkat(static_cast<int>(note.Folder), note.Name, 0);
  }

  bool IsSeparator(char c) const override { return c == '/'; }

  Status MakeFolder(const std::string& path) override {
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return Failure(errno);
    return {};
  }

  Result<Kind> KindAt(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Failure(errno);
    return S_ISDIR(st.st_mode)   ? Kind::Folder
           : S_ISREG(st.st_mode) ? Kind::RegularFile
                                 : Kind::Other;
  }

  Status Refuse(Refusal refusal) override {
    switch (refusal) {
      case Refusal::Missing:
        return Failure(ENOENT);
      case Refusal::IsAFolder:
        return Failure(EISDIR);
      case Refusal::NotARegularFile:
        return Status::Failure("not a regular file");
      case Refusal::ReadOnly:
        return Failure(EACCES);
      case Refusal::NotAFolder:
        return Failure(ENOTDIR);
    }
    return Status::Failure({});
  }

 private:
  static std::unique_ptr<Folder> Hold(int fd) {
    return std::make_unique<FolderHold>(std::make_shared<const Descriptor>(fd));
  }
  static int FdOf(Folder& folder) { return static_cast<FolderHold&>(folder).Held->Fd(); }
  static int FdOf(File& file) { return static_cast<OpenFile&>(file).Fd; }
};

}  // namespace

FileSystemPrimitives& NativeFileSystem() {
  static FileSystemPrimitives* const system = new PosixFileSystem;
  return *system;
}

}  // namespace platform
