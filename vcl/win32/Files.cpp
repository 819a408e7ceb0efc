// Win32 files: positioned ReadFile for the archive, a temporary file and
// MoveFileEx for output. Every path goes through the W functions.
#include "vcl/Files.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <random>

#include "vcl/win32/Wide.h"

namespace vcl {
namespace {

using win32::Widen;

class Win32InputFile final : public InputFile {
 public:
  Win32InputFile(HANDLE handle, std::uint64_t size) : handle_(handle), size_(size) {}
  ~Win32InputFile() override { CloseHandle(handle_); }
  Win32InputFile(const Win32InputFile&) = delete;
  Win32InputFile& operator=(const Win32InputFile&) = delete;

  std::uint64_t Size() const override { return size_; }

  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    auto* p = static_cast<char*>(buffer);
    while (length > 0) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      const DWORD chunk = static_cast<DWORD>(length > (1u << 30) ? (1u << 30) : length);
      DWORD got = 0;
      if (!ReadFile(handle_, p, chunk, &got, &at) || got == 0) return false;
      p += got;
      length -= got;
      offset += got;
    }
    return true;
  }

 private:
  HANDLE handle_;
  std::uint64_t size_;
};

class Win32OutputFile final : public OutputFile {
 public:
  Win32OutputFile(HANDLE handle, std::wstring temp, std::wstring path)
      : handle_(handle), temp_(std::move(temp)), path_(std::move(path)) {}
  ~Win32OutputFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (!committed_) DeleteFileW(temp_.c_str());
  }
  Win32OutputFile(const Win32OutputFile&) = delete;
  Win32OutputFile& operator=(const Win32OutputFile&) = delete;

  bool Write(const void* data, std::size_t length) override {
    if (handle_ == INVALID_HANDLE_VALUE || failed_) return false;
    const auto* p = static_cast<const char*>(data);
    while (length > 0) {
      const DWORD chunk = static_cast<DWORD>(length > (1u << 30) ? (1u << 30) : length);
      DWORD written = 0;
      if (!WriteFile(handle_, p, chunk, &written, nullptr) || written == 0) {
        failed_ = true;
        return false;
      }
      p += written;
      length -= written;
    }
    return true;
  }

  bool Commit() override {
    if (handle_ == INVALID_HANDLE_VALUE || failed_) return false;
    HANDLE h = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(h)) return false;
    // A file that another thread or process looks at in that instant (a
    // virus scanner, an indexer; under Wine, another thread's attribute query
    // on the same name) refuses to be replaced for a moment: try again for a
    // while, as Git for Windows does, before reporting the failure.
    for (int attempt = 0; !MoveFileExW(temp_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING);
         ++attempt) {
      const DWORD error = GetLastError();
      if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == 100)
        return false;
      Sleep(attempt < 10 ? 1 : 10);
    }
    committed_ = true;
    return true;
  }

 private:
  HANDLE handle_;
  bool failed_ = false;
  bool committed_ = false;
  std::wstring temp_;
  std::wstring path_;
};

// An existing file is replaced only where it could be overwritten in place.
bool MayReplace(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND;
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE))
    return false;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

std::wstring TempNameFor(const std::wstring& path) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 random{std::random_device{}() ^ GetCurrentThreadId() ^ GetTickCount()};
  const std::size_t slash = path.find_last_of(L"\\/");
  const std::wstring folder =
      slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
  const std::wstring base = slash == std::wstring::npos ? path : path.substr(slash + 1);
  wchar_t suffix[32];
  std::swprintf(suffix, 32, L".%08x%04x.tmp", static_cast<unsigned>(random()),
                counter.fetch_add(1) & 0xFFFFu);
  return folder + L"." + base + suffix;
}

}  // namespace

std::unique_ptr<InputFile> OpenInputFile(const std::string& path) {
  if (path.empty()) return nullptr;
  HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) {
    CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<Win32InputFile>(h, static_cast<std::uint64_t>(size.QuadPart));
}

std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path) {
  const std::wstring target = Widen(path);
  if (target.empty() || target.back() == L'/' || target.back() == L'\\' || !MayReplace(target))
    return nullptr;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::wstring temp = TempNameFor(target);
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE)
      return std::make_unique<Win32OutputFile>(h, std::move(temp), target);
    if (GetLastError() != ERROR_FILE_EXISTS) return nullptr;
  }
  return nullptr;
}

bool CreateFolderTree(const std::string& path) {
  const std::wstring wide = Widen(path);
  if (wide.empty()) return false;
  for (std::size_t i = 1; i <= wide.size(); ++i) {
    if (i < wide.size() && wide[i] != L'\\' && wide[i] != L'/') continue;
    const std::wstring prefix = wide.substr(0, i);
    if (prefix.size() == 2 && prefix[1] == L':') continue;  // a drive
    CreateDirectoryW(prefix.c_str(), nullptr);
  }
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace vcl
