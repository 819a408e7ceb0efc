/*
 * Finds the Wine prefix on disk and reaches into it, for its hive files, which are read whole and
 * handed to WineHive::Parse, and for its drive links. The prefix is worked out afresh on each
 * call, so a changed WINEPREFIX or HOME takes effect at the next one.
 */
#include "vcl/wine/WinePrefix.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace vcl {

std::string WinePrefix() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* user = ::getpwuid(::getuid());
    home = user ? user->pw_dir : "";
  }
  return std::string(home) + "/.wine";
}

std::optional<WineHive> ReadHive(const std::string& name) {
  std::ifstream file(WinePrefix() + "/" + name, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return WineHive::Parse(text);
}

std::string WindowsPathToLinux(const std::string& path) {
  if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0]))) {
    return path;
  }
  const std::string link = WinePrefix() + "/dosdevices/" +
                           static_cast<char>(std::tolower(static_cast<unsigned char>(path[0]))) +
                           ":";
  char resolved[PATH_MAX];
  if (!::realpath(link.c_str(), resolved)) return {};
  std::string rest = path.substr(2);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  std::string result = resolved;
  if (!rest.empty() && rest.front() != '/' && result.back() != '/') result += '/';
  // A drive linked to "/" would otherwise give two slashes: for "Z:\home" result is "/" and rest
  // "/home", which gives up its slash to yield "/home".
  if (result == "/" && !rest.empty() && rest.front() == '/') rest.erase(0, 1);
  return result + rest;
}

}  // namespace vcl
