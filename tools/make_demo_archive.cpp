// Writes a small voice archive for trying the converter out:
// make_demo_archive OUTPUT.PCS
#include <cstdio>
#include <exception>

#include "tools/ArchiveBuilder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_archive OUTPUT.PCS\n");
    return 2;
  }
  using fixtures::Bytes;
  fixtures::ArchiveBuilder archive;
  // Names are code page 932: "a001", "声_02" (0x90 0xBA), "ひかり.snd".
  archive.Add("a001", fixtures::SoundEntryBlock(fixtures::SpeechLikeCodes(11025, 1)));
  archive.Add("\x90\xBA_02", fixtures::SoundEntryBlock(fixtures::SpeechLikeCodes(16000, 2)));
  archive.Add("readme.txt", Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'});
  archive.Add("\x82\xD0\x82\xA9\x82\xE8.snd",
              fixtures::SoundEntryBlock(fixtures::SpeechLikeCodes(22050, 3)));
  try {
    fixtures::WriteFile(argv[1], archive.Build());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_demo_archive: %s\n", e.what());
    return 1;
  }
  return 0;
}
