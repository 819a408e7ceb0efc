// The command line's terminal: UTF-8 text to the standard streams, whatever
// the system's console encoding.
#pragma once

#include <string_view>

namespace vcl {

enum class Stream { Out, Err };

bool IsTerminal(Stream stream);
void WriteText(Stream stream, std::string_view utf8);

}  // namespace vcl
