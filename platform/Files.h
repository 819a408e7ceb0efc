// Whole-file access for the engine: a random-access reader for the archive and
// an output file that appears under its name only once it is complete.
//
// Paths are UTF-8 with '/' or the system's own separators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/FileIdentity.h"
#include "platform/Status.h"

namespace platform {

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Length of the file in bytes when it was opened.
  virtual std::uint64_t Size() const = 0;
  // Reads exactly `length` bytes at `offset`; a failure on any error or
  // short read. Safe to call from several threads at once.
  virtual Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length) = 0;
  // The file that was opened, whatever path led to it.
  virtual std::optional<FileIdentity> Identity() const = 0;
};

// Opens an existing regular file for reading, or says why it cannot. Never
// waits: a FIFO, a device or a socket fails at once.
Result<std::unique_ptr<InputFile>> OpenInputFile(const std::string& path);

// A file being written in its target's folder, with no name where the system
// allows (Linux), otherwise under a temporary name. Commit() puts it in
// place, replacing an earlier file of that name in one step; destroying it
// uncommitted removes it, so a failed conversion never leaves a partial file
// nor harms the earlier one.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Once a write has failed, every later one fails too, with no reason of
  // its own.
  virtual Status Write(const void* data, std::size_t length) = 0;
  // The bytes written so far.
  virtual std::uint64_t Size() const = 0;
  // Reads back what was written, before it is committed: exactly `length`
  // bytes at `offset`; a failure on any error or short read.
  virtual Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length) = 0;
  // Writes what was written through to the disk, so that no power loss can
  // leave the name empty or partial once it is put in place, and has Commit
  // sync the folder after the rename: for a file users keep. (Files that are
  // many and easily made again, the WAV files, are not synced.)
  virtual Status Sync() = 0;
  // A failure when the file could not be put in place; after Sync, also
  // when the folder could not be synced, though the file is in place then.
  virtual Status Commit() = 0;
};

// Where an output file will be made: OutputFolder::Look's checks passed,
// the folder that will hold it open.
class OutputPlace {
 public:
  virtual ~OutputPlace() = default;
};

// A folder that receives output files, opened once and held while it is in
// use: every file is created relative to the folder that was opened, so a
// folder moved meanwhile still receives them (on Windows it cannot be moved
// while held) and one swapped in at its path never does.
class OutputFolder {
 public:
  virtual ~OutputFolder() = default;

  // Creates `relativePath` ('/' between folders) in the folder. Every
  // sub-folder of `relativePath` must be a real folder in it: a symbolic link
  // (a reparse point on Windows) is refused, and the file is created relative
  // to the sub-folder that was opened, so that nothing swapped in meanwhile
  // can redirect it.
  //
  // A failure, with its reason, when the folder itself could not be opened, when a sub-folder is
  // missing or not writable, when an existing file of that name could not be replaced (read-only, a
  // folder, not a regular file), or when that file is one of `keepIntact` (the program's inputs:
  // the reason then says which it is). A replaced file's permission bits are kept.
  Result<std::unique_ptr<OutputFile>> CreateFile(const std::string& relativePath,
                                                 std::span<const KeptFile> keepIntact = {}) {
    Result<std::unique_ptr<OutputPlace>> place = Look(relativePath, keepIntact);
    if (!place) return place.Failure();
    return Create(place.Take());
  }

  // CreateFile in its two steps, for a caller that makes files on several
  // threads: Look makes every check and every call that reads the folder's
  // entries (one for each sub-folder, one for the name); Create only makes
  // the file. A look at a name that is not there waits while the folder's
  // entries change, as they do when a finished file is named, so a caller
  // that names the files in order on one thread looks on that thread too.
  virtual Result<std::unique_ptr<OutputPlace>> Look(const std::string& relativePath,
                                                    std::span<const KeptFile> keepIntact = {}) = 0;
  // `place`: one that this folder's Look gave.
  virtual Result<std::unique_ptr<OutputFile>> Create(std::unique_ptr<OutputPlace> place) = 0;
};

// Opens the folder at `path` as the system finds it, links and all: it is the
// user's own choice ("" is the current folder). Never nullptr: a folder that
// cannot be opened refuses every file, with the reason it did not open, so
// that the failure shows where the first file would have been written.
std::unique_ptr<OutputFolder> OpenOutputFolder(const std::string& path);

// One file in a folder opened for it alone.
Result<std::unique_ptr<OutputFile>> CreateOutputFile(const std::string& folder,
                                                     const std::string& relativePath,
                                                     std::span<const KeptFile> keepIntact = {});

// Removes every temporary output file that is not yet committed or discarded.
// Safe in a signal handler (POSIX) and on a console control thread (Windows):
// it takes no lock and allocates nothing.
void RemoveTemporaryFilesNow();

// True when something other than a folder exists at `path` (links followed).
bool ExistsAsNonFolder(const std::string& path);

// Creates `path` and every missing folder above it; Ok when it exists as a
// folder afterwards.
Status CreateFolderTree(const std::string& path);

}  // namespace platform
