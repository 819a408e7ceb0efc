// The registry as Wine keeps it: the hives of the prefix, read and never
// written. HKEY_CURRENT_USER, the only root the program reads, is user.reg.
#include "vcl/Registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include "vcl/RegistryStore.h"
#include "vcl/wine/WinePrefix.h"
#include "vcl/wine/WineRegistryFormat.h"

namespace vcl {
namespace {

class WineRegistryKey final : public RegistryKey {
 public:
  explicit WineRegistryKey(WineKey key) : key_(std::move(key)) {}

  std::optional<ValueInfo> QueryValue(const std::string& name) override {
    const WineValue* value = key_.FindValue(name);
    if (!value) return std::nullopt;
    return ValueInfo{value->Type, value->Data.size()};
  }

  std::optional<std::vector<std::uint8_t>> FetchValue(const std::string& name, std::size_t size,
                                                      std::uint32_t& type) override {
    const WineValue* value = key_.FindValue(name);
    if (!value || value->Data.size() > size) return std::nullopt;
    type = value->Type;
    return value->Data;
  }

 private:
  WineKey key_;
};

// Write access to a key needs a hive the user could change. Root may write
// any file, so a hive without any write permission counts as read-only too.
bool MayWrite(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(path.c_str(), W_OK) == 0;
}

constexpr std::uint32_t kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY |
                                       0x0020 /* KEY_CREATE_LINK */ | 0x00010000 /* DELETE */ |
                                       0x00040000 /* WRITE_DAC */ | 0x00080000 /* WRITE_OWNER */;

}  // namespace

std::unique_ptr<RegistryKey> OpenRegistryKey(std::uint32_t root, const std::string& path,
                                             std::uint32_t access) {
  if (root != HKEY_CURRENT_USER) return nullptr;
  if ((access & kWriteRights) != 0 && !MayWrite(WinePrefix() + "/user.reg")) return nullptr;
  std::optional<WineHive> hive = ReadHive("user.reg");
  if (!hive) return nullptr;
  const WineKey* key = hive->FindKey(path);
  if (!key) return nullptr;
  return std::make_unique<WineRegistryKey>(*key);
}

}  // namespace vcl
