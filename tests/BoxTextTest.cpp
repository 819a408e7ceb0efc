#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/BoxText.h"

namespace {

// A face in which an ASCII character is 7 pixels wide and every other
// character 14.
int Width(std::string_view line) {
  int width = 0;
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) width += 7;
    if (byte >= 0xC0) width += 14;  // the lead byte of a sequence
  }
  return width;
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The escapes of the bytes first, first + 1, ... (count of them).
std::string Escapes(int first, int count) {
  std::string out;
  for (int b = first; b < first + count; ++b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

TEST(BoxText, BreaksLongLinesAndCutsTheirMiddleWhenThereIsNoRoom) {
  // "データが壊れています！" is 11 characters, 154 pixels; each escape 28.
  const std::string notice = "データが壊れています！";
  const std::string name = Escapes(0x80, 30);
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";  // 182 pixels
  struct Case {
    const char* What;
    std::string Text;
    int MaxWidth, MaxLines;
    std::string Fitted;
  };
  const std::vector<Case> cases = {
      {"lines that fit are kept", notice + "\nab", 160, 5, notice + "\nab"},
      {"lines that fit are never cut", "a\nb\nc", 160, 1, "a\nb\nc"},
      // 5 escapes are 140 pixels, 6 are 168.
      {"a name broken between escapes", notice + "\n" + name, 160, 20,
       notice + "\n" + Escapes(0x80, 5) + "\n" + Escapes(0x85, 5) + "\n" + Escapes(0x8A, 5) + "\n" +
           Escapes(0x8F, 5) + "\n" + Escapes(0x94, 5) + "\n" + Escapes(0x99, 5)},
      // Two lines for the name: 5 escapes and "…" (154) on the first, 5 on
      // the second; a sixth on each side would take a third line.
      {"the middle cut out", notice + "\n" + name, 160, 3,
       notice + "\n" + Escapes(0x80, 5) + "…\n" + Escapes(0x99, 5)},
      // 7 characters of 14 pixels fit in 100.
      {"Japanese broken between characters", Repeat("あ", 20), 100, 5,
       Repeat("あ", 7) + "\n" + Repeat("あ", 7) + "\n" + Repeat("あ", 6)},
      // 6 letters, "…" and 6 letters: 98 pixels.
      {"one line cut", letters, 100, 1, "abcdef…uvwxyz"},
      // Each wraps to 14 letters (98 pixels) and 12.
      {"two long lines share the room", letters + "\n" + letters, 100, 4,
       "abcdefghijklmn\nopqrstuvwxyz\nabcdefghijklmn\nopqrstuvwxyz"},
      {"two long lines share too little room", letters + "\n" + letters, 100, 2,
       "abcdef…uvwxyz\nabcdef…uvwxyz"},
  };
  for (const Case& c : cases) {
    const std::string fitted = vcl::FitBoxText(c.Text, Width, c.MaxWidth, c.MaxLines);
    EXPECT_EQ(fitted, c.Fitted) << c.What;
  }
}

}  // namespace
