// The console takes UTF-16 (WriteConsoleW), so Japanese shows whatever its
// code page; a redirected stream gets the UTF-8 bytes.
#include <windows.h>
// after windows.h
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>

#include "platform/Console.h"
#include "platform/ConsolePrimitives.h"
#include "platform/win32/ErrorText.h"
#include "platform/win32/Wide.h"

namespace platform {
namespace {

HANDLE Handle(Stream stream) {
  return GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// Windows says ERROR_NO_DATA for a pipe whose reader went away, Wine
// ERROR_PIPE_NOT_CONNECTED.
StreamFailure FailureOf(DWORD error) {
  const bool pipeClosed =
      error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
  return {pipeClosed, win32::ErrorText(error)};
}

}  // namespace

std::vector<std::string> CommandLineArguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide && i < count; ++i) args.push_back(win32::Narrow(wide[i]));
  if (wide) LocalFree(wide);
  return args;
}

bool IsTerminal(Stream stream) { return IsConsole(Handle(stream)); }

// The console shows nothing of Ctrl-C in a program's output.
bool EchoesControlKeys(Stream) { return false; }

int TerminalColumns(Stream stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(Handle(stream), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

// The console tells of a resize only through its input queue, which the
// program does not read: TerminalColumns measures the window each time.
void WatchTerminalSize() {}

// Windows has no SIGPIPE: a write to a pipe whose reader went away fails.
void PrepareStandardStreams() {}

void UseBinaryOutput() {
  // The program writes with WriteFile, which never converts; this is for
  // anything that writes through the C runtime's stdout.
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

namespace console {

std::optional<StreamFailure> WriteAll(Stream stream, std::string_view bytes, bool text) {
  const HANDLE handle = Handle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return FailureOf(ERROR_INVALID_HANDLE);
  if (text && IsConsole(handle)) {
    const std::wstring wide = win32::Widen(bytes);
    std::wstring_view left = wide;
    while (!left.empty()) {
      DWORD done = 0;
      if (!WriteConsoleW(handle, left.data(), static_cast<DWORD>(left.size()), &done, nullptr))
        return FailureOf(GetLastError());
      if (done == 0) return FailureOf(ERROR_WRITE_FAULT);
      left.remove_prefix(done);
    }
    return std::nullopt;
  }
  while (!bytes.empty()) {
    // WriteFile counts in a DWORD.
    const auto length = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    DWORD done = 0;
    if (!WriteFile(handle, bytes.data(), length, &done, nullptr)) return FailureOf(GetLastError());
    if (done == 0) return FailureOf(ERROR_WRITE_FAULT);
    bytes.remove_prefix(done);
  }
  return std::nullopt;
}

std::optional<StreamFailure> Close(Stream stream) {
  const HANDLE handle = Handle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || IsConsole(handle)) return std::nullopt;
  SetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, nullptr);
  if (!CloseHandle(handle)) return FailureOf(GetLastError());
  return std::nullopt;
}

}  // namespace console
}  // namespace platform
