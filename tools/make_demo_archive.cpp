// Writes a small voice archive for trying the converter out:
// make_demo_archive OUTPUT.PCS
#include <cstdio>
#include <exception>

#include "tools/fixtures/DemoArchive.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_archive OUTPUT.PCS\n");
    return 2;
  }
  try {
    fixtures::WriteFile(argv[1], fixtures::DemoArchive().Build());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_demo_archive: %s\n", e.what());
    return 1;
  }
  return 0;
}
