// POSIX files: pread for the archive. Output files are made of the
// primitives in FileSystemPrimitives.cpp.
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileSystemPrimitives.h"
#include "platform/posix/ReadAt.h"
#include "platform/posix/StatIdentity.h"

namespace platform {
namespace {

class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(int fd, const struct stat& st)
      : fd_(fd), size_(static_cast<std::uint64_t>(st.st_size)), identity_(posix::IdentityOf(st)) {}
  ~PosixInputFile() override { ::close(fd_); }
  PosixInputFile(const PosixInputFile&) = delete;
  PosixInputFile& operator=(const PosixInputFile&) = delete;

  std::uint64_t Size() const override { return size_; }
  std::optional<FileIdentity> Identity() const override { return identity_; }

  // A failure of the archive's own reads is told by its path alone, with
  // no reason: most are a file cut short, for which the system has none.
  Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    if (posix::ReadAt(fd_, offset, buffer, length) != 0) return Status::Failure({});
    return {};
  }

 private:
  int fd_;
  std::uint64_t size_;
  FileIdentity identity_;
};

}  // namespace

Result<std::unique_ptr<InputFile>> OpenNativeInputFile(const std::string& path) {
  // O_NONBLOCK so that opening a FIFO without a writer returns at once; it
  // changes nothing for a regular file, the only kind that is read.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Status::Failure(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return Status::Failure(std::strerror(error));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::Failure(S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file");
  }
  return std::unique_ptr<InputFile>(std::make_unique<PosixInputFile>(fd, st));
}

bool ExistsAsNonFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace platform
