// The few calls of the system that the program's files are made of: the
// inputs opened and read, and the output files. The logic of an output file
// (unnamed until it is complete, or its temporary name, the bounded create loop, the walk of its
// sub-folders, what may be replaced, commit and discard, the files a forced
// stop removes, the creation of a folder tree) is written once, in
// OutputFile.cpp and FolderTree.cpp, over this interface; each system
// implements it in its FileSystemPrimitives.cpp, and a test may give its own,
// to a part (OpenOutputFolderWith) or to the whole program (UseFileSystem):
// every file a run opens, reads, writes, syncs or renames goes through it.
//
// Names handed to a folder are single components in UTF-8. Every call that
// can fail returns its failure with the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/FileIdentity.h"
#include "platform/Files.h"
#include "platform/Status.h"

namespace platform {

// What a signal handler (or the console's control thread) needs to remove
// one temporary file with a single system call: kept in fixed memory, so that
// the removal takes no lock and allocates nothing.
struct RemovalNote {
  // A folder's descriptor, where removal is relative to one; set with the
  // name. All zero by default, so that a table of notes is constant-
  // initialised and costs no memory until a slot is used.
  std::intptr_t Folder = 0;
  union {
    char Name[2048] = {};                      // a name relative to `Folder`, NUL-ended
    wchar_t WidePath[2048 / sizeof(wchar_t)];  // or a whole path in UTF-16, NUL-ended
  };
};

class FileSystemPrimitives {
 public:
  // A folder held open: what is held is the system's own (a descriptor; a
  // path and the handles that keep its sub-folders in place).
  class Folder {
   public:
    virtual ~Folder() = default;
  };
  // A file open for writing; closed, unchecked, when it goes.
  class File {
   public:
    virtual ~File() = default;
  };

  // Reasons the portable logic gives, each worded as the system words it.
  enum class Refusal {
    Missing,          // no name was given
    IsAFolder,        // a folder stands where a file would be replaced
    NotARegularFile,  // a device, a FIFO or a socket stands there
    ReadOnly,         // the file there may not be written
    NotAFolder,       // something other than a folder stands where a folder should be
  };

  enum class Kind { RegularFile, Folder, Other };

  // What a name in a folder stands for.
  struct Entry {
    bool Exists = false;
    // A symbolic link whose target is missing or that leads round in a loop:
    // there is nothing beyond it to judge, and `Kind` and `ReadOnly` say
    // nothing.
    bool LinkLeadsNowhere = false;
    // What it leads to, a link followed, and whether that is read-only.
    FileSystemPrimitives::Kind Kind = FileSystemPrimitives::Kind::RegularFile;
    bool ReadOnly = false;
    // Of the entry itself: a link is not followed. Only when asked for, and
    // not always then (nullopt when it cannot be looked at).
    std::optional<FileIdentity> Identity;
    // The permission bits a file replacing it keeps, where the entry itself
    // is a regular file and the system has such bits.
    std::optional<unsigned> Permissions;
  };

  virtual ~FileSystemPrimitives() = default;

  // OpenInputFile: an existing regular file opened for reading, never
  // waiting.
  virtual Result<std::unique_ptr<InputFile>> OpenInput(const std::string& path) = 0;

