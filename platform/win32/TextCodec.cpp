// Windows' own code page 932 tables.
#include "platform/TextCodec.h"

#include <windows.h>

#include "platform/win32/Wide.h"

namespace platform {
namespace {

// Windows maps the single bytes 0x80, 0xA0 and 0xFD to 0xFF to U+0080 and
// private-use characters; they stand for no character of code page 932, and
// glibc's table refuses them. Refused here too, so that a name is valid or
// not alike on every system.
bool HasUnassignedSingleByte(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
      ++i;  // a lead byte and its trail byte
    } else if (b == 0x80 || b == 0xA0 || b >= 0xFD) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> Cp932ToUtf8(std::string_view bytes) {
  if (bytes.empty()) return std::string();
  if (HasUnassignedSingleByte(bytes)) return std::nullopt;
  const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(),
                                    static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                      wide.data(), n);
  return win32::Narrow(wide);
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  if (utf8.empty()) return std::string();
  const int w = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                    static_cast<int>(utf8.size()), nullptr, 0);
  if (w <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(w), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      wide.data(), w);
  BOOL lossy = FALSE;
  const int n =
      WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), w, nullptr, 0, nullptr, &lossy);
  if (n <= 0 || lossy) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), w, out.data(), n, nullptr, &lossy);
  return out;
}

}  // namespace platform
