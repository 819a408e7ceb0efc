#include "cli/TerminalHost.h"

#include <csignal>

#include "engine/OutputName.h"
#include "vcl/Console.h"

namespace cli {
namespace {

volatile std::sig_atomic_t stopSignalled = 0;

extern "C" void OnInterrupt(int) {
  stopSignalled = 1;
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace

TerminalHost::TerminalHost(std::string outputDir, bool showProgress)
    : outputDir_(std::move(outputDir)), showProgress_(showProgress) {}

void TerminalHost::InstallStopHandler() { std::signal(SIGINT, OnInterrupt); }

void TerminalHost::SetArchive(std::string path) {
  archivePath_ = std::move(path);
  max_ = 0;
  position_ = 0;
  currentEntry_.clear();
}

bool TerminalHost::StopRequested() const { return stopSignalled != 0; }

void TerminalHost::SetProgressMax(std::int32_t max) {
  max_ = max;
  DrawProgress();
}

void TerminalHost::SetProgressPosition(std::int32_t position) {
  position_ = position;
  DrawProgress();
}

void TerminalHost::EntryStarted(std::string_view cp932Name) {
  if (!showProgress_) return;
  currentEntry_ = engine::ReadableName(cp932Name);
  DrawProgress();
}

void TerminalHost::ShowNotice(const std::string& text) {
  FinishProgress();
  vcl::WriteText(vcl::Stream::Err, text + "\n");
}

void TerminalHost::FinishProgress() {
  if (!progressShown_) return;
  vcl::WriteText(vcl::Stream::Err, "\r\x1b[K");
  progressShown_ = false;
}

void TerminalHost::DrawProgress() {
  if (!showProgress_) return;
  std::string line =
      "\r\x1b[K[" + std::to_string(position_) + "/" + std::to_string(max_) + "] " + currentEntry_;
  vcl::WriteText(vcl::Stream::Err, line);
  progressShown_ = true;
}

}  // namespace cli
