// The console takes UTF-16 (WriteConsoleW), so Japanese shows whatever its
// code page; a redirected stream gets the UTF-8 bytes.
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include "platform/Console.h"
#include "platform/win32/Wide.h"

namespace platform {
namespace {

HANDLE Handle(Stream stream) {
  return GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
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

bool IsTerminal(Stream stream) {
  DWORD mode = 0;
  return GetConsoleMode(Handle(stream), &mode) != 0;
}

int TerminalColumns(Stream stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(Handle(stream), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

void WriteText(Stream stream, std::string_view utf8) {
  HANDLE h = Handle(stream);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  DWORD done = 0;
  if (IsTerminal(stream)) {
    const std::wstring wide = win32::Widen(utf8);
    WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
  } else {
    WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &done, nullptr);
  }
}

}  // namespace platform
