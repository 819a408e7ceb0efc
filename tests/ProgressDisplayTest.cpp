// The progress line: its content fitted to the width in display columns, its
// redraw rate, and both tools on a pseudo-terminal, resized as they run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "Terminal.h"
#include "TestSupport.h"
#include "cli/common/DisplayWidth.h"
#include "cli/common/ProgressDisplay.h"

namespace {

using cli::DisplayWidth;
using cli::ProgressFigures;
using cli::ProgressLine;

TEST(ProgressDisplay, MeasuresDisplayColumns) {
  struct Case {
    const char* text;
    std::size_t width;
  };
  for (const Case& c : std::vector<Case>{{"", 0},
                                         {"voice\\a001", 10},
                                         {"声_02", 5},
                                         {"ひかり.snd", 10},
                                         {"ＡＢ", 4},  // fullwidth forms
                                         {"ｱｲ", 2},    // halfwidth katakana
                                         {"①※", 2},    // ambiguous: narrow
                                         {"\U0001F600", 2},
                                         {"\U00020B9F", 2},  // beyond the first plane
                                         {"\xff\x80", 2}}) {
    EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
  }
  EXPECT_EQ(cli::FitTail("声優の音声", 7), "...音声");
  EXPECT_EQ(cli::FitTail("声優の音声", 8), "...音声");
  EXPECT_EQ(cli::FitTail("声優の音声", 10), "声優の音声");
  EXPECT_EQ(cli::FitHead("声優の音声", 5), "声優");
}

TEST(ProgressDisplay, FitsTheLineToTheWidth) {
  const ProgressFigures figures{42, 100, "voice\\a001", 2.0, 4'000'000};
  EXPECT_EQ(ProgressLine(figures, 79),
            "[#####........]  42%  42/100  2.0 MB/s  0:03 left  voice\\a001");
  EXPECT_EQ(ProgressLine(figures, 45), " 42%  42/100  2.0 MB/s  0:03 left  voice\\a001");
  EXPECT_EQ(ProgressLine(figures, 30), " 42%  42/100  voice\\a001");
  EXPECT_EQ(ProgressLine(figures, 10), " 42%  42/1");
  // Work known finer than entries: 3 MB of 12 MB in 2 s, within the first entry.
  EXPECT_EQ(ProgressLine({0, 1, "a", 2.0, 0, 3'000'000, 12'000'000}, 45),
            " 25%  0/1  1.5 MB/s  0:06 left  a");
  EXPECT_EQ(ProgressLine({1, 1, "a", 8.0, 0, 12'000'000, 12'000'000}, 45),
            "100%  1/1  1.5 MB/s  0:00 left  a");
  EXPECT_EQ(ProgressLine({0, 7, "", 0, 0}, 50), "  0%  0/7  -- MB/s  --:-- left");
  EXPECT_EQ(ProgressLine({7, 7, "x", 4000, 0}, 40), "100%  7/7  0.0 MB/s  0:00 left  x");

  const std::string wide = "長い名前の音声ファイル\\その十二番目の台詞";  // 42 columns
  for (std::size_t columns : {8u, 20u, 39u, 59u, 79u, 119u, 200u}) {
    const std::string line = ProgressLine({3, 5000, wide, 61.5, 123'456'789}, columns);
    EXPECT_LE(DisplayWidth(line), columns) << line;
    if (columns >= 39) {
      EXPECT_NE(line.find("台詞"), std::string::npos) << line;
    }
    if (columns >= 79) {
      EXPECT_NE(line.find("2.0 MB/s  28:27:19 left"), std::string::npos) << line;
    }
  }
}

TEST(ProgressDisplay, RedrawsAtMostTenTimesASecondAndClearsItsLine) {
  double now = 100;
  std::string screen;
  int draws = 0;
  cli::ProgressDisplay display(
      [&](std::string_view text) {
        screen += text;
        ++draws;
      },
      [] { return 0; }, [&] { return now; });
  display.Begin(2000);
  for (int i = 0; i < 2000; ++i) {  // 2,000 entries in half a second
    display.EntryStarted("e" + std::to_string(i));
    display.FileWritten(1000);
    display.EntryDone();
    now += 0.00025;
  }
  EXPECT_LE(draws, 6) << screen;
  EXPECT_GE(draws, 5) << screen;
  const std::size_t lastLine = screen.rfind('\r');
  ASSERT_NE(lastLine, std::string::npos);
  const std::string shown = screen.substr(lastLine + 1);
  display.Hide();
  EXPECT_EQ(screen.substr(screen.size() - shown.size() - 2),
            "\r" + std::string(DisplayWidth(shown), ' ') + "\r");
  EXPECT_EQ(display.FilesWritten(), 2000u);
  EXPECT_EQ(cli::SummaryLine(display.FilesWritten(), display.BytesWritten(), 0.5),
            "2,000 files written, 2,000,000 bytes, 0.50 s");
  EXPECT_EQ(cli::SummaryLine(1, 1, 0), "1 file written, 1 byte, 0.00 s");
}

// What one call of the writer put on the screen after its carriage return.
std::size_t DrawnWidth(const std::string& text) {
  return DisplayWidth(text.substr(text.find_first_not_of('\r')));
}

TEST(ProgressDisplay, FollowsTheTerminalsWidthAndLeavesNoFragments) {
  double now = 0;
  int columns = 60;
  std::vector<std::string> writes;
  cli::ProgressDisplay display([&](std::string_view text) { writes.emplace_back(text); },
                               [&] { return columns; }, [&] { return now; });
  display.Begin(10);
  display.EntryStarted(std::string(50, 'n'));
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(DrawnWidth(writes.back()), 59u);
  // Narrower: drawn again at once, and wiped no further than the new width.
  columns = 30;
  display.EntryDone();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(DrawnWidth(writes.back()), 29u);
  now += 1;
  display.EntryDone();
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_LE(DrawnWidth(writes.back()), 29u);
  // Wider: the whole row is wiped, at the draw and when the line goes.
  columns = 100;
  display.EntryDone();
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(DrawnWidth(writes.back()), 99u);
  display.Hide();
  EXPECT_EQ(writes.back(), "\r" + std::string(99, ' ') + "\r");
  // A resize after the last draw: the line goes with the whole new row.
  now += 1;
  display.EntryDone();
  columns = 50;
  display.Hide();
  EXPECT_EQ(writes.back(), "\r" + std::string(49, ' ') + "\r");
}

// The progress lines drawn before the summary line that starts at `summary`:
// each redraw begins with a carriage return.
std::vector<std::string> DrawnLines(const std::string& screen, std::size_t summary) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t cr; (cr = screen.find('\r', start)) <= summary; start = cr + 1) {
    lines.push_back(screen.substr(start, cr - start));
  }
  return lines;
}