  // Opens `path` as the system finds it, links and all ("" is the current
  // folder).
  virtual Result<std::unique_ptr<Folder>> OpenFolder(const std::string& path) = 0;
  // A hold of its own on an open folder, for one file in it, which may
  // outlast the hold it was taken from.
  virtual Result<std::unique_ptr<Folder>> HoldAgain(Folder& folder) = 0;
  // Opens the sub-folder `name` of `parent` without following a link: a
  // symbolic link (a reparse point on Windows) is refused. Takes the parent
  // over, to close it or to keep it held as the system needs.
  virtual Result<std::unique_ptr<Folder>> OpenSubFolder(std::unique_ptr<Folder> parent,
                                                        const std::string& name) = 0;
  // A failure when the name could not be looked at.
  virtual Result<Entry> Inspect(Folder& folder, const std::string& name, bool withIdentity) = 0;
  // Whether the file at `name` could be opened for writing in place; it is
  // opened and closed at once, unchanged.
  virtual Status CanOpenForWriting(Folder& folder, const std::string& name) = 0;
  // Creates a new file `name`, open for writing and reading back, failing
  // where anything has that name already (Status::NameTaken); a link there
  // is never followed.
  virtual Result<std::unique_ptr<File>> CreateExclusive(Folder& folder,
                                                        const std::string& name) = 0;
  // Creates a file in `folder` that has no name yet, open for writing and
  // reading back: no one sees it until Link names it, and it goes with its
  // descriptor however the process ends (a kill or a power loss leaves
  // nothing behind). A failure where the system or the folder's file system
  // makes no such files, as by default: the caller then names its file from
  // the start.
  virtual Result<std::unique_ptr<File>> CreateUnnamed(Folder&) {
    return Status::Failure("no unnamed files here");
  }
  // Gives a file that CreateUnnamed made the name `name` in `folder`, in one
  // step, failing where anything has that name already (Status::NameTaken).
  virtual Status Link(File&, Folder&, const std::string&) {
    return Status::Failure("no unnamed files here");
  }
  // Gives a new file the permission bits of the file it will replace.
  virtual void KeepPermissions(File& file, unsigned permissions) = 0;
  // Writes all of `data`.
  virtual Status Write(File& file, const void* data, std::size_t length) = 0;
  // Reads exactly `length` bytes at `offset` of a file being written.
  virtual Status ReadAt(File& file, std::uint64_t offset, void* buffer, std::size_t length) = 0;
  // Writes what the system holds of the file through to the disk (fsync,
  // FlushFileBuffers), so that its bytes outlast a power loss.
  virtual Status Sync(File& file) = 0;
  // Closes the file, flushing what the system still holds of it: the last
  // chance for it to report that the data could not be stored.
  virtual Status Close(File& file) = 0;
  // Moves `from` onto `to` in one step, replacing what `to` names.
  virtual Status Rename(Folder& folder, const std::string& from, const std::string& to) = 0;
  // Writes the folder's entries through to the disk, so that a rename into
  // it outlasts a power loss (POSIX: fsync of the folder; Windows journals
  // the rename of a file flushed before it, and has nothing to do).
  virtual Status SyncFolder(Folder& folder) = 0;
  virtual void Remove(Folder& folder, const std::string& name) = 0;
  // Fills `note` so that RemoveNow can remove `name` later; false when the
  // name does not fit.
  virtual bool NoteRemoval(Folder& folder, const std::string& name, RemovalNote& note) = 0;
  // Removes the noted file. Async-signal-safe: a single system call.
  virtual void RemoveNow(const RemovalNote& note) const noexcept = 0;

  // Whether `c` separates the folders of a path.
  virtual bool IsSeparator(char c) const = 0;
  // Makes the folder `path` when it is missing; Ok when it was made or was
  // there already, or when the system cannot tell (see its implementation).
  virtual Status MakeFolder(const std::string& path) = 0;
  // What `path` leads to, links followed; a failure when it cannot be
  // looked at.
  virtual Result<Kind> KindAt(const std::string& path) = 0;

  // The failure of `refusal`, worded as the system words it.
  virtual Status Refuse(Refusal refusal) = 0;
};

// The primitives every file of the program goes through: the system's own
// (NativeFileSystem), or those a test has put in their place.
FileSystemPrimitives& SystemFileSystem();
// Puts `system` in the place of the system's primitives for every file
// opened from now on, nullptr the system's own again: for a test that makes
// the calls of a whole run fail in turn. It must outlive every file opened
// through it.
void UseFileSystem(FileSystemPrimitives* system);
// The system's own primitives: never destroyed, since a stop signal may
// remove temporary files through them while the process ends.
FileSystemPrimitives& NativeFileSystem();
// The system's opening of an input file, behind its OpenInput.
Result<std::unique_ptr<InputFile>> OpenNativeInputFile(const std::string& path);

// OpenOutputFolder and CreateFolderTree over the given primitives.
std::unique_ptr<OutputFolder> OpenOutputFolderWith(FileSystemPrimitives& system,
                                                   const std::string& path);
Status CreateFolderTreeWith(FileSystemPrimitives& system, const std::string& path);

}  // namespace platform
