// Win32 primitives of the output files. A folder is its path, and the
// handles of the sub-folders on the way to it, held open without
// FILE_SHARE_DELETE while the file is written, so that none of them can be
// renamed or replaced by a link meanwhile. Every path goes through the W
// functions.
#include "platform/FileSystemPrimitives.h"

#include <windows.h>

#include <cwchar>
#include <optional>
#include <vector>

#include "platform/win32/ErrorText.h"
#include "platform/win32/HandleIdentity.h"
#include "platform/win32/ReadAt.h"
#include "platform/win32/Wide.h"

namespace platform {
namespace {

using win32::IdentityOf;
using win32::Widen;

Status FailWith(DWORD error) { return Status::Failure(win32::ErrorText(error)); }

// The failure of the call just made.
Status Fail() { return FailWith(GetLastError()); }

class Win32FileSystem final : public FileSystemPrimitives {
 public:
  struct HeldFolder final : Folder {
    ~HeldFolder() override {
      for (HANDLE h : Held) CloseHandle(h);
    }
    HeldFolder() = default;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    std::wstring Path;  // empty, or ending in a separator
    std::vector<HANDLE> Held;
    // Of the folder OpenFolder holds, which cannot change while it is held:
    // looked up once rather than for every file. A second hold has none, so
    // HoldAgain refuses it.
    std::optional<FileIdentity> Identity;
  };

  struct OpenFile final : File {
    explicit OpenFile(HANDLE h) : Handle(h) {}
    ~OpenFile() override {
      if (Handle != INVALID_HANDLE_VALUE) CloseHandle(Handle);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    HANDLE Handle;
  };

  Result<std::unique_ptr<InputFile>> OpenInput(const std::string& path) override {
    return OpenNativeInputFile(path);
  }

  // The output folder itself is taken as the system finds it, links and all,
  // and held without FILE_SHARE_DELETE, so that it cannot be moved or
  // replaced while its files are written.
  Result<std::unique_ptr<Folder>> OpenFolder(const std::string& path) override {
    auto folder = std::make_unique<HeldFolder>();
    folder->Path = Widen(path);
    HANDLE h = CreateFileW(folder->Path.empty() ? L"." : folder->Path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail();
    folder->Held.push_back(h);
    DWORD attributes = 0;
    folder->Identity = IdentityOf(h, &attributes);
    if (!folder->Identity) return Fail();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return FailWith(ERROR_DIRECTORY);
    if (!folder->Path.empty() && folder->Path.back() != L'\\' && folder->Path.back() != L'/')
      folder->Path += L'\\';
    return std::unique_ptr<Folder>(std::move(folder));
  }

  // The first hold keeps the folder in place, so the second needs only its
  // path. Only where the system lets a held folder move all the same (Wine
  // does) could the path lead elsewhere: it must still lead to the folder
  // held, or the file is refused. That costs an open and a close for every
  // file, for the one check that a path, not a handle, needs.
  Result<std::unique_ptr<Folder>> HoldAgain(Folder& folder) override {
    auto& held = static_cast<HeldFolder&>(folder);
    const std::wstring& path = held.Path;
    HANDLE h = CreateFileW(path.empty() ? L"." : path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const auto now = h == INVALID_HANDLE_VALUE ? std::nullopt : IdentityOf(h);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!now || now != held.Identity) {
      return Status::Failure("the output folder was moved or replaced while in use");
    }
    auto again = std::make_unique<HeldFolder>();
    again->Path = path;
    return std::unique_ptr<Folder>(std::move(again));
  }

  // A reparse point (a symbolic link or a junction) is never followed.
  Result<std::unique_ptr<Folder>> OpenSubFolder(std::unique_ptr<Folder> parent,
                                                const std::string& name) override {
    auto& folder = static_cast<HeldFolder&>(*parent);
    folder.Path += Widen(name);
    HANDLE h = CreateFileW(folder.Path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail();
    folder.Held.push_back(h);
    DWORD attributes = 0;
    if (!IdentityOf(h, &attributes)) return Fail();
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      return Status::Failure("a symbolic link or junction stands for the folder");
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return FailWith(ERROR_DIRECTORY);
    folder.Path += L'\\';
    return parent;
  }

  // The identity takes one more open of the name: only when asked for.
  Result<Entry> Inspect(Folder& folder, const std::string& name, bool withIdentity) override {
    const std::wstring path = PathOf(folder, name);
    Entry entry;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) return entry;
      if (error == ERROR_CANT_RESOLVE_FILENAME) {
        // A link of the host that loops, as Wine follows it.
        entry.Exists = entry.LinkLeadsNowhere = true;
        return entry;
      }
      return FailWith(error);
    }
    entry.Exists = true;
    if (withIdentity) {
      HANDLE h = CreateFileW(
          path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        entry.Identity = IdentityOf(h);
        CloseHandle(h);
      }
    }
    DWORD leadsTo = attributes;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      // The attributes are the link's own: open what it leads to for its.
      HANDLE h =
          CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_CANT_RESOLVE_FILENAME) {
          entry.LinkLeadsNowhere = true;
          return entry;
        }
        return FailWith(error);
      }
      const bool known = IdentityOf(h, &leadsTo).has_value();
      const DWORD error = GetLastError();
      CloseHandle(h);
      if (!known) return FailWith(error);
    }
    entry.Kind = (leadsTo & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder
                 : (leadsTo & FILE_ATTRIBUTE_DEVICE)  ? Kind::Other
                                                      : Kind::RegularFile;
    entry.ReadOnly = (leadsTo & FILE_ATTRIBUTE_READONLY) != 0;
    return entry;
  }

