// A window program's texts in the user's language: English in the sources,
// each looked up in the program's message catalogue. On Linux that is a
// gettext catalogue (.mo, installed under share/locale, chosen by the
// locale's variables as every gettext program chooses); on Windows the same
// catalogue's source (.po) is linked in as a resource and read here, in the
// language of the user's interface.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vcl {

// Sets the catalogue up: `domain` names it, `localeDir` is the folder of
// the installed catalogues (Linux only) and `poResource` the resource that
// holds the language's .po (Windows only; the language is the resource's
// suffix, "ja").
void InitTranslation(const std::string& domain, const std::string& localeDir);

// The text of `msgid` in the user's language; `msgid` itself when the
// catalogue has none.
std::string Tr(const char* msgid);

// Whether the texts are Japanese.
bool TranslatedToJapanese();

// `text` with {0}, {1}, ... replaced by the arguments, so that a
// translation may order them as its language needs.
std::string Format(std::string_view text, std::initializer_list<std::string> arguments);

// The messages of a .po file: msgid to msgstr, without the header entry,
// fuzzy entries or empty translations. Strings are joined and their C
// escapes read; a file that is no .po gives what could be read before the
// first line that is not understood.
std::map<std::string, std::string> ReadPoCatalogue(std::string_view po);

}  // namespace vcl
