#include "cli/TerminalHost.h"

#include "engine/OutputName.h"
#include "vcl/Console.h"
#include "vcl/Files.h"
#include "vcl/StopSignals.h"

namespace cli {

TerminalHost::TerminalHost(std::string outputDir, bool showProgress, bool nameArchives)
    : outputDir_(std::move(outputDir)), showProgress_(showProgress), nameArchives_(nameArchives) {}

void TerminalHost::InstallStopHandler() { vcl::InstallStopSignals(); }

int TerminalHost::StoppedExitStatus() { return 128 + vcl::StopSignal(); }

void TerminalHost::SetArchive(std::string path) {
  archivePath_ = std::move(path);
  max_ = 0;
  position_ = 0;
  currentEntry_.clear();
}

bool TerminalHost::StopRequested() const { return vcl::StopSignal() != 0; }

bool TerminalHost::PrepareOutputDir() {
  if (outputDirReady_) return true;
  if (!vcl::CreateFolderTree(outputDir_)) {
    const std::string shown = outputDir_.substr(0, outputDir_.size() - 1);  // less the separator
    ShowNotice("pcs2wav: cannot create the output folder '" + shown + "'");
    ShowFailureReason(vcl::LastFileError());
    return false;
  }
  outputDirReady_ = true;
  return true;
}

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
  // Messages about the archive itself end with its path already.
  const bool namesArchive = text.size() > archivePath_.size() && text.ends_with(archivePath_) &&
                            text[text.size() - archivePath_.size() - 1] == '\n';
  const std::string prefix = nameArchives_ && !namesArchive ? archivePath_ + ": " : std::string();
  vcl::WriteText(vcl::Stream::Err, prefix + text + "\n");
}

void TerminalHost::ShowFailureReason(const std::string& reason) {
  vcl::WriteText(vcl::Stream::Err, reason + "\n");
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
