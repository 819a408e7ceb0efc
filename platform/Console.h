// The command line's terminal: UTF-8 text to the standard streams, whatever
// the system's console encoding, with every write checked.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Stream { Out, Err };

bool IsTerminal(Stream stream);
// The width of the terminal behind the stream in columns; 0 when it is none
// or does not say. It follows the terminal as it is resized: on POSIX the
// width is asked again after each SIGWINCH (once WatchTerminalSize has been
// called), on Windows the console's window is measured each time.
int TerminalColumns(Stream stream);
// Has TerminalColumns learn of every resize of the terminal.
void WatchTerminalSize();
// Whether the terminal behind the stream echoes a control key typed at it
// as '^' and a letter ("^C"), where its cursor is (POSIX's ECHOCTL).
bool EchoesControlKeys(Stream stream);

// The program's arguments (without its name) as UTF-8: on Windows from the
// wide command line, as argv holds them in the ANSI code page.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Makes a reader that goes away a failed write like any other, rather than
// the end of the process (POSIX ignores SIGPIPE from here on), so that the
// program sees it, removes what it must and ends in order. Called first.
void PrepareStandardStreams();
// Has stdout take bytes as they are: Windows' C runtime would otherwise turn
// each line feed written through it into CR LF.
void UseBinaryOutput();

// Text to a stream: to a console as text (UTF-16 on Windows), elsewhere as
// its bytes. What goes to stdout is gathered and written in pieces of up to
// kOutputPiece bytes, and before anything is written to stderr, so that the
// two keep their order on one terminal; stderr is written at once.
void WriteText(Stream stream, std::string_view utf8);
// Bytes to stdout as they are, never converted (a WAV file).
void WriteBytes(const void* data, std::size_t size);
// Writes out what stdout has gathered.
void FlushOutput();
inline constexpr std::size_t kOutputPiece = 64 * 1024;

struct StreamFailure {
  bool PipeClosed = false;  // the reader of a pipe went away
  std::string Reason;       // the system's reason
};
// The first write to the stream that failed, if one has. Once one has, the
// stream takes nothing more.
std::optional<StreamFailure> StreamFailed(Stream stream);
// Writes out stdout and closes it, since a file system may report a failed
// write only then; the first failure of stdout, if any.
std::optional<StreamFailure> CloseOutput();

}  // namespace platform
