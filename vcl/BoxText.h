// The text of a message box fitted to the screen it is shown on; the back
// end measures in the box's font.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vcl {

// The width in pixels of one line as the box draws it.
using LineWidth = std::function<int(std::string_view line)>;

// `text` with every line at most `maxWidth` pixels wide and at most
// `maxLines` lines in all. A line that fits is kept as it is. A longer one
// (an entry's name, a path) is broken between characters, an escape "\xNN"
// for one of a name's bytes staying whole; when it would then take more
// lines than are left for it, its middle is cut out and "…" stands in its
// place, so that its beginning and its end both show. The lines that fit
// are never cut, even when they alone are more than `maxLines`.
std::string FitBoxText(std::string_view text, const LineWidth& width, int maxWidth, int maxLines);

}  // namespace vcl
