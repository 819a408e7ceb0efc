// Writes the archives that the browser's tests and benchmarks open:
// make_browse_archive KIND OUTPUT.PCS, where KIND is
//   mixed  sounds that the columns order each in their own way, an entry
//          that is no sound, and one broken entry of each kind;
//   cut    the same, its file cut inside the directory;
//   large  100 sounds of 1 MiB of codes each, for stopping an extraction;
//   many   100,000 short sounds named voice\a00000 ... and ひかり_NNNNN.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/ToolArguments.h"
#include "tools/fixtures/ArchiveBuilder.h"

namespace {

using fixtures::ArchiveBuilder;
using fixtures::Bytes;
using fixtures::SoundEntryBlock;
using fixtures::SpeechLikeCodes;

ArchiveBuilder Mixed() {
  ArchiveBuilder archive;
  fixtures::SoundFormat stereo;
  stereo.Channels = 2;
  stereo.SampleRate = 11025;
  stereo.ByteRate = 44100;
  stereo.BlockAlign = 4;
  fixtures::SoundFormat fast;
  fast.SampleRate = 44100;
  fast.ByteRate = 88200;
  // By index: c_long, a_stereo, b_fast, d_other, the broken ones, e_short.
  archive.Add("c_long", SoundEntryBlock(SpeechLikeCodes(22050, 1)));            // 2.000 s
  archive.Add("a_stereo", SoundEntryBlock(SpeechLikeCodes(11025, 2), stereo));  // 1.000 s
  archive.Add("b_fast", SoundEntryBlock(SpeechLikeCodes(33075, 3), fast));      // 1.500 s
  archive.Add("d_other", Bytes(5000, 'x'));
  fixtures::ArchiveEntry cut;
  cut.Name = "f_cut";
  cut.Data = Bytes{'A', 'C', 'C', 'S', 0, 0};  // shorter than the sound header
  archive.Add(cut);
  fixtures::ArchiveEntry outside;
  outside.Name = "g_outside";
  outside.Data = Bytes(8, 0);
  outside.DataSize = 0x7FFFFFFF;  // past the end of the file
  archive.Add(outside);
  archive.Add("\x82\xD0\x82\xA9\x82\xE8", SoundEntryBlock(SpeechLikeCodes(5513, 4)));  // ひかり
  archive.Add("e_short", SoundEntryBlock(SpeechLikeCodes(2205, 5)));                   // 0.200 s
  fixtures::ArchiveEntry longName;
  longName.Name = std::string(40, 'n');  // longer than a record's 32 bytes
  longName.Data = SoundEntryBlock(SpeechLikeCodes(100, 6));
  archive.Add(longName);
  return archive;
}

ArchiveBuilder Large() {
  ArchiveBuilder archive;
  const Bytes codes = SpeechLikeCodes(1 << 20, 7);
  for (int i = 0; i < 100; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "big%03d", i);
    archive.Add(name, SoundEntryBlock(codes));
  }
  return archive;
}

ArchiveBuilder Many() {
  ArchiveBuilder archive;
  const Bytes codes = SpeechLikeCodes(441, 9);
  for (int i = 0; i < 100000; ++i) {
    char name[32];
    if (i % 10 == 9) {
      std::snprintf(name, sizeof name, "\x82\xD0\x82\xA9\x82\xE8_%05d", i);  // ひかり_NNNNN
    } else {
      std::snprintf(name, sizeof name, "voice\\a%05d", i);
    }
    archive.Add(name, SoundEntryBlock(codes));
  }
  return archive;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> operands;
  if (const auto status = tools::ParseToolArguments(
          argc, argv,
          {"make_browse_archive", "mixed|cut|large|many OUTPUT.PCS",
           "Writes an archive for the browser's tests and benchmarks.", 2},
          operands)) {
    return *status;
  }
  try {
    const std::string& kind = operands[0];
    Bytes bytes;
    if (kind == "mixed") {
      bytes = Mixed().Build();
    } else if (kind == "cut") {
      bytes = Mixed().Build();
      bytes.resize(16 + 3 * 13 + 20);  // into the fourth record
    } else if (kind == "large") {
      bytes = Large().Build();
    } else if (kind == "many") {
      bytes = Many().Build();
    } else {
      std::fprintf(stderr, "make_browse_archive: unknown kind '%s'\n", kind.c_str());
      return 2;
    }
    fixtures::WriteFile(operands[1], bytes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_browse_archive: %s\n", e.what());
    return 1;
  }
  return 0;
}
