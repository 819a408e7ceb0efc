// How many terminal columns UTF-8 text takes: two for East Asian wide and
// fullwidth characters (kanji, kana, fullwidth forms), one for any other.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

bool IsWideCharacter(char32_t c);

std::size_t DisplayWidth(std::string_view utf8);

// The text, whole when it fits `columns`; otherwise "..." and as much of its
// end as fits beside it (the end of an entry name tells most).
std::string FitTail(std::string_view utf8, std::size_t columns);

// The text cut after as many whole characters as fit `columns`.
std::string FitHead(std::string_view utf8, std::size_t columns);

}  // namespace cli
