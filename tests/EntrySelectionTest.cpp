// Choosing entries: the patterns and indexes of -e, and the walks, which
// read an entry that is not chosen no further than its record.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/archive/EntryName.h"
#include "engine/archive/EntrySelection.h"
#include "engine/extract/ArchiveWalk.h"
#include "engine/extract/OutputName.h"

namespace {

using engine::EntrySelection;
using engine::MatchesPattern;
using fixtures::ArchiveBuilder;
using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::TempDir;

TEST(EntrySelection, MatchesShellStylePatterns) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  for (const Case& c : std::vector<Case>{
           {"voice/a*", "voice\\a001", true},
           {"voice/a*", "voice\\b001", false},
           {"voice/a*", "voice", false},
           {"voice\\a*", "voice\\a001", true},  // a backslash stands for itself
           {"voice\\a*", "voice/a001", false},
           // A '/' stands for itself too: a name may hold one.
           {"v1.0/a", "v1.0/a", true},
           {"v1.0/a", "v1.0\\a", true},
           {"v1.0/*", "v1.0/a/b", true},
           {"[/]", "/", true},
           {"[/]", "\\", true},
           {"[!/]", "\\", false},
           {"[!/]", "/", false},
           {"[.-0]", "\\", true},  // a range that holds '/'
           {"[!.-0]", "\\", false},
           {"[\\]", "/", false},
           {"*", "", true},
           {"*", "voice\\a001", true},  // a star takes backslashes too
           {"", "", true},
           {"", "a", false},
           {"a?c", "abc", true},
           {"a?c", "ac", false},
           {"?_02", "声_02", true},  // one character, not one byte
           {"ひ*.snd", "ひかり.snd", true},
           {"*.snd", "ひかり.wav", false},
           {"a*b*c", "a-b-b-c", true},
           {"a*b*c", "a-b-b-", false},
           {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
           {"[abc]1", "b1", true},
           {"[abc]1", "d1", false},
           {"[a-c]1", "c1", true},
           {"[!a-c]1", "c1", false},
           {"[^a-c]1", "d1", true},
           {"[]]", "]", true},
           // A '-' before the closing ']' is itself, no range.
           {"[a-]*", "-x", true},
           {"[a-]*", "ax", true},
           {"[a-]*", "bx", false},
           {"[*]", "*", true},
           {"[*]", "x", false},
           {"[ぁ-ん]*", "ひかり", true},
           {"[ぁ-ん]*", "声", false},
           {"[abc", "[abc", true},  // an open set is an ordinary '['
           {"A001", "a001", false},
           {"\\x81*", "\\x81\\x41", true},  // a readable name's escapes are text
       }) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
  }
}

TEST(EntrySelection, IndexesRangesAndWhatTookNothing) {
  EntrySelection selection;
  for (const char* bad : {"#1-", "#-1", "#3-1", "#1-2-3", "#4294967296", "#1x", "#0x1"}) {
    EXPECT_EQ(EntrySelection().Add(bad), "invalid entry index '" + std::string(bad) + "'");
  }
  for (const char* good : {"#0", "#2-3", "#4294967295", "b*", "#9-12", "#foo"}) {
    EXPECT_EQ(selection.Add(good), "") << good;
  }
  struct Case {
    std::uint32_t index;
    const char* name;
    bool chosen;
  };
  for (const Case& c : std::vector<Case>{{0, "x", true},
                                         {1, "x", false},
                                         {2, "x", true},
                                         {3, "x", true},
                                         {4, "x", false},
                                         {4, "b4", true},
                                         {4294967295u, "x", true},
                                         {7, "#foo", true}}) {
    EXPECT_EQ(selection.Chooses(c.index, c.name), c.chosen) << c.index << " " << c.name;
  }
  EXPECT_EQ(selection.Unused().size(), 6u) << "Chooses notes nothing";
  for (const Case& c : std::vector<Case>{{0, "x", true}, {3, "b", true}, {5, "c", false}}) {
    EXPECT_EQ(selection.Choose(c.index, c.name), c.chosen);
  }
  EXPECT_EQ(selection.Unused(), (std::vector<std::string>{"#4294967295", "#9-12", "#foo"}));
  EXPECT_TRUE(EntrySelection().Chooses(5, "anything"));
}

// A host that takes only the entries whose readable name matches a pattern.
class ChoosingHost : public testing_support::RecordingHost {
 public:
  ChoosingHost(std::string archive, std::string output)
      : RecordingHost(std::move(archive), std::move(output)) {
    Options.Choose = [this](const engine::IndexedEntry& entry) {
      asked.emplace_back(entry.Index, engine::ReadableName(entry.Name()));
      return MatchesPattern(pattern, engine::ReadableName(entry.Name()));
    };
  }
  void FileWritten(const engine::IndexedEntry&, std::uint64_t bytes) override {
    written.push_back(bytes);
  }
  std::string pattern;
  std::vector<std::pair<std::uint32_t, std::string>> asked;
  std::vector<std::uint64_t> written;
};

// Entries not chosen are neither converted nor reported, broken or not, and
// take no progress step; each entry is asked about once, in directory order.
TEST(EntrySelection, WalksPassOverEntriesNotChosenWithoutAWord) {
  const Bytes a = fixtures::SpeechLikeCodes(500, 1), b = fixtures::SpeechLikeCodes(700, 2);
  const std::string longName(40, 'n');
  ArchiveBuilder builder;
  builder.Add("sub\\a001", SoundEntryBlock(a))
      .Add("sub\\b002", SoundEntryBlock(b))
      // Data far past the end of the file: a message, were it read.
      .Add({"sub\\c003", SoundEntryBlock(b), std::nullopt, 0x7FFFFFF0u, std::nullopt})
      // A name too long for its record: a message, were it taken.
      .Add(longName, SoundEntryBlock(b))
      .Add("sub\\a004", SoundEntryBlock(b))
      .Add("other", Bytes{'t', 'x', 't'});
  TempDir in;
  fixtures::WriteFile(in / "voice.pcs", builder.Build());

  for (unsigned jobs : {0u, 1u, 3u}) {
    TempDir out;
    std::filesystem::create_directory(out.path() / "sub");
    ChoosingHost host(in / "voice.pcs", out.AsOutputDir());
    host.Position = 0;
    host.pattern = "sub/a*";
    const engine::WalkResult result = host.Convert(jobs == 0 ? 1 : jobs);
    EXPECT_EQ(result.Outcome, engine::WalkOutcome::Completed) << jobs;
    EXPECT_EQ(result.EntriesPassedOver, 0u) << jobs;
    EXPECT_EQ(host.Notices, std::vector<std::string>{}) << jobs;
    EXPECT_EQ(host.Chosen, 2u);
    EXPECT_EQ(host.Position, 2) << "only the chosen entries take a progress step";
    EXPECT_EQ(host.asked, (std::vector<std::pair<std::uint32_t, std::string>>{{0, "sub\\a001"},
                                                                              {1, "sub\\b002"},
                                                                              {2, "sub\\c003"},
                                                                              {3, longName},
                                                                              {4, "sub\\a004"},
                                                                              {5, "other"}}));
    const auto files = out.Files();
    ASSERT_EQ(files.size(), 2u) << jobs;
    EXPECT_EQ(files.count("sub/a001.wav"), 1u);
    EXPECT_EQ(files.count("sub/a004.wav"), 1u);
    EXPECT_EQ(host.written, (std::vector<std::uint64_t>{files.at("sub/a001.wav").size(),
                                                        files.at("sub/a004.wav").size()}));
  }
}

}  // namespace
