/*
 * Turns the text of a hive file into keys and values in memory and looks them up. WineHive::Parse
 * goes line by line: a bracketed header opens a key, and the value lines after it pass through
 * ParseValue into that key. Names and strings are gathered as UTF-16 units by ReadEscaped, because
 * an escape can stand for half of a surrogate pair; names are then stored as UTF-8 and string data
 * as UTF-16LE bytes. Lookups return pointers into the hive, so they must not outlive it.
 */
#include "vcl/wine/WineRegistryFormat.h"

#include <cctype>
#include <cstdlib>

#include "platform/TextCodec.h"

namespace vcl {
namespace {

constexpr std::string_view kSignature = "WINE REGISTRY Version 2";

// ASCII letters fold; the names this program reads are ASCII.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One UTF-8 character from `text` at `pos`, as UTF-16 units; a byte that
// begins no valid sequence stands for the character of its value.
void DecodeRawCharacter(std::string_view text, std::size_t& pos, std::u16string& out) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  const char32_t cp = platform::NextUtf8(text, pos).value_or(lead);
  // Characters above U+FFFF need a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper
  // bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
  if (cp >= 0x10000) {
    out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

// Reads escaped text from `pos` up to the unescaped `end` character, which
// is consumed. False when the line ends first.
bool ReadEscaped(std::string_view line, std::size_t& pos, char end, std::u16string& out) {
  while (pos < line.size()) {
    const char c = line[pos];
    if (c == end) {
      ++pos;
      return true;
    }
    if (c != '\\') {
      DecodeRawCharacter(line, pos, out);
      continue;
    }
    // A backslash as the last character has nothing to escape, so the text counts as unterminated.
    if (++pos >= line.size()) return false;
    const char e = line[pos++];
    switch (e) {
      case 'a':
        out += u'\a';
        break;
      case 'b':
        out += u'\b';
        break;
      case 'e':
        out += u'\x1b';
        break;
      case 'f':
        out += u'\f';
        break;
      case 'n':
        out += u'\n';
        break;
      case 'r':
        out += u'\r';
        break;
      case 't':
        out += u'\t';
        break;
      case 'v':
        out += u'\v';
        break;
      case 'x': {
        unsigned unit = 0;
        int digits = 0;
        // At most four digits belong to the escape, so that the unit fits 16 bits: "\x00412" is
        // U+0041 followed by a plain "2".
        while (digits < 4 && pos < line.size() && HexDigit(line[pos]) >= 0) {
          unit = unit * 16 + static_cast<unsigned>(HexDigit(line[pos++]));
          ++digits;
        }
        if (digits == 0) {
          out += u'x';
        } else {
          out += static_cast<char16_t>(unit);
        }
        break;
      }
      default:
        // Up to three octal digits are taken: "\101" gives 1, then 8, then 65, the letter A.
        if (e >= '0' && e <= '7') {
          unsigned unit = static_cast<unsigned>(e - '0');
          for (int digits = 1;
               digits < 3 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7'; ++digits) {
            unit = unit * 8 + static_cast<unsigned>(line[pos++] - '0');
          }
          out += static_cast<char16_t>(unit);
        } else {
          out += static_cast<char16_t>(static_cast<unsigned char>(e));  // \\, \", and any other
        }
    }
  }
  return false;
}

std::vector<std::uint8_t> Utf16Data(const std::u16string& text) {
  std::vector<std::uint8_t> data;
  // Two bytes a unit, low byte first, plus the closing NUL: "A" becomes 41 00 00 00.
  data.reserve((text.size() + 1) * 2);
  for (char16_t unit : text) {
    data.push_back(static_cast<std::uint8_t>(unit));
    data.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

bool ParseHexList(std::string_view list, std::vector<std::uint8_t>& data) {
  std::size_t pos = 0;
  while (pos < list.size()) {
    while (pos < list.size() &&
           (list[pos] == ',' || std::isspace(static_cast<unsigned char>(list[pos]))))
      ++pos;
    if (pos >= list.size()) break;
    const int high = HexDigit(list[pos]);
    const int low = pos + 1 < list.size() ? HexDigit(list[pos + 1]) : -1;
    if (high < 0) return false;
    // A digit without a second one beside it is a byte of its own, so "a,0b" gives 0a 0b.
    if (low < 0) {
      data.push_back(static_cast<std::uint8_t>(high));
      ++pos;
    } else {
      data.push_back(static_cast<std::uint8_t>(high * 16 + low));
      pos += 2;
    }
  }
  return true;
}

// The value on `line` (continuation lines already joined); nothing when it
// is not one this reader understands.
std::optional<WineValue> ParseValue(std::string_view line) {
  // The line must not be empty and must begin with a quote or "@", since its first character is
  // read unchecked and anything but "@" is taken for the opening quote; Parse sees to both.
  WineValue value;
  std::size_t pos = 0;
  if (line[0] == '@') {
    pos = 1;
  } else {
    std::u16string name;
    pos = 1;
    if (!ReadEscaped(line, pos, '"', name)) return std::nullopt;
    value.Name = platform::Utf16ToUtf8(name);
  }
  if (pos >= line.size() || line[pos] != '=') return std::nullopt;
  std::string_view data = line.substr(pos + 1);

  // A bare quoted string is type 1, REG_SZ. A prefix such as "str(2):" replaces that with the
  // number in the parentheses, read as hexadecimal, and is cut off so that the quoted text comes
  // first.
  std::uint32_t type = 1;
  if (data.starts_with("str(")) {
    const std::size_t close = data.find("):");
    if (close == std::string_view::npos) return std::nullopt;
    type = static_cast<std::uint32_t>(
        std::strtoul(std::string(data.substr(4, close - 4)).c_str(), nullptr, 16));
    data.remove_prefix(close + 2);
  }
  if (!data.empty() && data[0] == '"') {
    std::u16string text;
    std::size_t p = 1;
    if (!ReadEscaped(data, p, '"', text)) return std::nullopt;
    value.Type = type;
    value.Data = Utf16Data(text);
    return value;
  }
  if (data.starts_with("dword:")) {
    const std::string digits(data.substr(6));
    // Eight digits are the most that fit 32 bits. The character check comes first because strtoul
    // would accept a sign or leading spaces and stop silently at other text. "0000000a" ends up as
    // the bytes 0a 00 00 00.
    if (digits.empty() || digits.size() > 8 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      return std::nullopt;
    }
    const auto v = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    value.Type = 4;
    value.Data = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                  static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    return value;
  }
  if (data.starts_with("hex:") || data.starts_with("hex(")) {
    std::size_t colon = data.find(':');
    value.Type = 3;
    if (data[3] == '(') {
      const std::size_t close = data.find(')');
      // The colon must follow the parenthesis directly, as in "hex(7):". This also turns away a
      // line with no colon at all, so colon + 1 below is a real position.
      if (close == std::string_view::npos || close + 1 != colon) return std::nullopt;
      value.Type = static_cast<std::uint32_t>(
          std::strtoul(std::string(data.substr(4, close - 4)).c_str(), nullptr, 16));
    }
    if (!ParseHexList(data.substr(colon + 1), value.Data)) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

}  // namespace

const WineValue* WineKey::FindValue(std::string_view name) const {
  for (const WineValue& v : Values) {
    if (SameName(v.Name, name)) return &v;
  }
  return nullptr;
}

std::optional<WineHive> WineHive::Parse(std::string_view text) {
  if (!text.starts_with(kSignature)) return std::nullopt;
  std::size_t pos = 0;
  auto nextLine = [&](std::string_view& line) {
    if (pos >= text.size()) return false;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    return true;
  };
  WineHive hive;
  bool inKey = false;
  std::string_view part;
  nextLine(part);  // the signature
  while (nextLine(part)) {
    std::string line(part);
    // A hex list goes on after a trailing "\".
    while (line.ends_with('\\') && line.find("=hex") != std::string::npos && nextLine(part)) {
      // The next line is fetched last in the loop's condition, so it is consumed only when this
      // one really continues. If the file ends first, the backslash stays and ParseHexList rejects
      // the value.
      line.pop_back();
      const std::size_t start = part.find_first_not_of(" \t");
      if (start != std::string_view::npos) line.append(part.substr(start));
    }
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      std::u16string path;
      std::size_t p = 1;
      // A header without its closing bracket clears inKey, so the values below it are dropped
      // rather than added to the key before. Text after the bracket is ignored.
      inKey = ReadEscaped(line, p, ']', path);
      if (inKey) hive.keys_.push_back({platform::Utf16ToUtf8(path), {}});
      continue;
    }
    if (inKey && (line[0] == '"' || line[0] == '@')) {
      if (auto value = ParseValue(line)) hive.keys_.back().Values.push_back(std::move(*value));
    }
  }
  return hive;
}

const WineKey* WineHive::FindKey(std::string_view path) const {
  auto trimmed = [](std::string_view p) {
    while (!p.empty() && p.back() == '\\') p.remove_suffix(1);
    return p;
  };
  // Keys are compared one by one in file order, so the first wins if a path occurs twice.
  for (const WineKey& key : keys_) {
    if (SameName(trimmed(key.Path), trimmed(path))) return &key;
  }
  return nullptr;
}

}  // namespace vcl
