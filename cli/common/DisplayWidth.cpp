#include "cli/common/DisplayWidth.h"

#include <optional>
#include <vector>

#include "platform/TextCodec.h"

namespace cli {
namespace {

struct Character {
  std::size_t Offset;  // where its bytes begin
  std::size_t Width;
};

// The characters of the text; a byte that begins no valid sequence counts
// as one narrow character.
std::vector<Character> Characters(std::string_view text) {
  std::vector<Character> out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const std::optional<char32_t> c = platform::NextUtf8(text, pos);
    out.push_back({start, c && *c >= 0x80 && IsWideCharacter(*c) ? 2u : 1u});
  }
  return out;
}

}  // namespace

std::size_t DisplayWidth(std::string_view utf8) {
  std::size_t width = 0;
  for (const Character& c : Characters(utf8)) width += c.Width;
  return width;
}

std::string FitHead(std::string_view utf8, std::size_t columns) {
  std::size_t width = 0;
  for (const Character& c : Characters(utf8)) {
    if (width + c.Width > columns) return std::string(utf8.substr(0, c.Offset));
    width += c.Width;
  }
  return std::string(utf8);
}

std::string FitTail(std::string_view utf8, std::size_t columns) {
  const std::vector<Character> chars = Characters(utf8);
  std::size_t width = 0;
  for (const Character& c : chars) width += c.Width;
  if (width <= columns) return std::string(utf8);
  constexpr std::string_view kEllipsis = "...";
  if (columns <= kEllipsis.size()) return std::string(kEllipsis.substr(0, columns));
  std::size_t room = columns - kEllipsis.size(), kept = 0, start = utf8.size();
  for (std::size_t i = chars.size(); i-- > 0 && kept + chars[i].Width <= room;) {
    kept += chars[i].Width;
    start = chars[i].Offset;
  }
  return std::string(kEllipsis) + std::string(utf8.substr(start));
}

}  // namespace cli
