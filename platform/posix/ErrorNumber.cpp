// The reasons are strerror's texts: the number is the one that gives it.
#include "platform/ErrorNumber.h"

#include <cerrno>
#include <cstring>

namespace platform {

int ErrorNumberOf(const std::string& reason) {
  if (reason.empty()) return 0;
  if (reason == "is a folder") return EISDIR;
  // glibc's strerror gives its own table's texts for every known number and
  // keeps an unknown one's text per thread; the layer made its reasons so.
  for (int number = 1; number < 512; ++number) {
    if (reason == std::strerror(number)) return number;
  }
  return 0;
}

}  // namespace platform
