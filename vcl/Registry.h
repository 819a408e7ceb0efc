// The class library's registry reader, over the current user's registry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vcl/Property.h"
#include "vcl/SysUtils.h"

namespace vcl {

// Only the names the program uses: the one root it reads, the access it
// asks for and the two string types it accepts; the values are Windows' own.
using HKEY = std::uint32_t;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001;

inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0xF003F;

inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;

class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

// One open key of the system's registry (RegistryStore.h has the back ends).
class RegistryKey;

class TRegistry {
 public:
  TRegistry();  // asks for KEY_ALL_ACCESS whenever it opens a key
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
  std::uint32_t access_ = KEY_ALL_ACCESS;
  std::unique_ptr<RegistryKey> key_;
};

}  // namespace vcl
