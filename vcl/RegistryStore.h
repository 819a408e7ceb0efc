// The platform's registry under TRegistry: Windows' own, or on Linux the
// current user's hive of the Wine prefix that the game is installed in.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vcl {

class RegistryKey {
 public:
  virtual ~RegistryKey() = default;

  struct ValueInfo {
    std::uint32_t Type = 0;
    std::size_t Size = 0;  // in bytes; strings are UTF-16 with their NUL
  };
  // Nothing when the key has no such value. Names compare without regard
  // to case.
  virtual std::optional<ValueInfo> QueryValue(const std::string& name) = 0;
  // The value's data when it still fits `size` bytes; nothing otherwise.
  virtual std::optional<std::vector<std::uint8_t>> FetchValue(const std::string& name,
                                                              std::size_t size,
                                                              std::uint32_t& type) = 0;
};

// A string value's data, UTF-16LE, up to its first NUL, as UTF-8.
std::string StringData(const std::vector<std::uint8_t>& data);

// `path` without a leading separator; nullptr when the key does not exist
// or cannot be opened with `access`.
std::unique_ptr<RegistryKey> OpenRegistryKey(std::uint32_t root, const std::string& path,
                                             std::uint32_t access);

}  // namespace vcl
