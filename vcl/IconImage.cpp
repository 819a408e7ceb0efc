#include "vcl/IconImage.h"

#include <cctype>
#include <string>

#include "vcl/SysUtils.h"

namespace vcl {

IconImage ParseIconText(std::string_view text) {
  IconImage icon;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view row = text.substr(pos, end - pos);
    pos = end + 1;
    while (!row.empty() && std::isspace(static_cast<unsigned char>(row.back())))
      row.remove_suffix(1);
    if (row.empty() || row.front() == '#') continue;
    if (icon.Width == 0) icon.Width = static_cast<int>(row.size());
    if (static_cast<int>(row.size()) != icon.Width) throw Exception("icon: rows of unequal length");
    for (char c : row) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '.') {
        icon.Pixels.push_back(-1);
      } else if (std::isxdigit(u)) {
        icon.Pixels.push_back(std::isdigit(u) ? c - '0' : std::toupper(u) - 'A' + 10);
      } else {
        throw Exception("icon: unknown colour '" + std::string(1, c) + "'");
      }
    }
    ++icon.Height;
  }
  return icon;
}

std::vector<std::uint8_t> EncodeIco(const IconImage& icon) {
  std::vector<std::uint8_t> out;
  auto u16 = [&](unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](unsigned v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const auto width = static_cast<unsigned>(icon.Width);
  const auto height = static_cast<unsigned>(icon.Height);
  const unsigned xorStride = ((width * 4 + 31) / 32) * 4;
  const unsigned andStride = ((width + 31) / 32) * 4;
  const unsigned imageSize = 40 + 16 * 4 + (xorStride + andStride) * height;

  u16(0);  // ICONDIR
  u16(1);
  u16(1);
  out.push_back(static_cast<std::uint8_t>(width));  // ICONDIRENTRY
  out.push_back(static_cast<std::uint8_t>(height));
  out.push_back(16);
  out.push_back(0);
  u16(1);
  u16(4);
  u32(imageSize);
  u32(6 + 16);
  u32(40);  // BITMAPINFOHEADER; the height counts the colour and the mask rows
  u32(width);
  u32(height * 2);
  u16(1);
  u16(4);
  u32(0);
  u32((xorStride + andStride) * height);
  u32(0);
  u32(0);
  u32(16);
  u32(0);
  for (const auto& rgb : kPalette16) {
    out.push_back(rgb[2]);
    out.push_back(rgb[1]);
    out.push_back(rgb[0]);
    out.push_back(0);
  }
  // Rows run from the bottom up in a bitmap.
  for (unsigned y = height; y-- > 0;) {
    std::vector<std::uint8_t> row(xorStride, 0);
    for (unsigned x = 0; x < width; ++x) {
      const int index = icon.Pixels[y * width + x];
      const auto nibble = static_cast<std::uint8_t>(index < 0 ? 0 : index);
      row[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? nibble << 4 : nibble);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (unsigned y = height; y-- > 0;) {
    std::vector<std::uint8_t> row(andStride, 0);
    for (unsigned x = 0; x < width; ++x) {
      if (icon.Pixels[y * width + x] < 0) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace vcl
