// Whole-file access for the engine: a random-access reader for the archive and
// an output file that appears under its name only once it is complete.
//
// Paths are UTF-8 with '/' or the system's own separators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vcl {

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Length of the file in bytes when it was opened.
  virtual std::uint64_t Size() const = 0;
  // Reads exactly `length` bytes at `offset`; false on any error or short read.
  // Safe to call from several threads at once.
  virtual bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) = 0;
};

// Opens an existing regular file for reading; nullptr when that is not possible.
std::unique_ptr<InputFile> OpenInputFile(const std::string& path);

// A file being written under a temporary name in its target's folder.
// Commit() moves it into place, replacing an earlier file of that name in one
// step; destroying it uncommitted removes the temporary file, so a failed
// conversion never leaves a partial file nor harms the earlier one.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual bool Write(const void* data, std::size_t length) = 0;
  virtual bool Commit() = 0;
};

// nullptr when the folder does not exist or is not writable, or when an
// existing file of that name could not be replaced (read-only, a folder,
// not a regular file).
std::unique_ptr<OutputFile> CreateOutputFile(const std::string& path);

// Creates `path` and every missing folder above it; true when it exists as a
// folder afterwards.
bool CreateFolderTree(const std::string& path);

}  // namespace vcl
