// pcs2wav -e: which entries are written or listed.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "Subprocess.h"
#include "TestSupport.h"

namespace {

using fixtures::ArchiveBuilder;
using fixtures::SoundEntryBlock;
using testing_support::RunProcess;
using testing_support::TempDir;

// Each case runs the program twice with the same choices, first converting into a fresh folder and
// then with --list, and holds both results to one set of names.
TEST(Pcs2WavEntryChoices, ChoosesByPatternIndexAndRange) {
  TempDir in;
  const std::string archive = in / "v.pcs";
  const auto sound = [](std::uint32_t seed) {
    return SoundEntryBlock(fixtures::SpeechLikeCodes(300, seed));
  };
  // The order of the Add calls fixes the indexes that the '#' choices use. Entry 4 is stored as
  // Shift-JIS bytes, while the patterns and the expected names are UTF-8.
  fixtures::WriteFile(archive, ArchiveBuilder()
                                   .Add("voice\\a001", sound(1))                 // 0
                                   .Add("voice\\a002.snd", sound(2))             // 1
                                   .Add("voice\\b001", sound(3))                 // 2
                                   .Add("a003", sound(4))                        // 3
                                   .Add("\x90\xBA\\\x82\xD0\x82\xA9", sound(5))  // 4: 声\ひか
                                   .Add("readme", testing_support::Bytes{'t'})   // 5
                                   .Build());
  struct Case {
    std::vector<std::string> choices;
    int exitCode;
    std::set<std::string> files;  // also the names --list shows
    std::string err;
  };
  // A pattern has to cover the whole name, and its '*' crosses folders: "*a00?" takes voice\a001
  // and a003 but not voice\a002.snd. A range includes both ends, so "#2-4" takes 2, 3 and 4. "#6"
  // is one past the last index and fails the run, yet "#1" beside it is still converted.
  const std::vector<Case> cases = {
      {{"voice/a*"}, 0, {"voice/a001", "voice/a002"}, ""},
      {{"voice\\b*"}, 0, {"voice/b001"}, ""},
      {{"*a00?"}, 0, {"voice/a001", "a003"}, ""},
      {{"*.snd"}, 0, {"voice/a002"}, ""},
      {{"声/*"}, 0, {"声/ひか"}, ""},
      {{"#0"}, 0, {"voice/a001"}, ""},
      {{"#2-4"}, 0, {"voice/b001", "a003", "声/ひか"}, ""},
      {{"#3", "voice/a*", "#0"}, 0, {"voice/a001", "voice/a002", "a003"}, ""},
      {{"readme"}, 0, {}, ""},  // chosen, but no sound: nothing written
      {{"voice/z*", "#1", "#6"},
       1,
       {"voice/a002"},
       "pcs2wav: no entry matches 'voice/z*'\npcs2wav: no entry matches '#6'\n"},
      {{"#4-2"}, 2, {}, "pcs2wav: invalid entry index '#4-2'\n"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& choice : c.choices) label += choice + " ";
    TempDir out;
    std::filesystem::create_directories(out.path() / "voice");
    std::filesystem::create_directories(out.path() / fixtures::PathFromUtf8("声"));
    std::vector<std::string> args{PCS2WAV_PATH, "-o", out.path().string()};
    for (const auto& choice : c.choices) {
      args.push_back(choice == "#0" ? "--entry=#0" : "-e");  // both spellings
      if (choice != "#0") args.push_back(choice);
    }
    args.push_back(archive);
    auto r = RunProcess(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << label << r.err;
    // Only the start is compared, so more text may follow the message, and an empty err sets no
    // condition.
    EXPECT_TRUE(r.err.starts_with(c.err)) << label << r.err;
    std::set<std::string> written;
    // Cuts ".wav", so "voice/a001.wav" becomes "voice/a001".
    for (const auto& [name, bytes] : out.Files()) written.insert(name.substr(0, name.size() - 4));
    EXPECT_EQ(written, c.exitCode == 2 ? std::set<std::string>{} : c.files) << label;

    // --list shows the chosen entries, readme included, with their own indexes.
    args[1] = "--list";
    // Drops the folder that followed "-o", whose place "--list" has taken; this relies on both
    // standing first in args.
    args.erase(args.begin() + 2);
    r = RunProcess(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << label << r.err;
    if (c.exitCode == 2) continue;
    std::set<std::string> listed;
    std::istringstream lines(r.out);
    std::string line;
    // The heading is taken off here so that the loop sees entries only.
    std::getline(lines, line);
    EXPECT_TRUE(line.starts_with("index\tname")) << line;
    while (std::getline(lines, line)) {
      const auto tab = line.find('\t');
      // The name lies between the first two tabs: in "0\tvoice\a001\t" they are at 1 and 12,
      // giving 10 characters from 2.
      std::string name = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
      if (name == "readme") continue;
      if (name.ends_with(".snd")) name.resize(name.size() - 4);
      // Replacing single bytes is sound because UTF-8 never uses the byte of '\' inside a longer
      // character.
      for (char& ch : name) ch = ch == '\\' ? '/' : ch;
      listed.insert(name);
    }
    EXPECT_EQ(listed, c.files) << label;
  }
}

}  // namespace