TEST(ProgressDisplay, OnAPseudoTerminal) {
  testing_support::TempDir in, out;
  const std::string archive = in / "v.pcs";
  // "音声ファイルの名前は長いですよね": 32 columns, the longest name a record holds.
  const std::string longName =
      "\x89\xb9\x90\xba\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x96\xbc\x91\x4f\x82\xcd\x92"
      "\xb7\x82\xa2\x82\xc5\x82\xb7\x82\xe6\x82\xcb";
  fixtures::WriteFile(archive, fixtures::ArchiveBuilder()
                                   .Add(longName, fixtures::SoundEntryBlock({1, 2, 3}))
                                   .Add("b", fixtures::SoundEntryBlock({4}))
                                   .Add("c", testing_support::Bytes{'x'})
                                   .Build());
  for (const unsigned short columns : {std::uint16_t{100}, std::uint16_t{40}}) {
    int exitCode = -1;
    const std::string screen = testing_support::OnTerminal(
        PCS2WAV_PATH, {"-j", "1", "-o", out.path().string(), archive}, columns, exitCode);
    EXPECT_EQ(exitCode, 0) << screen;
    EXPECT_EQ(screen.find('\x1b'), std::string::npos) << "no escape sequences";
    // The terminal turns each line feed into CR LF.
    const std::string end = "\r2 files written, 104 bytes, ";
    const std::size_t summary = screen.rfind(end);
    ASSERT_NE(summary, std::string::npos) << screen;
    EXPECT_TRUE(screen.ends_with(" s\r\n変換終了しました。\r\n")) << screen;
    // Every drawn line stays within the width, and the first shows the entry.
    const std::vector<std::string> lines = DrawnLines(screen, summary);
    ASSERT_GE(lines.size(), 3u) << screen;
    EXPECT_EQ(lines[0], "");
    if (columns == 100) {
      EXPECT_TRUE(lines[1].starts_with("[.....................]   0%  0/3  ")) << lines[1];
      EXPECT_TRUE(lines[1].ends_with(" left  音声ファイルの名前は長いですよね")) << lines[1];
    } else {
      EXPECT_EQ(lines[1], "  0%  0/3  ...イルの名前は長いですよね");
    }
    for (const std::string& line : lines) EXPECT_LT(DisplayWidth(line), columns) << line;
    EXPECT_EQ(lines.back().find_first_not_of(' '), std::string::npos) << "the line is cleared";
  }

  // With -e the total is that of the entries chosen.
  int exitCode = -1;
  const std::string chosen = testing_support::OnTerminal(
      PCS2WAV_PATH, {"-e", "b", "-o", out.path().string(), archive}, 80, exitCode);
  EXPECT_EQ(exitCode, 0) << chosen;
  EXPECT_NE(chosen.find("   0%  0/1  "), std::string::npos) << chosen;
  EXPECT_NE(chosen.find("  b"), std::string::npos) << chosen;
  EXPECT_NE(chosen.find("\r1 file written, 48 bytes, "), std::string::npos) << chosen;
}