  Status CanOpenForWriting(Folder& folder, const std::string& name) override {
    HANDLE h = CreateFileW(PathOf(folder, name).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail();
    CloseHandle(h);
    return {};
  }

  // FILE_SHARE_DELETE, so that RemoveNow can delete it while it is still
  // open.
  Result<std::unique_ptr<File>> CreateExclusive(Folder& folder, const std::string& name) override {
    HANDLE h = CreateFileW(PathOf(folder, name).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return std::unique_ptr<File>(std::make_unique<OpenFile>(h));
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS) return Status::NameTaken(win32::ErrorText(error));
    return FailWith(error);
  }

  // No permission bits here; a read-only file is never replaced.
  void KeepPermissions(File&, unsigned) override {}

  Status Write(File& file, const void* data, std::size_t length) override {
    HANDLE h = static_cast<OpenFile&>(file).Handle;
    const auto* p = static_cast<const char*>(data);
    while (length > 0) {
      const DWORD chunk = static_cast<DWORD>(length > (1u << 30) ? (1u << 30) : length);
      DWORD written = 0;
      if (!WriteFile(h, p, chunk, &written, nullptr)) return Fail();
      if (written == 0) return FailWith(ERROR_WRITE_FAULT);
      p += written;
      length -= written;
    }
    return {};
  }

  Status ReadAt(File& file, std::uint64_t offset, void* buffer, std::size_t length) override {
    const DWORD error = win32::ReadAt(static_cast<OpenFile&>(file).Handle, offset, buffer, length);
    if (error != 0) return FailWith(error);
    return {};
  }

  Status Sync(File& file) override {
    if (!FlushFileBuffers(static_cast<OpenFile&>(file).Handle)) return Fail();
    return {};
  }

  Status Close(File& file) override {
    HANDLE& h = static_cast<OpenFile&>(file).Handle;
    const HANDLE closing = h;
    h = INVALID_HANDLE_VALUE;
    if (!CloseHandle(closing)) return Fail();
    return {};
  }

  // A file that another thread or process looks at in that instant (a virus
  // scanner, an indexer; under Wine, another thread's attribute query on the
  // same name) refuses to be replaced for a moment: try again for about a
  // second, as Git for Windows does, before reporting the failure.
  Status Rename(Folder& folder, const std::string& from, const std::string& to) override {
    const std::wstring source = PathOf(folder, from), target = PathOf(folder, to);
    for (int attempt = 0; !MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
         ++attempt) {
      const DWORD error = GetLastError();
      if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == 100)
        return FailWith(error);
      Sleep(attempt < 10 ? 1 : 10);
    }
    return {};
  }

  // NTFS journals a rename, and the file's own bytes were flushed before it
  // (Sync): after a power loss the name holds the old file or the whole new
  // one. A folder's handle cannot be flushed without rights that a user
  // seldom has.
  Status SyncFolder(Folder&) override { return {}; }

  void Remove(Folder& folder, const std::string& name) override {
    DeleteFileW(PathOf(folder, name).c_str());
  }

  bool NoteRemoval(Folder& folder, const std::string& name, RemovalNote& note) override {
    const std::wstring path = PathOf(folder, name);
    if (path.size() >= sizeof note.WidePath / sizeof note.WidePath[0]) return false;
    std::wmemcpy(note.WidePath, path.c_str(), path.size() + 1);
    return true;
  }

  void RemoveNow(const RemovalNote& note) const noexcept override { DeleteFileW(note.WidePath); }

  bool IsSeparator(char c) const override { return c == '\\' || c == '/'; }

  // A prefix of a path may be a drive, a server or a share, which
  // CreateDirectoryW refuses whether or not it exists: its failures are not
  // judged here. Whether the whole tree is there is judged at the end, by
  // KindAt.
  Status MakeFolder(const std::string& path) override {
    const std::wstring wide = Widen(path);
    if (wide.size() == 2 && wide[1] == L':') return {};  // a drive
    CreateDirectoryW(wide.c_str(), nullptr);
    return {};
  }

  Result<Kind> KindAt(const std::string& path) override {
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Fail();
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder
           : (attributes & FILE_ATTRIBUTE_DEVICE)  ? Kind::Other
                                                   : Kind::RegularFile;
  }

  // A device in a file's place is refused as a read-only file is: access
  // denied.
  Status Refuse(Refusal refusal) override {
    switch (refusal) {
      case Refusal::Missing:
        return FailWith(ERROR_FILE_NOT_FOUND);
      case Refusal::IsAFolder:
        return Status::Failure("is a folder");
      case Refusal::NotARegularFile:
      case Refusal::ReadOnly:
        return FailWith(ERROR_ACCESS_DENIED);
      case Refusal::NotAFolder:
        return FailWith(ERROR_DIRECTORY);
    }
    return Status::Failure({});
  }

 private:
  static std::wstring PathOf(Folder& folder, const std::string& name) {
    return static_cast<HeldFolder&>(folder).Path + Widen(name);
  }
};

}  // namespace

FileSystemPrimitives& NativeFileSystem() {
  static FileSystemPrimitives* const system = new Win32FileSystem;
  return *system;
}

}  // namespace platform
