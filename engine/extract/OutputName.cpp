#include "engine/extract/OutputName.h"

#include "engine/archive/EntryName.h"
#include "platform/TextCodec.h"

namespace engine {
namespace {

// A byte is the second of a double-byte character when the run of lead bytes
// directly before it has odd length; the usual way to walk code page 932
// backwards without decoding from the start.
bool IsTrailByteAt(std::string_view text, std::size_t index) {
  std::size_t run = 0;
  while (run < index && IsCp932LeadByte(static_cast<unsigned char>(text[index - run - 1]))) ++run;
  return run % 2 == 1;
}

// Control characters are refused on every system because Windows refuses
// them in file names: a name the original tool could never have written stays
// unwritten on Linux too, instead of leaving tabs or escapes in a file name.
bool HasControlCharacter(std::string_view text) {
  for (char c : text) {
    if (c != '\0' && static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

bool IsSafeComponent(std::string_view component) {
  return !component.empty() && component != ".." && component.find(':') == std::string_view::npos &&
         !HasControlCharacter(component);
}

}  // namespace

std::string WaveFileName(std::string_view cp932Name) {
  std::size_t cut = cp932Name.size();
  for (std::size_t i = cp932Name.size(); i-- > 0;) {
    const char c = cp932Name[i];
    if ((c == '.' || c == '\\' || c == ':') && !IsTrailByteAt(cp932Name, i)) {
      if (c == '.') cut = i;
      break;
    }
  }
  std::string result(cp932Name.substr(0, cut));
  result += ".wav";
  return result;
}

std::optional<std::string> OutputRelativePath(std::string_view cp932Name) {
  std::optional<std::string> utf8 = platform::Cp932ToUtf8(WaveFileName(cp932Name));
  if (!utf8) return std::nullopt;
  std::string result;
  std::size_t start = 0;
  while (true) {
    std::size_t end = utf8->find_first_of("\\/", start);
    std::string_view component =
        std::string_view(*utf8).substr(start, end == std::string::npos ? end : end - start);
    if (!IsSafeComponent(component)) return std::nullopt;
    result.append(component);
    if (end == std::string::npos) break;
    result += '/';
    start = end + 1;
  }
  return result;
}

}  // namespace engine
