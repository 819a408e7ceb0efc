// The texts from the .po linked in as a resource ("PO_ja"), used when the
// user's interface is Japanese.
#include <windows.h>

#include "vcl/Resources.h"
#include "vcl/Translation.h"

namespace vcl {
namespace {
std::map<std::string, std::string>& Catalogue() {
  static std::map<std::string, std::string> catalogue;
  return catalogue;
}
}  // namespace

void InitTranslation(const std::string&, const std::string&) {
  if (PRIMARYLANGID(GetUserDefaultUILanguage()) != LANG_JAPANESE) return;
  if (std::optional<std::string_view> po = FindLinkedResource("PO_ja")) {
    Catalogue() = ReadPoCatalogue(*po);
  }
}

std::string Tr(const char* msgid) {
  auto found = Catalogue().find(msgid);
  return found == Catalogue().end() ? std::string(msgid) : found->second;
}

bool TranslatedToJapanese() { return !Catalogue().empty(); }

}  // namespace vcl
