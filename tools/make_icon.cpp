// Writes the icon's .ico file from its text form, for the Windows resource:
// make_icon MAINICON.txt MAINICON.ico
#include <cstdio>
#include <exception>
#include <string>

#include "tools/fixtures/ArchiveBuilder.h"
#include "vcl/IconImage.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icon ICON.txt ICON.ico\n");
    return 2;
  }
  try {
    const fixtures::Bytes text = fixtures::ReadFile(argv[1]);
    const auto icon = vcl::ParseIconText(std::string(text.begin(), text.end()));
    fixtures::WriteFile(argv[2], vcl::EncodeIco(icon));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_icon: %s\n", e.what());
    return 1;
  }
  return 0;
}
