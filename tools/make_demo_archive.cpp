// Writes a small voice archive for trying the converter out:
// make_demo_archive OUTPUT.PCS
#include <cstdio>
#include <exception>

#include "tools/ToolArguments.h"
#include "tools/fixtures/DemoArchive.h"

int main(int argc, char** argv) {
  std::vector<std::string> operands;
  if (const auto status = tools::ParseToolArguments(
          argc, argv,
          {"make_demo_archive", "OUTPUT.PCS",
           "Writes a small voice archive of a few sounds and a text entry, for trying pcs2wav out.",
           1},
          operands)) {
    return *status;
  }
  try {
    fixtures::WriteFile(operands[0], fixtures::DemoArchive().Build());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_demo_archive: %s\n", e.what());
    return 1;
  }
  return 0;
}
