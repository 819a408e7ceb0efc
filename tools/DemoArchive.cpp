#include "tools/DemoArchive.h"

namespace fixtures {

ArchiveBuilder DemoArchive() {
  ArchiveBuilder archive;
  // Names are code page 932: "a001", "声_02" (0x90 0xBA), "ひかり.snd".
  archive.Add("a001", SoundEntryBlock(SpeechLikeCodes(11025, 1)));
  archive.Add("\x90\xBA_02", SoundEntryBlock(SpeechLikeCodes(16000, 2)));
  archive.Add("readme.txt", Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'});
  archive.Add("\x82\xD0\x82\xA9\x82\xE8.snd", SoundEntryBlock(SpeechLikeCodes(22050, 3)));
  return archive;
}

}  // namespace fixtures
