// The texts through GNU gettext (the C library's libintl).
#include <libintl.h>

#include <clocale>
#include <cstring>

#include "vcl/Translation.h"

namespace vcl {
namespace {
std::string& Domain() {
  static std::string domain;
  return domain;
}
}  // namespace

void InitTranslation(const std::string& domain, const std::string& localeDir) {
  std::setlocale(LC_ALL, "");
  Domain() = domain;
  bindtextdomain(domain.c_str(), localeDir.c_str());
  // The toolkit takes UTF-8 whatever the locale's own encoding.
  bind_textdomain_codeset(domain.c_str(), "UTF-8");
}

std::string Tr(const char* msgid) {
  if (Domain().empty()) return msgid;
  return dgettext(Domain().c_str(), msgid);
}

bool TranslatedToJapanese() {
  // A string the catalogue always translates: the first of the menu bar.
  return std::strcmp(Tr("&File").c_str(), "&File") != 0;
}

}  // namespace vcl
