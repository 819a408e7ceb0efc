// pcsbrowse (PcsBrowse.exe): the voice archive browser's process entry. An
// argument names the archive to open, as a file manager passes it.
#include <cstdio>
#include <string>

#include "browse/BrowseForm.h"
#include "platform/Console.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "vcl/Translation.h"
#include "vcl/Widgets.h"

#ifndef PCS2WAV_VERSION
#define PCS2WAV_VERSION "0"
#endif

namespace {

// The installed catalogues lie beside the program's bin/ folder, in
// share/locale; a build finds its own in its locale/ folder.
std::string LocaleFolder() {
  const std::string bin = platform::ExtractFileDir(platform::RunningExecutablePath());
  const std::string installed = platform::ExtractFileDir(bin) + "/share/locale";
  std::FILE* probe = std::fopen((installed + "/ja/LC_MESSAGES/pcsbrowse.mo").c_str(), "rb");
  if (probe) {
    std::fclose(probe);
    return installed;
  }
  return bin + "/locale";
}

}  // namespace

int main(int argc, char** argv) {
  // UTF-8 on every system: on Windows from the wide command line.
  const std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
    if (args[0] == "--version") {
      std::printf("pcsbrowse %s\n", PCS2WAV_VERSION);
    } else {
      std::printf(
          "Usage: pcsbrowse [ARCHIVE]\n"
          "Browses a voice archive (.PCS) in a window: lists its entries, plays them,\n"
          "and extracts the chosen ones or all of them as WAV files.\n"
          "\n"
          "      --help     show this help and exit\n"
          "      --version  show the version and exit\n");
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  if (args.size() > 1 || (args.size() == 1 && args[0].size() > 1 && args[0][0] == '-')) {
    std::fprintf(stderr, "Usage: pcsbrowse [ARCHIVE]\nTry 'pcsbrowse --help' for more.\n");
    return 2;
  }
  vcl::InitTranslation("pcsbrowse", LocaleFolder());
  try {
    vcl::Application->Initialize();
    vcl::Application->CreateForm(BrowseForm);
    if (args.size() == 1) {
      vcl::Application->MainForm()->Show();
      BrowseForm->OpenArchive(args[0]);
    }
    vcl::Application->Run();
  } catch (const vcl::Exception& e) {
    vcl::Application->ShowException(e);
  }
  return 0;
}
