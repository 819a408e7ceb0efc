// The progress line on a terminal: a bar, the share done, entries done of
// the total, the current entry, the rate of output and the time left, fitted
// to the terminal's width and redrawn at most ten times a second.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cli {

struct ProgressFigures {
  std::uint32_t Done = 0;
  std::uint32_t Total = 0;
  std::string Entry;        // UTF-8, as a message shows it
  double Seconds = 0;       // since the archive's walk began
  std::uint64_t Bytes = 0;  // written in that time
  // The work in bytes, where it is known finer than whole entries (wav2pcs:
  // the samples encoded, two bytes each): when WorkTotal is set, the share,
  // the rate and the time left follow it.
  std::uint64_t WorkDone = 0, WorkTotal = 0;
};

// The line for these figures in at most `columns` display columns.
std::string ProgressLine(const ProgressFigures& figures, std::size_t columns);

// "3 files written, 1,234,567 bytes, 0.42 s"
std::string SummaryLine(std::uint64_t files, std::uint64_t bytes, double seconds);

// The line never reaches past the terminal's width, nor do the spaces that
// wipe out the longer line before it. After a resize the whole row is wiped,
// whatever the terminal made of the line on it (cut it, wrapped it onto this
// row or, wider, joined it to the row before), and the line is drawn again
// at the next change without waiting.
class ProgressDisplay {
 public:
  using Writer = std::function<void(std::string_view)>;
  using Columns = std::function<int()>;   // the terminal's width; 0 when unknown
  using Clock = std::function<double()>;  // seconds, steadily rising

  ProgressDisplay(Writer write, Columns columns, Clock clock = SteadySeconds);

  // What the terminal may have written at the cursor meanwhile, in columns:
  // asked at each Hide, so that the wipe takes that too ("^C", when a stop
  // was typed at the terminal).
  using Echo = std::function<std::size_t()>;
  void WipeEchoes(Echo echo) { echo_ = std::move(echo); }

  // A new walk of `total` entries.
  void Begin(std::uint32_t total);
  void EntryStarted(std::string name);
  void EntryDone();
  void FileWritten(std::uint64_t bytes);
  // The work done so far, of all there is (ProgressFigures::WorkDone);
  // drawn once the line has been drawn for an entry.
  void WorkDone(std::uint64_t done, std::uint64_t total);
  // Takes the line off the screen (before a message, and at the end); the
  // next change draws it again.
  void Hide();
  // Takes the line off and writes in its place the SummaryLine of the files
  // written so far, with its line feed.
  void ShowSummary();

  std::uint64_t FilesWritten() const { return files_; }
  std::uint64_t BytesWritten() const { return totalBytes_; }
  double SecondsSinceStart() const { return clock_() - started_; }

  static double SteadySeconds();

 private:
  void Update();
  // The width to draw in: one column short of the terminal's, so that no
  // terminal wraps the line.
  std::size_t Room() const;

  Writer write_;
  Columns columns_;
  Clock clock_;
  Echo echo_;
  double started_;
  double walkStarted_ = 0;
  double lastDraw_ = -1;
  std::size_t shownWidth_ = 0;  // columns of the row that may hold text, 0: none
  std::size_t drawnRoom_ = 0;   // Room() when the line was drawn
  ProgressFigures figures_;
  std::uint64_t files_ = 0;
  std::uint64_t totalBytes_ = 0;
};

// The display that both tools show on stderr, at its terminal's width,
// redrawn after a resize, wiping the echo of a stop typed at the terminal.
ProgressDisplay ProgressOnStderr();

// The columns of the "^C" that the terminal behind stderr echoed at its
// cursor when the stop was typed there; 0 for any other stop, and after the
// first call.
std::size_t TakeInterruptEcho();
// What wipes that echo off a row whose cursor it left at its end, so that
// the closing lines begin on a clean row: for a tool that shows no progress
// line; "" when there is none.
std::string InterruptEchoWipe();

}  // namespace cli
