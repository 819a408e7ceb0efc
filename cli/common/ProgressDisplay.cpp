#include "cli/common/ProgressDisplay.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "cli/common/DisplayWidth.h"
#include "platform/Console.h"
#include "platform/StopSignals.h"

namespace cli {
namespace {

// Redraws closer together than this cost time and show nothing new.
constexpr double kRedrawInterval = 0.1;
constexpr std::size_t kDefaultColumns = 80;

std::string Format(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Duration(double seconds) {
  const auto total = static_cast<std::uint64_t>(seconds + 0.5);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(total / 3600),
                  static_cast<unsigned long long>(total / 60 % 60),
                  static_cast<unsigned long long>(total % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(total / 60),
                  static_cast<unsigned long long>(total % 60));
  }
  return text;
}

std::string Grouped(std::uint64_t value) {
  std::string digits = std::to_string(value), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

std::string ProgressLine(const ProgressFigures& f, std::size_t columns) {
  // The entries, or the finer work where it is known.
  const bool byWork = f.WorkTotal > 0;
  const double done = byWork ? static_cast<double>(std::min(f.WorkDone, f.WorkTotal)) : f.Done;
  const double total = byWork ? static_cast<double>(f.WorkTotal) : f.Total;
  const double share = total > 0 ? std::min(done, total) / total : 1.0;
  // Rounded down, so that 100% means everything is done.
  const std::string percent = Format("%3.0f%%", static_cast<double>(static_cast<int>(share * 100)));
  const std::string counts = std::to_string(f.Done) + "/" + std::to_string(f.Total);
  const double bytes = static_cast<double>(byWork ? f.WorkDone : f.Bytes);
  const std::string rate =
      f.Seconds > 0 ? Format("%.1f MB/s", bytes / 1e6 / f.Seconds) : std::string("-- MB/s");
  // The time left from the pace so far; none before anything is done.
  const std::string left = done > 0 && done < total
                               ? Duration(f.Seconds / done * (total - done)) + " left"
                           : done >= total ? Duration(0) + " left"
                                           : std::string("--:-- left");

  const std::string full = percent + "  " + counts + "  " + rate + "  " + left;
  const std::string brief = percent + "  " + counts;
  constexpr std::size_t kBarMin = 10, kBarMax = 30, kNameMin = 8;
  // The bar goes first when room is short, then the rate and the time left.
  std::string stats = full;
  std::size_t bar = 0;
  if (DisplayWidth(full) + 3 + kBarMin + 2 + kNameMin <= columns) {
    bar = std::clamp<std::size_t>((columns - DisplayWidth(full) - 5) / 3, kBarMin, kBarMax);
  } else if (DisplayWidth(full) + 2 + kNameMin > columns) {
    stats = brief;
  }
  std::string line;
  if (bar > 0) {
    const auto filled = static_cast<std::size_t>(share * static_cast<double>(bar));
    line = "[" + std::string(filled, '#') + std::string(bar - filled, '.') + "] ";
  }
  line += stats;
  const std::size_t used = DisplayWidth(line);
  if (!f.Entry.empty() && used + 2 + kNameMin <= columns) {
    line += "  " + FitTail(f.Entry, columns - used - 2);
  }
  return FitHead(line, columns);
}

std::string SummaryLine(std::uint64_t files, std::uint64_t bytes, double seconds) {
  return Grouped(files) + (files == 1 ? " file" : " files") + " written, " + Grouped(bytes) +
         (bytes == 1 ? " byte, " : " bytes, ") + Format("%.2f s", seconds);
}

double ProgressDisplay::SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

ProgressDisplay::ProgressDisplay(Writer write, Columns columns, Clock clock)
    : write_(std::move(write)),
      columns_(std::move(columns)),
      clock_(std::move(clock)),
      started_(clock_()) {}

void ProgressDisplay::Begin(std::uint32_t total) {
  figures_ = ProgressFigures{};
  figures_.Total = total;
  walkStarted_ = clock_();
}

void ProgressDisplay::EntryStarted(std::string name) {
  figures_.Entry = std::move(name);
  Update();
}

void ProgressDisplay::EntryDone() {
  ++figures_.Done;
  Update();
}

void ProgressDisplay::FileWritten(std::uint64_t bytes) {
  ++files_;
  totalBytes_ += bytes;
  figures_.Bytes += bytes;
}

void ProgressDisplay::WorkDone(std::uint64_t done, std::uint64_t total) {
  figures_.WorkDone = done;
  figures_.WorkTotal = total;
  // The first line waits for the first entry, as without work.
  if (lastDraw_ >= 0) Update();
}

std::size_t ProgressDisplay::Room() const {
  const int reported = columns_();
  return (reported > 0 ? static_cast<std::size_t>(reported) : kDefaultColumns) - 1;
}

void ProgressDisplay::Hide() {
  // The echo lies after the cursor, which is at the end of what is shown.
  if (echo_) shownWidth_ += echo_();
  if (shownWidth_ == 0) return;
  const std::size_t room = Room();
  const std::size_t wiped = room == drawnRoom_ ? std::min(shownWidth_, room) : room;
  // Spaces rather than an erase sequence: every console knows them.
  write_("\r" + std::string(wiped, ' ') + "\r");
  shownWidth_ = 0;
}

void ProgressDisplay::ShowSummary() {
  Hide();
  write_(SummaryLine(files_, totalBytes_, SecondsSinceStart()) + "\n");
}

void ProgressDisplay::Update() {
  const double now = clock_();
  const std::size_t room = Room();
  const bool resized = shownWidth_ > 0 && room != drawnRoom_;
  if (!resized && lastDraw_ >= 0 && now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  drawnRoom_ = room;
  if (resized) shownWidth_ = room;
  figures_.Seconds = now - walkStarted_;
  const std::string line = ProgressLine(figures_, room);
  const std::size_t width = DisplayWidth(line);
  const std::size_t wiped = std::min(shownWidth_, room);
  std::string text = "\r" + line;
  if (width < wiped) text += std::string(wiped - width, ' ');
  write_(text);
  shownWidth_ = std::max(width, wiped);
}

ProgressDisplay ProgressOnStderr() {
  platform::WatchTerminalSize();
  ProgressDisplay display(
      [](std::string_view text) { platform::WriteText(platform::Stream::Err, text); },
      [] { return platform::TerminalColumns(platform::Stream::Err); });
  display.WipeEchoes(TakeInterruptEcho);
  return display;
}

std::size_t TakeInterruptEcho() {
  static std::atomic<bool> taken{false};
  if (!platform::StopTypedAtTerminal() || taken.exchange(true)) return 0;
  const bool echoed = platform::IsTerminal(platform::Stream::Err) &&
                      platform::EchoesControlKeys(platform::Stream::Err);
  return echoed ? 2 : 0;
}

std::string InterruptEchoWipe() {
  const std::size_t echo = TakeInterruptEcho();
  return echo == 0 ? std::string() : "\r" + std::string(echo, ' ') + "\r";
}

}  // namespace cli
