// Conversion between the archive's code page 932 text and the program's UTF-8.
//
// Code page 932 here is Microsoft's, not plain Shift_JIS: 0x5C is a backslash,
// 0x7E a tilde, 0x81 0x60 is U+FF5E, and the NEC and IBM extensions decode.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The UTF-8 text of `bytes`, or nothing when they are not valid code page 932.
std::optional<std::string> Cp932ToUtf8(std::string_view bytes);

// The code page 932 bytes of `utf8`, or nothing when a character has no
// code page 932 form or the input is not valid UTF-8. The program itself
// never writes code page 932: the tests use it to check the round trip.
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t codePoint);

// The one UTF-8 decoder: the character of `text` that begins at `pos`, and
// `pos` moved past it; nothing, and `pos` moved one byte, where no valid
// sequence begins (a stray or cut sequence, an overlong form, a surrogate,
// a code point past U+10FFFF). Each caller says what such a byte stands for.
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& pos);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace platform
