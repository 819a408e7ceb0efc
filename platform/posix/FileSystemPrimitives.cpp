// POSIX primitives of the output files: every call relative to an opened
// folder's descriptor (openat, fstatat, renameat, unlinkat), so that nothing
// swapped in along the path meanwhile can redirect it.
#include "platform/FileSystemPrimitives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/ReadAt.h"
#include "platform/posix/StatIdentity.h"

namespace platform {
namespace {

bool Fail(int error) {
  SetLastFileError(std::strerror(error));
  return false;
}

bool Fail(const char* reason) {
  SetLastFileError(reason);
  return false;
}

class PosixFileSystem final : public FileSystemPrimitives {
 public:
  struct Descriptor final : Folder, File {
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor() override {
      if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
  };

  std::unique_ptr<InputFile> OpenInput(const std::string& path) override {
    return OpenNativeInputFile(path);
  }

  std::unique_ptr<Folder> OpenFolder(const std::string& path) override {
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      Fail(errno);
      return nullptr;
    }
    return std::make_unique<Descriptor>(fd);
  }

  std::unique_ptr<Folder> Reopen(Folder& folder) override {
    const int fd = ::openat(FdOf(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      Fail(errno);
      return nullptr;
    }
    return std::make_unique<Descriptor>(fd);
  }

  std::unique_ptr<Folder> OpenSubFolder(std::unique_ptr<Folder> parent,
                                        const std::string& name) override {
    const int at = FdOf(*parent);
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      // A link is reported as ENOTDIR or ELOOP, which would mislead.
      const int error = errno;
      struct stat st {};
      if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        Fail("a symbolic link stands for the folder");
      else
        Fail(error);
      return nullptr;
    }
    return std::make_unique<Descriptor>(fd);
  }

  std::optional<Entry> Inspect(Folder& folder, const std::string& name, bool) override {
    const int at = FdOf(folder);
    Entry entry;
    struct stat own {};
    if (::fstatat(at, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return entry;
      Fail(errno);
      return std::nullopt;
    }
    entry.exists = true;
    entry.identity = posix::IdentityOf(own);
    if (S_ISREG(own.st_mode)) entry.permissions = own.st_mode & 0777;
    struct stat st {};
    if (::fstatat(at, name.c_str(), &st, 0) != 0) {
      const int error = errno;
      if (S_ISLNK(own.st_mode) && (error == ENOENT || error == ELOOP || error == ENOTDIR)) {
        entry.linkLeadsNowhere = true;
        return entry;
      }
      Fail(error);
      return std::nullopt;
    }
    entry.kind = S_ISDIR(st.st_mode)   ? Kind::Folder
                 : S_ISREG(st.st_mode) ? Kind::RegularFile
                                       : Kind::Other;
    entry.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return entry;
  }

  bool CanOpenForWriting(Folder& folder, const std::string& name) override {
    const int fd =
        ::openat(FdOf(folder), name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Fail(errno);
    ::close(fd);
    return true;
  }

  Created CreateExclusive(Folder& folder, const std::string& name) override {
    const int fd = ::openat(FdOf(folder), name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return {std::make_unique<Descriptor>(fd), false};
    const int error = errno;
    Fail(error);
    return {nullptr, error == EEXIST};
  }

  void KeepPermissions(File& file, unsigned permissions) override {
    ::fchmod(FdOf(file), static_cast<mode_t>(permissions));
  }

  bool Write(File& file, const void* data, std::size_t length) override {
    const int fd = FdOf(file);
    const auto* p = static_cast<const char*>(data);
    while (length > 0) {
      const ssize_t n = ::write(fd, p, length);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Fail(errno);
      }
      p += n;
      length -= static_cast<std::size_t>(n);
    }
    return true;
  }

  bool ReadAt(File& file, std::uint64_t offset, void* buffer, std::size_t length) override {
    const int error = posix::ReadAt(FdOf(file), offset, buffer, length);
    return error == 0 || Fail(error);
  }

  bool Sync(File& file) override { return ::fsync(FdOf(file)) == 0 || Fail(errno); }

  // Where the data lies in the page cache, close(2) reports what a delayed
  // write found (on NFS, for one).
  bool Close(File& file) override {
    int& fd = static_cast<Descriptor&>(file).fd;
    const int closing = fd;
    fd = -1;
    return ::close(closing) == 0 || Fail(errno);
  }

  bool Rename(Folder& folder, const std::string& from, const std::string& to) override {
    const int at = FdOf(folder);
    return ::renameat(at, from.c_str(), at, to.c_str()) == 0 || Fail(errno);
  }

  // The folder's descriptor is open for reading only, which is all that
  // fsync needs of a folder.
  bool SyncFolder(Folder& folder) override { return ::fsync(FdOf(folder)) == 0 || Fail(errno); }

  void Remove(Folder& folder, const std::string& name) override {
    ::unlinkat(FdOf(folder), name.c_str(), 0);
  }

  bool NoteRemoval(Folder& folder, const std::string& name, RemovalNote& note) override {
    if (name.size() >= sizeof note.name) return false;
    note.folder = FdOf(folder);
    std::memcpy(note.name, name.c_str(), name.size() + 1);
    return true;
  }

  void RemoveNow(const RemovalNote& note) const noexcept override {
    ::unlinkat(static_cast<int>(note.folder), note.name, 0);
  }

  bool IsSeparator(char c) const override { return c == '/'; }

  bool MakeFolder(const std::string& path) override {
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST || Fail(errno);
  }

  std::optional<Kind> KindAt(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      Fail(errno);
      return std::nullopt;
    }
    return S_ISDIR(st.st_mode)   ? Kind::Folder
           : S_ISREG(st.st_mode) ? Kind::RegularFile
                                 : Kind::Other;
  }

  void Refuse(Refusal refusal) override {
    switch (refusal) {
      case Refusal::Missing:
        Fail(ENOENT);
        break;
      case Refusal::IsAFolder:
        Fail(EISDIR);
        break;
      case Refusal::NotARegularFile:
        Fail("not a regular file");
        break;
      case Refusal::ReadOnly:
        Fail(EACCES);
        break;
      case Refusal::NotAFolder:
        Fail(ENOTDIR);
        break;
    }
  }

 private:
  static int FdOf(Folder& folder) { return static_cast<Descriptor&>(folder).fd; }
  static int FdOf(File& file) { return static_cast<Descriptor&>(file).fd; }
};

}  // namespace

FileSystemPrimitives& NativeFileSystem() {
  static FileSystemPrimitives* const system = new PosixFileSystem;
  return *system;
}

}  // namespace platform
