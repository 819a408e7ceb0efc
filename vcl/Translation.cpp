#include "vcl/Translation.h"

#include <cctype>

namespace vcl {

std::string Format(std::string_view text, std::initializer_list<std::string> arguments) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 2 < text.size() &&
        std::isdigit(static_cast<unsigned char>(text[i + 1])) && text[i + 2] == '}') {
      const auto n = static_cast<std::size_t>(text[i + 1] - '0');
      if (n < arguments.size()) {
        out += *(arguments.begin() + n);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

namespace {

// The text of one quoted string at the start of `line` (after spaces), its
// escapes read; false when there is none.
bool QuotedString(std::string_view line, std::string& out) {
  std::size_t pos = line.find_first_not_of(" \t");
  if (pos == std::string_view::npos || line[pos] != '"') return false;
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') return true;
    if (c == '\\' && pos + 1 < line.size()) {
      c = line[++pos];
      switch (c) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        default:
          out += c;  // \" \\ and the rest as themselves
          break;
      }
    } else {
      out += c;
    }
  }
  return false;
}

}  // namespace

std::map<std::string, std::string> ReadPoCatalogue(std::string_view po) {
  std::map<std::string, std::string> catalogue;
  std::string msgid, msgstr;
  std::string* current = nullptr;
  bool fuzzy = false, haveEntry = false;
  auto finish = [&] {
    if (haveEntry && !fuzzy && !msgid.empty() && !msgstr.empty()) catalogue[msgid] = msgstr;
    msgid.clear();
    msgstr.clear();
    current = nullptr;
    fuzzy = haveEntry = false;
  };
  std::size_t start = 0;
  while (start <= po.size()) {
    std::size_t end = po.find('\n', start);
    if (end == std::string_view::npos) end = po.size();
    std::string_view line = po.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    if (line.starts_with("#,")) {
      if (haveEntry && current == &msgstr) finish();
      fuzzy = fuzzy || line.find("fuzzy") != std::string_view::npos;
    } else if (line.starts_with("#")) {
      continue;
    } else if (line.starts_with("msgid ")) {
      const bool keepFuzzy = fuzzy && !haveEntry;
      if (haveEntry) finish();
      fuzzy = keepFuzzy;
      haveEntry = true;
      current = &msgid;
      if (!QuotedString(line.substr(6), msgid)) break;
    } else if (line.starts_with("msgstr ")) {
      current = &msgstr;
      if (!QuotedString(line.substr(7), msgstr)) break;
    } else if (line.front() == '"' && current) {
      if (!QuotedString(line, *current)) break;
    } else {
      break;
    }
    if (end == po.size()) break;
  }
  finish();
  return catalogue;
}

}  // namespace vcl
