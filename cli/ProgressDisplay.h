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
  std::uint32_t done = 0;
  std::uint32_t total = 0;
  std::string entry;        // UTF-8, as a message shows it
  double seconds = 0;       // since the archive's walk began
  std::uint64_t bytes = 0;  // written in that time
};

// The line for these figures in at most `columns` display columns.
std::string ProgressLine(const ProgressFigures& figures, std::size_t columns);

// "3 files written, 1,234,567 bytes, 0.42 s"
std::string SummaryLine(std::uint64_t files, std::uint64_t bytes, double seconds);

class ProgressDisplay {
 public:
  using Writer = std::function<void(std::string_view)>;
  using Columns = std::function<int()>;   // the terminal's width; 0 when unknown
  using Clock = std::function<double()>;  // seconds, steadily rising

  ProgressDisplay(Writer write, Columns columns, Clock clock = SteadySeconds);

  // A new walk of `total` entries.
  void Begin(std::uint32_t total);
  void EntryStarted(std::string name);
  void EntryDone();
  // Bytes of a file still being written, for the rate; FileWritten then
  // counts the whole file.
  void PartWritten(std::uint64_t bytes);
  void FileWritten(std::uint64_t bytes);
  // Takes the line off the screen (before a message, and at the end); the
  // next change draws it again.
  void Hide();

  std::uint64_t FilesWritten() const { return files_; }
  std::uint64_t BytesWritten() const { return totalBytes_; }
  double SecondsSinceStart() const { return clock_() - started_; }

  static double SteadySeconds();

 private:
  void Update();

  Writer write_;
  Columns columns_;
  Clock clock_;
  double started_;
  double walkStarted_ = 0;
  double lastDraw_ = -1;
  std::size_t shownWidth_ = 0;  // columns of the line on screen, 0: none
  ProgressFigures figures_;
  std::uint64_t files_ = 0;
  std::uint64_t totalBytes_ = 0;
  std::uint64_t partBytes_ = 0;  // of the file being written, in figures_.bytes already
};

}  // namespace cli
