// Entry name to output file name on arbitrary bytes: a name that is taken
// always stays inside the output folder, and the readable form is UTF-8.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/archive/EntryName.h"
#include "engine/extract/OutputName.h"

namespace {

bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = b < 0x80           ? 1
                          : (b >> 5) == 0x6  ? 2
                          : (b >> 4) == 0xE  ? 3
                          : (b >> 3) == 0x1E ? 4
                                             : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A record holds at most 32 name bytes, ending at a NUL.
  std::string name(reinterpret_cast<const char*>(data), size < 32 ? size : 32);
  name = name.substr(0, name.find('\0'));

  const std::string wave = engine::WaveFileName(name);
  if (wave.size() < 4 || wave.compare(wave.size() - 4, 4, ".wav") != 0) std::abort();

  if (auto path = engine::OutputRelativePath(name)) {
    if (!IsUtf8(*path) || path->empty() || path->front() == '/' ||
        path->find('\\') != std::string::npos || path->find(':') != std::string::npos ||
        path->find('\0') != std::string::npos ||
        std::any_of(path->begin(), path->end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
      std::abort();
    }
    std::size_t start = 0;
    while (true) {
      const std::size_t end = path->find('/', start);
      const std::string part = path->substr(start, end == std::string::npos ? end : end - start);
      if (part.empty() || part == "..") std::abort();
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  const std::string readable = engine::ReadableName(name);
  if (!IsUtf8(readable)) std::abort();
  for (char c : readable) {
    if (static_cast<unsigned char>(c) < 0x20)
      std::abort();  // no control character reaches a message
  }
  return 0;
}
