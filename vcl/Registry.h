// The class library's registry reader, over the current user's registry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vcl/Property.h"
#include "vcl/SysUtils.h"

namespace vcl {

using HKEY = std::uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;
inline constexpr HKEY HKEY_USERS = 0x80000003;

inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_READ = 0x20019;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;

class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

// One open key of the system's registry (RegistryStore.h has the back ends).
class RegistryKey;

class TRegistry {
 public:
  TRegistry();  // asks for KEY_ALL_ACCESS whenever it opens a key
  explicit TRegistry(std::uint32_t access);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  Property<HKEY> RootKey;

  // Opens `key` under RootKey (a leading "\" is dropped); never creates it
  // here, whatever `canCreate` says, as this reader only reads.
  bool OpenKey(const std::string& key, bool canCreate);
  // True when the open key has the value (its type and size are known).
  bool ValueExists(const std::string& name);
  // The value's text up to its first NUL; empty for a value of no bytes.
  // Throws ERegistryException for any type but REG_SZ and REG_EXPAND_SZ,
  // and when the data cannot be fetched.
  std::string ReadString(const std::string& name);
  void CloseKey();

 private:
  std::uint32_t access_;
  std::unique_ptr<RegistryKey> key_;
};

}  // namespace vcl