// wav2pcs counts the blocks whose codes are chosen, from none, then one
// line for the archive it wrote.
TEST(ProgressDisplay, OfWav2pcsOnAPseudoTerminal) {
  testing_support::TempDir in, out;
  const std::string archive = in / "v.pcs";
  fixtures::ArchiveBuilder builder;
  for (const char* name : {"a", "b", "c"}) {
    builder.Add(name, fixtures::SoundEntryBlock(fixtures::SpeechLikeCodes(20000, 5)));
  }
  const testing_support::Bytes bytes = builder.Build();
  fixtures::WriteFile(archive, bytes);
  int exitCode = -1;
  testing_support::OnTerminal(PCS2WAV_PATH, {"-q", "-o", out.path().string(), archive}, 80,
                              exitCode);
  ASSERT_EQ(exitCode, 0);
  const std::string screen = testing_support::OnTerminal(
      WAV2PCS_PATH, {"-j", "1", "-o", in / "new.pcs", archive, out.path().string()}, 100, exitCode);
  EXPECT_EQ(exitCode, 0) << screen;
  EXPECT_EQ(screen.find('\x1b'), std::string::npos) << "no escape sequences";
  const std::string written = cli::SummaryLine(1, bytes.size(), 0);  // "1 file written, ..."
  const std::string end = "\r" + written.substr(0, written.rfind(", ") + 2);
  const std::size_t summary = screen.rfind(end);
  ASSERT_NE(summary, std::string::npos) << screen;
  EXPECT_TRUE(screen.ends_with(" s\r\n変換終了しました。\r\n")) << screen;
  const std::vector<std::string> lines = DrawnLines(screen, summary);
  ASSERT_GE(lines.size(), 3u) << screen;
  EXPECT_TRUE(lines[1].starts_with("[.....................]   0%  0/3  ")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(" left  a")) << lines[1];
  for (const std::string& line : lines) {
    EXPECT_LT(DisplayWidth(line), 100u) << line;
    EXPECT_EQ(line.find("4/3"), std::string::npos) << line;
  }
  EXPECT_EQ(lines.back().find_first_not_of(' '), std::string::npos) << "the line is cleared";
}

