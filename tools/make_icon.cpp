// Writes the icon's .ico file from its text form, for the Windows resource:
// make_icon MAINICON.txt MAINICON.ico
#include <cstdio>
#include <exception>
#include <string>

#include "tools/ToolArguments.h"
#include "tools/fixtures/ArchiveBuilder.h"
#include "vcl/IconImage.h"

int main(int argc, char** argv) {
  std::vector<std::string> operands;
  if (const auto status = tools::ParseToolArguments(
          argc, argv,
          {"make_icon", "ICON.txt ICON.ico",
           "Writes the .ico file of the Windows icon resource from the icon's text form.", 2},
          operands)) {
    return *status;
  }
  try {
    const fixtures::Bytes text = fixtures::ReadFile(operands[0]);
    const auto icon = vcl::ParseIconText(std::string(text.begin(), text.end()));
    fixtures::WriteFile(operands[1], vcl::EncodeIco(icon));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_icon: %s\n", e.what());
    return 1;
  }
  return 0;
}
