// The registry hive reader on arbitrary text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vcl/wine/WineRegistryFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto hive = vcl::WineHive::Parse(text);
  if (!hive) return 0;
  for (const vcl::WineKey& key : hive->Keys()) {
    if (hive->FindKey(key.Path) == nullptr) std::abort();
    for (const vcl::WineValue& value : key.Values) {
      if (key.FindValue(value.Name) == nullptr) std::abort();
    }
  }
  hive->FindKey("Software\\Marumado\\Yumemidori\\");
  return 0;
}
