#include "vcl/Registry.h"

#include "platform/TextCodec.h"
#include "vcl/RegistryStore.h"

namespace vcl {

std::string StringData(const std::vector<std::uint8_t>& data) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    const auto unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (unit == 0) break;
    text += unit;
  }
  return platform::Utf16ToUtf8(text);
}

TRegistry::TRegistry() : RootKey(HKEY_CURRENT_USER, [this](const HKEY&) { CloseKey(); }) {}

TRegistry::~TRegistry() = default;

bool TRegistry::OpenKey(const std::string& key, bool /*canCreate*/) {
  CloseKey();
  std::string path = key;
  if (!path.empty() && (path.front() == '\\' || path.front() == '/')) path.erase(0, 1);
  key_ = OpenRegistryKey(RootKey, path, access_);
  return key_ != nullptr;
}

bool TRegistry::ValueExists(const std::string& name) {
  return key_ && key_->QueryValue(name).has_value();
}

std::string TRegistry::ReadString(const std::string& name) {
  const auto info = key_ ? key_->QueryValue(name) : std::nullopt;
  const std::size_t size = info ? info->Size : 0;
  if (size == 0) return {};
  std::uint32_t type = 0;
  std::optional<std::vector<std::uint8_t>> data = key_->FetchValue(name, size, type);
  if (!data) throw ERegistryException("'" + name + "' の取得に失敗しました");
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    throw ERegistryException("'" + name + "' のデータ型が不正です");
  }
  return StringData(*data);
}

void TRegistry::CloseKey() { key_.reset(); }

}  // namespace vcl
