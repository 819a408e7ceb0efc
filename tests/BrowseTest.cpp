// The browser's parts that need no display: the list's rows (order, search,
// texts), an extraction through the engine's walk, the anchored layout, and
// the catalogue of texts as the Windows build reads it.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "TestSupport.h"
#include "browse/EntryTable.h"
#include "browse/Extraction.h"
#include "vcl/Controls.h"
#include "vcl/Translation.h"

#ifndef _WIN32
#include <libintl.h>
#endif

namespace {

using browse::Column;
using fixtures::ArchiveBuilder;
using fixtures::Bytes;
using fixtures::SoundEntryBlock;
using fixtures::SpeechLikeCodes;
using testing_support::TempDir;

std::string Same(const char* text) { return text; }

// Entries whose columns order them each in their own way:
//   0 c_long    sound 1 ch 22050 Hz, 22050 code bytes: 2.000 s, size 22110
//   1 A_stereo  sound 2 ch 11025 Hz, 11025 code bytes: 1.000 s, size 11085
//   2 b_fast    sound 1 ch 44100 Hz, 33075 code bytes: 1.500 s, size 33135
//   3 d_other   no sound, 5000 bytes
//   4 sub\x     sound 1 ch 22050 Hz, 2205 code bytes: 0.200 s, size 2265
//   5 ひかり     sound 1 ch 22050 Hz, 5513 code bytes: 0.500 s, size 5573
//   6 a name of 40 bytes: broken, size 160
fixtures::Bytes TableArchive() {
  const fixtures::SoundFormat stereo{2, 11025, 44100, 4, 16}, fast{1, 44100, 88200, 2, 16};
  ArchiveBuilder archive;
  archive.Add("c_long", SoundEntryBlock(SpeechLikeCodes(22050, 1)));
  archive.Add("A_stereo", SoundEntryBlock(SpeechLikeCodes(11025, 2), stereo));
  archive.Add("b_fast", SoundEntryBlock(SpeechLikeCodes(33075, 3), fast));
  archive.Add("d_other", Bytes(5000, 'x'));
  archive.Add("sub\\x", SoundEntryBlock(SpeechLikeCodes(2205, 4)));
  archive.Add("\x82\xD0\x82\xA9\x82\xE8", SoundEntryBlock(SpeechLikeCodes(5513, 5)));
  fixtures::ArchiveEntry longName;
  longName.Name = std::string(40, 'n');
  longName.Data = SoundEntryBlock(SpeechLikeCodes(100, 6));
  archive.Add(longName);
  return archive.Build();
}

// TableArchive(), written and open, with its index.
class OpenTableArchive : public testing::Test {
 protected:
  void SetUp() override {
    fixtures::WriteFile(path, TableArchive());
    auto opened = engine::Archive::Open(path);
    ASSERT_TRUE(std::holds_alternative<engine::Archive>(opened));
    archive = std::make_unique<engine::Archive>(std::move(std::get<engine::Archive>(opened)));
    index = std::make_unique<engine::ArchiveIndex>(engine::ArchiveIndex::Read(*archive));
  }

  TempDir dir;
  std::string path = dir / "table.pcs";
  std::unique_ptr<engine::Archive> archive;
  std::unique_ptr<engine::ArchiveIndex> index;
};

// The list's rows over the table archive.
class EntryTable : public OpenTableArchive {
 protected:
  void SetUp() override {
    OpenTableArchive::SetUp();
    if (!HasFatalFailure()) table.Reset(index.get());
  }
  std::vector<std::uint32_t> Rows() const {
    std::vector<std::uint32_t> rows;
    for (std::size_t row = 0; row < table.Rows(); ++row) rows.push_back(table.EntryAt(row).Index);
    return rows;
  }

