// Win32 files: positioned ReadFile for the archive, a temporary file and
// MoveFileEx for output. Every path goes through the W functions.
#include "vcl/Files.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <random>
#include <vector>

#include "vcl/win32/Wide.h"

namespace vcl {
namespace {

using win32::Narrow;
using win32::Widen;

// Each thread keeps its own text, so LastFileError must be called on the thread whose call failed.
thread_local std::string lastError;

// Turns a system error code into text for lastError, without the trailing line break, spaces or
// full stop. A code with no system message is kept as a number, such as "error 1234".
void FailWith(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, so it is copied here and
  // then given back with LocalFree.
  std::wstring reason = n > 0 && text ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                             reason.back() == L' ' || reason.back() == L'.'))
    reason.pop_back();
  if (reason.empty()) {
    char code[32];
    std::snprintf(code, sizeof code, "error %lu", static_cast<unsigned long>(error));
    lastError = code;
  } else {
    lastError = Narrow(reason);
  }
}

// Call this straight after the failing function: another Win32 call in between, even a
// CloseHandle, may overwrite the code that GetLastError returns.
void Fail() { FailWith(GetLastError()); }

void Fail(const char* reason) { lastError = reason; }

// Volume serial and 64-bit file index together tell whether two handles are the same file,
// whatever path opened them. An index with high part 1 and low part 2 becomes 0x100000002.
std::optional<FileIdentity> IdentityOf(HANDLE h, DWORD* attributes = nullptr) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
  if (attributes) *attributes = info.dwFileAttributes;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

class Win32InputFile final : public InputFile {
 public:
  Win32InputFile(HANDLE handle, std::uint64_t size)
      : handle_(handle), size_(size), identity_(IdentityOf(handle)) {}
  ~Win32InputFile() override { CloseHandle(handle_); }
  Win32InputFile(const Win32InputFile&) = delete;
  Win32InputFile& operator=(const Win32InputFile&) = delete;

  std::uint64_t Size() const override { return size_; }
  std::optional<FileIdentity> Identity() const override { return identity_; }

  // Fills the whole buffer or returns false; reaching the end of the file early counts as failure,
  // and the buffer may then be partly written. A length of zero succeeds without a read.
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    auto* p = static_cast<char*>(buffer);
    while (length > 0) {
      OVERLAPPED at{};
      // The position travels with each request instead of coming from an earlier seek. Offset
      // 0x100000005 is split into Offset 5 and OffsetHigh 1.
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      // ReadFile takes a 32-bit count, so a longer request goes in pieces of at most 1 GiB; 2.5
      // GiB takes at least three reads.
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
  std::optional<FileIdentity> identity_;
};

// Temporary files not yet committed or discarded, for RemoveTemporaryFilesNow
// on the console's control thread: fixed slots, claimed and released with
// atomics only, as on POSIX.
struct PendingSlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 a live temporary file
  wchar_t path[1024] = {};
};
constexpr int kPendingSlots = 1024;
PendingSlot pending[kPendingSlots];

// Moving a slot from 0 to 1 claims it for one thread, and 2 is stored only after the path is
// complete, so RemoveTemporaryFilesNow never uses a half-copied name. Returns -1 for a path that
// does not fit with its terminator.
int RegisterPending(const std::wstring& path) {
  if (path.size() >= sizeof pending[0].path / sizeof(wchar_t)) return -1;
  for (int i = 0; i < kPendingSlots; ++i) {
    int expected = 0;
    if (!pending[i].state.compare_exchange_strong(expected, 1)) continue;
    std::wmemcpy(pending[i].path, path.c_str(), path.size() + 1);
    pending[i].state.store(2);
    return i;
  }
  return -1;  // more files at once than slots: written as usual, just not tracked
}

// Accepts the -1 of an untracked file and does nothing with it.
void ReleasePending(int slot) {
  if (slot >= 0) pending[slot].state.store(0);
}

// Sub-folders held open without FILE_SHARE_DELETE while the file is written,
// so that none of them can be renamed or replaced by a link meanwhile.
class HeldFolders {
 public:
  HeldFolders() = default;
  // The source is left empty so that each handle is closed by one owner only.
  HeldFolders(HeldFolders&& other) noexcept : handles_(std::move(other.handles_)) {
    other.handles_.clear();
  }
  ~HeldFolders() {
    for (HANDLE h : handles_) CloseHandle(h);
  }
  HeldFolders(const HeldFolders&) = delete;
  HeldFolders& operator=(const HeldFolders&) = delete;
  HeldFolders& operator=(HeldFolders&&) = delete;

  // False when `path` is not a real folder: missing, a file, or a reparse
  // point (a symbolic link or a junction), which is never followed.
  bool Hold(const std::wstring& path) {
    // Backup semantics are needed to open a folder at all, and the reparse flag opens a link
    // itself, not what it points to, so the attributes read below are the link's own.
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      Fail();
      return false;
    }
    // Stored before the checks, so the destructor closes the handle on the failing returns too.
    handles_.push_back(h);
    DWORD attributes = 0;
    if (!IdentityOf(h, &attributes)) {
      Fail();
      return false;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      Fail("a symbolic link or junction stands for the folder");
      return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      FailWith(ERROR_DIRECTORY);
      return false;
    }
    return true;
  }

 private:
  std::vector<HANDLE> handles_;
};

