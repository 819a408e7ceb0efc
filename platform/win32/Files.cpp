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

void FailWith(DWORD error) { SetLastFileError(win32::ErrorText(error)); }

void Fail() { FailWith(GetLastError()); }

void Fail(const char* reason) { SetLastFileError(reason); }

class Win32InputFile final : public InputFile {
 public:
  Win32InputFile(HANDLE handle, std::uint64_t size)
      : handle_(handle), size_(size), identity_(IdentityOf(handle)) {}
  ~Win32InputFile() override { CloseHandle(handle_); }
  Win32InputFile(const Win32InputFile&) = delete;
  Win32InputFile& operator=(const Win32InputFile&) = delete;

  std::uint64_t Size() const override { return size_; }
  std::optional<FileIdentity> Identity() const override { return identity_; }

  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    return win32::ReadAt(handle_, offset, buffer, length) == 0;
  }

 private:
  HANDLE handle_;
  std::uint64_t size_;
  std::optional<FileIdentity> identity_;
};

}  // namespace

std::unique_ptr<InputFile> OpenNativeInputFile(const std::string& path) {
  if (path.empty()) {
    FailWith(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Fail();
    return nullptr;
  }
  LARGE_INTEGER size{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) {
    Fail("not a regular file");
    CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<Win32InputFile>(h, static_cast<std::uint64_t>(size.QuadPart));
}

bool ExistsAsNonFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace platform
