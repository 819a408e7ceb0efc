// The command line's terminal: UTF-8 text to the standard streams, whatever
// the system's console encoding.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Stream { Out, Err };

bool IsTerminal(Stream stream);
// The width of the terminal behind the stream in columns; 0 when it is none
// or does not say.
int TerminalColumns(Stream stream);

// The program's arguments (without its name) as UTF-8: on Windows from the
// wide command line, as argv holds them in the ANSI code page.
std::vector<std::string> CommandLineArguments(int argc, char** argv);
void WriteText(Stream stream, std::string_view utf8);

}  // namespace platform
