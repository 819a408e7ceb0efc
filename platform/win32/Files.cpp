// Win32 files: positioned ReadFile for the archive. Output files are made of
// the primitives in FileSystemPrimitives.cpp. Every path goes through the W
// functions.
#include "platform/Files.h"

#include <windows.h>

#include "platform/FileSystemPrimitives.h"
#include "platform/win32/ErrorText.h"
#include "platform/win32/HandleIdentity.h"
#include "platform/win32/ReadAt.h"
#include "platform/win32/Wide.h"

namespace platform {
namespace {

using win32::IdentityOf;
using win32::Widen;

class Win32InputFile final : public InputFile {
 public:
  Win32InputFile(HANDLE handle, std::uint64_t size)
      : handle_(handle), size_(size), identity_(IdentityOf(handle)) {}
  ~Win32InputFile() override { CloseHandle(handle_); }
  Win32InputFile(const Win32InputFile&) = delete;
  Win32InputFile& operator=(const Win32InputFile&) = delete;

  std::uint64_t Size() const override { return size_; }
  std::optional<FileIdentity> Identity() const override { return identity_; }

  // A failure of the archive's own reads is told by its path alone, with
  // no reason: most are a file cut short, for which the system has none.
  Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    if (win32::ReadAt(handle_, offset, buffer, length) != 0) return Status::Failure({});
    return {};
  }

 private:
  HANDLE handle_;
  std::uint64_t size_;
  std::optional<FileIdentity> identity_;
};

}  // namespace

Result<std::unique_ptr<InputFile>> OpenNativeInputFile(const std::string& path) {
  if (path.empty()) return Status::Failure(win32::ErrorText(ERROR_FILE_NOT_FOUND));
  HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Status::Failure(win32::ErrorText(GetLastError()));
  LARGE_INTEGER size{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) {
    CloseHandle(h);
    return Status::Failure("not a regular file");
  }
  return std::unique_ptr<InputFile>(
      std::make_unique<Win32InputFile>(h, static_cast<std::uint64_t>(size.QuadPart)));
}

bool ExistsAsNonFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace platform