// Two long runs that write little, for a test to stop: in/many.pcs, records
// that all name one block and one output file; and in/long.pcs, one long
// voice, with its replacement out/x.wav, whose encoding takes seconds.
void WriteLongRuns(const testing_support::TempDir& in, const testing_support::TempDir& out) {
  const testing_support::Bytes block =
      fixtures::SoundEntryBlock(fixtures::SpeechLikeCodes(1u << 18, 3));
  fixtures::ArchiveBuilder many;
  many.Add("x", block);
  for (int i = 1; i < 20000; ++i) {
    many.Add({"x", {}, std::nullopt, 0, static_cast<std::uint32_t>(block.size())});
  }
  fixtures::WriteFile(in / "many.pcs", many.Build());
  fixtures::WriteFile(
      in / "long.pcs",
      fixtures::ArchiveBuilder()
          .Add("x", fixtures::SoundEntryBlock(fixtures::SpeechLikeCodes(1u << 20, 4)))
          .Build());
  int exitCode = -1;
  testing_support::OnTerminal(PCS2WAV_PATH, {"-q", "-o", out.path().string(), in / "long.pcs"}, 80,
                              exitCode);
  ASSERT_EQ(exitCode, 0);
}

// The rows that `text`, written to a terminal `columns` wide, leaves on its
// screen, without their trailing spaces: a carriage return goes back to the
// row's start, a line feed down a row, and a character that would pass the
// last column goes to the next row.
std::vector<std::string> ScreenRows(const std::string& text, std::size_t columns) {
  std::vector<std::vector<std::string>> rows(1);
  std::size_t row = 0, column = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string character = text.substr(i, length);
    i += length;
    if (character == "\r") {
      column = 0;
      continue;
    }
    if (character == "\n") {
      if (++row == rows.size()) rows.emplace_back();
      continue;
    }
    const std::size_t width = DisplayWidth(character);
    if (column + width > columns) {
      column = 0;
      if (++row == rows.size()) rows.emplace_back();
    }
    std::vector<std::string>& cells = rows[row];
    if (cells.size() < column + width) cells.resize(column + width, " ");
    cells[column] = character;
    for (std::size_t w = 1; w < width; ++w) cells[column + w] = "";
    column += width;
  }
  std::vector<std::string> screen;
  for (const auto& cells : rows) {
    std::string line;
    for (const std::string& cell : cells) line += cell;
    screen.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  while (!screen.empty() && screen.back().empty()) screen.pop_back();
  return screen;
}

// After Ctrl-C typed at the terminal, which echoes "^C" at its cursor, the
// closing lines begin on a clean row: the summary and the stop's message
// alone on theirs, with nothing of the echo beside them. With the progress
// line shown, and without it (-q).
TEST(ProgressDisplay, ClosingLinesAfterCtrlCBeginOnACleanRow) {
  testing_support::TempDir in, out;
  WriteLongRuns(in, out);
  int exitCode = -1;
  struct Case {
    const char* program;
    std::vector<std::string> args;
    bool summary;  // a summary line before the stop's message
  };
  for (const Case& c : std::vector<Case>{
           {PCS2WAV_PATH, {"-j", "1", "-o", in.path().string(), in / "many.pcs"}, true},
           {PCS2WAV_PATH, {"-q", "-j", "1", "-o", in.path().string(), in / "many.pcs"}, false},
           {WAV2PCS_PATH,
            {"-j", "1", "-o", in / "new.pcs", in / "long.pcs", out / "x.wav"},
            false}}) {
    SCOPED_TRACE(c.args.front());
    std::filesystem::remove(in.path() / "x.wav");
    testing_support::TerminalRun run(c.program, c.args, 80);
    // Two draws of the line; -q draws none, so the run has begun once the
    // first file is in place.
    std::string screen;
    if (c.args.front() == "-q") {
      while (!std::filesystem::exists(in.path() / "x.wav")) ::usleep(1000);
    } else {
      screen = run.ReadDraws(3);
    }
    run.TypeInterrupt();
    screen += run.ReadToEnd(exitCode);
    EXPECT_EQ(exitCode, 130) << screen;
    const std::vector<std::string> rows = ScreenRows(screen, 80);
    ASSERT_GE(rows.size(), c.summary ? 2u : 1u) << screen;
    EXPECT_EQ(rows.back(), "変換中止しました。") << screen;
    if (c.summary) {
      const std::string& summary = rows[rows.size() - 2];
      EXPECT_TRUE(summary.find(" written, ") != std::string::npos && summary.ends_with(" s"))
          << summary;
    }
    for (const std::string& row : rows) EXPECT_EQ(row.find("^C"), std::string::npos) << screen;
  }
}