class Win32OutputFile final : public OutputFile {
 public:
  Win32OutputFile(HANDLE handle, std::wstring temp, std::wstring path, HeldFolders folders)
      : handle_(handle),
        temp_(std::move(temp)),
        path_(std::move(path)),
        folders_(std::move(folders)) {
    // Uses the member, as the parameter of the constructor has already been moved from.
    slot_ = RegisterPending(temp_);
  }
  // Without a successful Commit the temporary file is deleted and the target stays as it was. The
  // slot is released last, so the file stays tracked until then, and the held folders are let go
  // only after this body, when folders_ is destroyed.
  ~Win32OutputFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (!committed_) DeleteFileW(temp_.c_str());
    ReleasePending(slot_);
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
        // The failure sticks: later writes and Commit refuse, so a file with a gap never replaces
        // the target.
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
    // Cleared before closing so that the destructor cannot close the handle again; it also makes
    // any later Write or Commit return false.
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
      // Ten waits of 1 ms, then ninety of 10 ms: about 0.9 seconds or more before the 101st try
      // gives up.
      Sleep(attempt < 10 ? 1 : 10);
    }
    // From here the temporary name no longer exists, and the destructor must not delete it.
    committed_ = true;
    return true;
  }

 private:
  HANDLE handle_;
  int slot_ = -1;
  bool failed_ = false;
  bool committed_ = false;
  std::wstring temp_;
  std::wstring path_;
  HeldFolders folders_;
};

// An existing file is replaced only where it could be overwritten in place,
// and never when it is the archive being read.
bool MayReplace(const std::wstring& path, const std::optional<FileIdentity>& keepIntact) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // A missing file is free to be created; any other error, such as a missing folder, refuses the
    // target.
    if (error == ERROR_FILE_NOT_FOUND) return true;
    FailWith(error);
    return false;
  }
  if (keepIntact) {
    // Access 0 asks for no reading or writing, just enough to query the identity. A hard link to
    // the archive under another name is recognised as well.
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      const auto identity = IdentityOf(h);
      CloseHandle(h);
      if (identity == keepIntact) {
        Fail("it is the archive being read");
        return false;
      }
    }
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    Fail("is a folder");
    return false;
  }
  if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) {
    FailWith(ERROR_ACCESS_DENIED);
    return false;
  }
  // A trial opening for writing: OPEN_EXISTING neither creates nor truncates, so the file's
  // content is untouched.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Fail();
    return false;
  }
  CloseHandle(h);
  return true;
}

// Stays in the target's folder, so that Commit renames within one folder. For out\a.txt the name
// looks like out\.a.txt.1a2b3c4d0007.tmp: eight random hex digits, then four from a counter shared
// by all threads.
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
  if (path.empty()) {
    FailWith(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // Without FILE_SHARE_DELETE, nobody can delete or rename the file while it is open here.
  HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Fail();
    return nullptr;
  }
  LARGE_INTEGER size{};
  // Pipes and consoles are refused, as ReadAt needs positions and a known size.
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) {
    Fail("not a regular file");
    CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<Win32InputFile>(h, static_cast<std::uint64_t>(size.QuadPart));
}

// Checks the sub-folders and the target first, then opens a new temporary file beside it; the
// target changes only at Commit. Sub-folders must already exist, since nothing here creates them.
std::unique_ptr<OutputFile> CreateOutputFile(const std::string& folder,
                                             const std::string& relativePath,
                                             const std::optional<FileIdentity>& keepIntact) {
  lastError.clear();
  if (relativePath.empty() || relativePath.back() == '/') {
    FailWith(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  std::wstring target = Widen(folder);
  if (!target.empty() && target.back() != L'\\' && target.back() != L'/') target += L'\\';
  HeldFolders folders;
  const std::wstring relative = Widen(relativePath);
  std::size_t start = 0;
  for (std::size_t slash; (slash = relative.find(L'/', start)) != std::wstring::npos;
       start = slash + 1) {
    target += relative.substr(start, slash - start);
    if (!folders.Hold(target)) return nullptr;
    target += L'\\';
  }
  target += relative.substr(start);
  if (!MayReplace(target, keepIntact)) return nullptr;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::wstring temp = TempNameFor(target);
    // FILE_SHARE_DELETE, so that RemoveTemporaryFilesNow can delete it while
    // it is still open.
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE)
      return std::make_unique<Win32OutputFile>(h, std::move(temp), target, std::move(folders));
    // Only a name already taken is worth another try with a fresh name; other errors would repeat.
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  Fail();
  return nullptr;
}

std::string LastFileError() { return lastError; }

// Takes no lock, so it cannot block on a thread that is busy writing; slots still being filled are
// skipped.
void RemoveTemporaryFilesNow() {
  for (auto& slot : pending) {
    if (slot.state.load() == 2) DeleteFileW(slot.path);
  }
}

bool ExistsAsNonFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates each prefix in turn: C:\a\b skips C:, then makes C:\a and C:\a\b. Starting at 1 keeps a
// leading slash from giving an empty prefix.
bool CreateFolderTree(const std::string& path) {
  const std::wstring wide = Widen(path);
  if (wide.empty()) return false;
  for (std::size_t i = 1; i <= wide.size(); ++i) {
    if (i < wide.size() && wide[i] != L'\\' && wide[i] != L'/') continue;
    const std::wstring prefix = wide.substr(0, i);
    if (prefix.size() == 2 && prefix[1] == L':') continue;  // a drive
    // The result is ignored because an existing folder also reports failure; the attributes of the
    // full path decide below.
    CreateDirectoryW(prefix.c_str(), nullptr);
  }
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    Fail();
    return false;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    FailWith(ERROR_DIRECTORY);
    return false;
  }
  return true;
}

}  // namespace vcl
