// The Windows registry, through RegOpenKeyExW and RegQueryValueExW.
#include <windows.h>

#include "platform/win32/Wide.h"
#include "vcl/RegistryStore.h"

namespace vcl {
namespace {

class Win32RegistryKey final : public RegistryKey {
 public:
  explicit Win32RegistryKey(::HKEY key) : key_(key) {}
  ~Win32RegistryKey() override { RegCloseKey(key_); }
  Win32RegistryKey(const Win32RegistryKey&) = delete;
  Win32RegistryKey& operator=(const Win32RegistryKey&) = delete;

  std::optional<ValueInfo> QueryValue(const std::string& name) override {
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key_, platform::win32::Widen(name).c_str(), nullptr, &type, nullptr,
                         &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    return ValueInfo{type, size};
  }

  std::optional<std::vector<std::uint8_t>> FetchValue(const std::string& name, std::size_t size,
                                                      std::uint32_t& type) override {
    std::vector<std::uint8_t> data(size);
    DWORD got = static_cast<DWORD>(size), valueType = 0;
    if (RegQueryValueExW(key_, platform::win32::Widen(name).c_str(), nullptr, &valueType,
                         data.data(), &got) != ERROR_SUCCESS) {
      return std::nullopt;  // for instance, the value grew since its size was asked
    }
    data.resize(got);
    type = valueType;
    return data;
  }

 private:
  ::HKEY key_;
};

}  // namespace

std::unique_ptr<RegistryKey> OpenRegistryKey(std::uint32_t root, const std::string& path,
                                             std::uint32_t access) {
  ::HKEY key = nullptr;
  const auto rootKey = reinterpret_cast<::HKEY>(static_cast<ULONG_PTR>(root));
  if (RegOpenKeyExW(rootKey, platform::win32::Widen(path).c_str(), 0, access, &key) !=
      ERROR_SUCCESS)
    return nullptr;
  return std::make_unique<Win32RegistryKey>(key);
}

}  // namespace vcl