// The widths that the lines in `text` take on the screen, padding included.
std::vector<std::size_t> DrawnWidths(const std::string& text) {
  std::vector<std::size_t> widths;
  std::size_t start = text.find('\r');
  while (start != std::string::npos) {
    const std::size_t next = text.find_first_of("\r\n", start + 1);
    widths.push_back(DisplayWidth(text.substr(start + 1, next - start - 1)));
    start = next == std::string::npos || text[next] == '\n' ? text.find('\r', next) : next;
  }
  return widths;
}

// Narrower, the lines and their padding stay within the new width; wider,
// the row is wiped whole before the closing lines, so that nothing of an
// earlier line is left beside them. Both tools, each run long enough to be
// stopped by the test.
TEST(ProgressDisplay, FollowsAResizedTerminal) {
  testing_support::TempDir in, out;
  WriteLongRuns(in, out);
  int exitCode = -1;

  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string stopped;  // what the program says last
  };
  for (const Case& c :
       std::vector<Case>{{PCS2WAV_PATH,
                          {"-j", "1", "-o", in.path().string(), in / "many.pcs"},
                          "変換中止しました。"},
                         {WAV2PCS_PATH,
                          {"-j", "1", "-o", in / "new.pcs", in / "long.pcs", out / "x.wav"},
                          "変換中止しました。"}}) {
    testing_support::TerminalRun run(c.program, c.args, 60);
    std::string before = run.ReadDraws(3);
    before += run.Resize(30);
    for (const std::size_t width : DrawnWidths(before)) EXPECT_LT(width, 60u) << before;
    std::string narrow = run.ReadDraws(3);
    narrow += run.Resize(100);
    const std::vector<std::size_t> widths = DrawnWidths(narrow);
    ASSERT_GE(widths.size(), 2u) << narrow;
    for (const std::size_t width : widths) EXPECT_LT(width, 30u) << narrow;
    std::string wide = run.ReadDraws(2);
    wide += run.Interrupt(exitCode);
    EXPECT_EQ(exitCode, 130) << wide;
    EXPECT_TRUE(wide.ends_with(c.stopped + "\r\n")) << wide;
    // The last line went with the whole row: 99 spaces before what follows.
    const std::string wipe = "\r" + std::string(99, ' ') + "\r";
    const std::size_t wiped = wide.rfind(wipe);
    ASSERT_NE(wiped, std::string::npos) << wide;
    EXPECT_EQ(wide.find('\r', wiped + wipe.size()), wide.find("\r\n", wiped + wipe.size()))
        << "no line drawn after the wipe: " << wide;
    for (const std::size_t width : DrawnWidths(wide)) EXPECT_LT(width, 100u) << wide;
    if (c.program != std::string(WAV2PCS_PATH)) continue;
    // wav2pcs's share and time left follow the samples within its one entry.
    bool moved = false;
    std::istringstream lines(wide);
    for (std::string line; std::getline(lines, line, '\r');) {
      moved |= line.find("  0/1  ") != std::string::npos &&
               line.find("   0%") == std::string::npos && line.find(" left") != std::string::npos &&
               line.find("--:--") == std::string::npos;
    }
    EXPECT_TRUE(moved) << wide;
  }
}

}  // namespace
