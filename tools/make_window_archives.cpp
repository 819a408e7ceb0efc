// Writes the broken archives that the window's end-to-end tests open:
// make_window_archives FOLDER
// - LONGNAME.PCS: an entry named by 127 katakana (254 bytes), one named by
//   255 bytes of 0xFF (its notice names it in 1,020 characters of escapes),
//   both too long for a record, then the demo archive's entries;
// - CUT.PCS: 5,000 sounds, the file cut to 60 % of its length, so that the
//   directory is whole and every entry after the 92nd lies past the end,
//   each with a notice of its own.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/ToolArguments.h"
#include "tools/fixtures/DemoArchive.h"

int main(int argc, char** argv) {
  std::vector<std::string> operands;
  if (const auto status = tools::ParseToolArguments(
          argc, argv,
          {"make_window_archives", "FOLDER",
           "Writes LONGNAME.PCS and CUT.PCS, broken archives for the window's tests, into FOLDER.",
           1},
          operands)) {
    return *status;
  }
  try {
    fixtures::ArchiveBuilder longName;
    std::string katakana;
    for (int i = 0; i < 127; ++i) katakana += "\x83\x41";  // "ア"
    longName.Add(katakana, fixtures::SoundEntryBlock(fixtures::SpeechLikeCodes(100, 1)));
    longName.Add(std::string(255, '\xFF'),
                 fixtures::SoundEntryBlock(fixtures::SpeechLikeCodes(100, 2)));
    const fixtures::ArchiveBuilder demo = fixtures::DemoArchive();
    for (const fixtures::ArchiveEntry& entry : demo.Entries()) longName.Add(entry);
    fixtures::WriteFile(operands[0] + "/LONGNAME.PCS", longName.Build());

    // A hundred longer sounds first and then small ones: the cut falls in
    // the longer ones, so that few files come before the notices.
    fixtures::ArchiveBuilder cut;
    for (int i = 0; i < 5000; ++i) {
      cut.Add("v" + std::to_string(i), fixtures::SoundEntryBlock(fixtures::SpeechLikeCodes(
                                           i < 100 ? 8000 : 40, static_cast<unsigned>(i))));
    }
    fixtures::Bytes bytes = cut.Build();
    bytes.resize(bytes.size() * 6 / 10);
    fixtures::WriteFile(operands[0] + "/CUT.PCS", bytes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_window_archives: %s\n", e.what());
    return 1;
  }
  return 0;
}
