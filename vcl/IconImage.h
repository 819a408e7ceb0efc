// The application's icon as data: a small picture in the standard 16-colour
// palette, from its text form, and as a Windows .ico file.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vcl {

// The standard 16-colour palette as red, green, blue.
inline constexpr std::array<std::array<std::uint8_t, 3>, 16> kPalette16 = {{{0, 0, 0},
                                                                            {128, 0, 0},
                                                                            {0, 128, 0},
                                                                            {128, 128, 0},
                                                                            {0, 0, 128},
                                                                            {128, 0, 128},
                                                                            {0, 128, 128},
                                                                            {192, 192, 192},
                                                                            {128, 128, 128},
                                                                            {255, 0, 0},
                                                                            {0, 255, 0},
                                                                            {255, 255, 0},
                                                                            {0, 0, 255},
                                                                            {255, 0, 255},
                                                                            {0, 255, 255},
                                                                            {255, 255, 255}}};

struct IconImage {
  int Width = 0, Height = 0;
  std::vector<int> Pixels;  // palette indices, row by row from the top; -1 is transparent
};

// Rows of characters: '.' transparent, 0-9 and A-F the palette's indices;
// lines that begin with '#' are comments. Throws vcl::Exception when the
// rows differ in length or hold another character.
IconImage ParseIconText(std::string_view text);

// A .ico file with the one 4-bit image and its transparency mask. Only
// tools/make_icon, which writes MAINICON.ico, and its test use it.
std::vector<std::uint8_t> EncodeIco(const IconImage& icon);

}  // namespace vcl
