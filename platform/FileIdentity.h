// Which file a path names, whatever link, mount or spelling leads to it: two
// paths name the same file exactly when their identities are equal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// POSIX: the device and inode numbers. Windows: the volume serial number and
// the file index.
struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t File = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A file that no output may replace, and what it is, for the reason given
// when one would: "the archive being read".
struct KeptFile {
  FileIdentity Identity;
  std::string What;
};

// The identity of the file or folder at `utf8Path` (links followed); nullopt
// when it does not exist or cannot be looked at.
std::optional<FileIdentity> IdentifyFile(const std::string& utf8Path);

}  // namespace platform