  browse::EntryTable table;
};

// "Extract selected" and "Extract all" through the engine's walk.
class Extraction : public OpenTableArchive {};

TEST_F(EntryTable, SortsByEveryColumnEachWay) {
  struct Case {
    browse::Column Column;
    std::vector<std::uint32_t> Ascending;
  };
  // Entries alike in a column keep their index order, either way.
  const Case cases[] = {
      {Column::Index, {0, 1, 2, 3, 4, 5, 6}},
      // Code point order: upper case first; ひかり after every ASCII name.
      {Column::Name, {1, 2, 0, 3, 6, 4, 5}},
      {Column::Kind, {0, 1, 2, 4, 5, 3, 6}},
      // Entries without a length first.
      {Column::Seconds, {3, 6, 4, 5, 1, 2, 0}},
      {Column::Rate, {3, 6, 1, 0, 4, 5, 2}},
      {Column::Channels, {3, 6, 0, 2, 4, 5, 1}},
      {Column::Size, {6, 4, 3, 5, 1, 0, 2}},
  };
  for (const Case& c : cases) {
    table.SortBy(c.Column, true);
    EXPECT_EQ(Rows(), c.Ascending) << "column " << static_cast<int>(c.Column);
    // Descending: the groups reversed, ties still in index order.
    table.SortBy(c.Column, false);
    std::vector<std::uint32_t> descending = Rows();
    std::vector<std::uint32_t> expected(c.Ascending.rbegin(), c.Ascending.rend());
    if (c.Column == Column::Kind) expected = {6, 3, 0, 1, 2, 4, 5};
    if (c.Column == Column::Seconds) expected = {0, 2, 1, 5, 4, 3, 6};
    if (c.Column == Column::Rate) expected = {2, 0, 4, 5, 1, 3, 6};
    if (c.Column == Column::Channels) expected = {1, 0, 2, 4, 5, 3, 6};
    EXPECT_EQ(descending, expected) << "column " << static_cast<int>(c.Column) << " descending";
  }
}

TEST_F(EntryTable, SearchesByPartOfTheNameOrByPattern) {
  struct Case {
    std::string Query;
    std::vector<std::uint32_t> Rows;
  };
  const Case cases[] = {
      {"", {0, 1, 2, 3, 4, 5, 6}},
      {"a_s", {1}},         // letters of either case alike
      {"_", {0, 1, 2, 3}},  // a part anywhere
      {"sub/x", {4}},       // '/' for the '\' between folders
      {"sub\\x", {4}},      // or the '\' itself
      {"ひか", {5}},        // Japanese, as shown
      {"zzz", {}},
      {"*_*", {0, 1, 2, 3}},  // a pattern takes the whole name
      {"?_fast", {2}},
      {"[ab]*", {2}},  // patterns tell the cases apart
      {"sub/*", {4}},
      {"#2-4", {2, 3, 4}},
      {"#5", {5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.Search(c.Query), "") << c.Query;
    EXPECT_EQ(Rows(), c.Rows) << c.Query;
    for (std::size_t row = 0; row < c.Rows.size(); ++row)
      EXPECT_EQ(table.RowOf(c.Rows[row]), static_cast<int>(row)) << c.Query;
  }
  EXPECT_EQ(table.RowOf(0), -1);  // left out by the last search
  // A malformed index is refused, and then no row is shown.
  EXPECT_NE(table.Search("#4-2"), "");
  EXPECT_EQ(table.Rows(), 0u);
}

TEST_F(EntryTable, SearchKeepsTheOrderAndSortingKeepsTheSearch) {
  table.SortBy(Column::Seconds, false);
  table.Search("_");
  EXPECT_EQ(Rows(), (std::vector<std::uint32_t>{0, 2, 1, 3}));
  table.SortBy(Column::Name, true);
  EXPECT_EQ(Rows(), (std::vector<std::uint32_t>{1, 2, 0, 3}));
}

TEST_F(EntryTable, CellsSayWhatEachEntryIs) {
  struct Case {
    std::uint32_t Entry;
    std::vector<std::string> Cells;  // index, name, kind, seconds, rate, channels, size
  };
  const Case cases[] = {
      {0, {"0", "c_long", "sound", "2.000", "22050", "1", "22110"}},
      {1, {"1", "A_stereo", "sound", "1.000", "11025", "2", "11085"}},
      {3, {"3", "d_other", "other", "", "", "", "5000"}},
      {4, {"4", "sub\\x", "sound", "0.200", "22050", "1", "2265"}},
      {5, {"5", "ひかり", "sound", "0.500", "22050", "1", "5573"}},
      {6,
       {"6", std::string(40, 'n'), "broken: the name is longer than a record's 32 bytes", "", "",
        "", "160"}},
  };
  for (const Case& c : cases) {
    for (int column = 0; column < browse::kColumns; ++column) {
      EXPECT_EQ(table.Cell(c.Entry, static_cast<Column>(column), Same),
                c.Cells[static_cast<std::size_t>(column)])
          << "entry " << c.Entry << " column " << column;
    }
  }
}

// The chosen entries, or all of them, written as pcs2wav writes them.
TEST_F(Extraction, ExtractsTheChosenEntriesAsTheConverterDoes) {
  TempDir expected;
  std::filesystem::create_directory(expected / "sub");
  engine::ConversionObserver host;
  engine::ConversionRequest request;
  request.ArchivePath = path;
  request.OutputDir = expected.path().string();
  engine::ConvertArchive(request, {}, host);
  const auto all = expected.Files();
  ASSERT_EQ(all.size(), 5u);  // the five sounds

  struct Case {
    std::set<std::uint32_t> Chosen;
    bool All;
    std::set<std::string> Files;
  };
  const Case cases[] = {
      {{}, true, {"c_long.wav", "A_stereo.wav", "b_fast.wav", "sub/x.wav", "ひかり.wav"}},
      {{0, 5}, false, {"c_long.wav", "ひかり.wav"}},
      {{3}, false, {}},  // no sound: nothing written
  };
  for (const Case& c : cases) {
    TempDir out;
    std::filesystem::create_directory(out / "sub");
    browse::ExtractionState state;
    {
      browse::Extraction extraction(*archive, *index, out.path().string(), c.Chosen, c.All);
      while (!(state = extraction.State()).Finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(state.Outcome, engine::WalkOutcome::Completed);
    EXPECT_EQ(state.Written, c.Files.size());
    const auto written = out.Files();
    std::set<std::string> names;
    for (const auto& [name, bytes] : written) {
      names.insert(name);
      EXPECT_EQ(bytes, all.at(name)) << name;
    }
    EXPECT_EQ(names, c.Files);
    // The broken entry is told as the walk tells it, when it is chosen.
    EXPECT_EQ(state.Faults.size(), c.All ? 1u : 0u);
  }
}

TEST_F(Extraction, StopsBetweenEntries) {
  TempDir out;
  ArchiveBuilder builder;
  const Bytes sound = SoundEntryBlock(SpeechLikeCodes(20000, 1));
  for (int i = 0; i < 200; ++i) builder.Add("e" + std::to_string(i), sound);
  fixtures::WriteFile(dir / "many.pcs", builder.Build());
  auto opened = engine::Archive::Open(dir / "many.pcs");
  const engine::Archive& many = std::get<engine::Archive>(opened);
  const engine::ArchiveIndex manyIndex = engine::ArchiveIndex::Read(many);
  browse::ExtractionState state;
  {
    browse::Extraction extraction(many, manyIndex, out.path().string(), {}, true);
    extraction.RequestStop();
    while (!(state = extraction.State()).Finished)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_LT(state.Written, 200u);
  EXPECT_EQ(out.Files().size(), state.Written);  // complete files only, no temporary one
}

TEST(AnchoredBounds, KeepsTheDistancesToTheAnchoredEdges) {
  using vcl::akBottom;
  using vcl::akLeft;
  using vcl::akRight;
  using vcl::akTop;
  const vcl::Bounds laidOut{10, 20, 100, 50};  // in a design of 400 x 300
  struct Case {
    unsigned Anchors;
    vcl::Bounds AtLarger;  // in 500 x 360
  };
  const Case cases[] = {
      {akLeft | akTop, {10, 20, 100, 50}},
      {akLeft | akTop | akRight, {10, 20, 200, 50}},
      {akRight | akTop, {110, 20, 100, 50}},
      {akLeft | akBottom, {10, 80, 100, 50}},
      {akLeft | akTop | akRight | akBottom, {10, 20, 200, 110}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vcl::AnchoredBounds(laidOut, c.Anchors, 400, 300, 500, 360), c.AtLarger) << c.Anchors;
  }
  // Shrunk past its size, a stretched control keeps no negative width.
  EXPECT_EQ(vcl::AnchoredBounds(laidOut, akLeft | akRight, 400, 300, 200, 300).Width, 0);
}

TEST(Translation, ReadsAPoFileAsGettextDoes) {
  const std::string po =
      "# a comment\n"
      "msgid \"\"\n"
      "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      "\n"
      "msgid \"Play\"\n"
      "msgstr \"再生\"\n"
      "\n"
      "#, fuzzy\n"
      "msgid \"Guess\"\n"
      "msgstr \"推測\"\n"
      "\n"
      "msgid \"Two\\n\"\n"
      "\"lines \\\"quoted\\\"\"\n"
      "msgstr \"\"\n"
      "\"二行\\n\"\n"
      "\"「引用」\"\n"
      "\n"
      "msgid \"Untranslated\"\n"
      "msgstr \"\"\n";
  const std::map<std::string, std::string> expected = {{"Play", "再生"},
                                                       {"Two\nlines \"quoted\"", "二行\n「引用」"}};
  EXPECT_EQ(vcl::ReadPoCatalogue(po), expected);
  EXPECT_EQ(vcl::Format("{1} of {0}, {2}", {"a", "b"}), "b of a, {2}");
}

#ifndef _WIN32
// The Windows build reads the .po itself; the Linux build asks gettext of
// the .mo compiled from it. Both must give every text alike.
TEST(Translation, TheWindowsReadingAgreesWithGettext) {
  const Bytes po = fixtures::ReadFile(SOURCE_DIR "/po/ja.po");
  const auto catalogue = vcl::ReadPoCatalogue(std::string(po.begin(), po.end()));
  ASSERT_GT(catalogue.size(), 40u);
  ::setenv("LANGUAGE", "ja", 1);
  ASSERT_NE(std::setlocale(LC_ALL, "ja_JP.UTF-8"), nullptr) << "the ja_JP.UTF-8 locale is missing";
  bindtextdomain("pcsbrowse", BROWSE_LOCALE_DIR);
  bind_textdomain_codeset("pcsbrowse", "UTF-8");
  for (const auto& [msgid, msgstr] : catalogue) {
    EXPECT_EQ(dgettext("pcsbrowse", msgid.c_str()), msgstr) << msgid;
  }
  std::setlocale(LC_ALL, "C");
  ::unsetenv("LANGUAGE");
}
#endif

}  // namespace
