#include "cli/common/ConversionCommand.h"

namespace cli {
namespace {

// The converted copy's name: "x.wav" becomes "x.16bit.wav" beside it.
std::string ConvertedName(const std::string& path) {
  const bool wav = path.size() >= 4 && path.compare(path.size() - 4, 4, ".wav") == 0;
  return (wav ? path.substr(0, path.size() - 4) : path) + ".16bit.wav";
}

#ifdef _WIN32
// cmd.exe: a name in double quotes (Windows allows none inside one).
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
// sox reads a name that begins with '-' as an option.
std::string ForSox(const std::string& path) { return path.starts_with("-") ? ".\\" + path : path; }
const char kMove[] = "move /y ";
#else
// A POSIX shell: single quotes, a quote itself as '\''.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
std::string ForSox(const std::string& path) { return path.starts_with("-") ? "./" + path : path; }
const char kMove[] = "mv -- ";
#endif

}  // namespace

std::string ConversionCommands(const std::string& path, std::uint32_t rate,
                               std::uint16_t channels) {
  const std::string converted = ConvertedName(path);
  const std::string format = std::to_string(rate);
  const std::string count = std::to_string(channels);
  // ffmpeg's "file:" takes the rest as a file name, whatever it begins with.
  const std::string putBack = " && " + std::string(kMove) + Quoted(converted) + " " + Quoted(path);
  return "Convert it with:\n  ffmpeg -i " + Quoted("file:" + path) + " -c:a pcm_s16le -ar " +
         format + " -ac " + count + " " + Quoted("file:" + converted) + putBack + "\nor: sox " +
         Quoted(ForSox(path)) + " -b 16 -e signed-integer -r " + format + " -c " + count + " " +
         Quoted(ForSox(converted)) + putBack + "\n";
}

}  // namespace cli
