/*
 * Reads the running program's path from Linux's /proc link; an empty string means the read failed.
 */
#include <unistd.h>

#include <string>

#include "vcl/SysUtils.h"

namespace vcl {

std::string RunningExecutablePath() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return {};
  path.resize(static_cast<std::size_t>(n));
  return path;
}

}  // namespace vcl
