#include "cli/TerminalHost.h"

#include <variant>

#include "engine/archive/ArchiveDirectory.h"
#include "engine/archive/ArchiveReader.h"
#include "engine/extract/OutputName.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/StopSignals.h"

namespace cli {
namespace {

// How many entries of the archive the selection chooses, from its directory
// alone, for the progress total.
std::uint32_t CountChosen(const std::string& path, const engine::EntrySelection& selection) {
  engine::ArchiveReader archive;
  if (engine::OpenArchive(archive, path)) return 0;
  std::uint32_t count = 0;
  for (std::uint32_t index = 0; index < archive.Header().EntryCount; ++index) {
    const auto next = engine::NextEntry(archive, index, path);
    const auto* entry = std::get_if<engine::DirectoryEntry>(&next);
    if (!entry) break;
    count += selection.Chooses(index, engine::ReadableName(entry->name)) ? 1 : 0;
  }
  return count;
}

}  // namespace

TerminalHost::TerminalHost(std::string outputDir, bool showProgress, bool nameArchives,
                           engine::EntrySelection& selection)
    : outputDir_(std::move(outputDir)), nameArchives_(nameArchives), selection_(selection) {
  if (showProgress) {
    progress_.emplace(
        [](std::string_view text) { platform::WriteText(platform::Stream::Err, text); },
        [] { return platform::TerminalColumns(platform::Stream::Err); });
  }
}

void TerminalHost::InstallStopHandler() { platform::InstallStopSignals(); }

int TerminalHost::StoppedExitStatus() { return 128 + platform::StopSignal(); }

void TerminalHost::SetArchive(std::string path) {
  archivePath_ = std::move(path);
  position_ = 0;
  chosen_.clear();
}

bool TerminalHost::StopRequested() const { return platform::StopSignal() != 0; }

bool TerminalHost::PrepareOutputDir() {
  if (outputDirReady_) return true;
  if (!platform::CreateFolderTree(outputDir_)) {
    const std::string shown = outputDir_.substr(0, outputDir_.size() - 1);  // less the separator
    ShowNotice("pcs2wav: cannot create the output folder '" + shown + "'");
    ShowFailureReason(platform::LastFileError());
    return false;
  }
  outputDirReady_ = true;
  return true;
}

void TerminalHost::SetProgressMax(std::int32_t max) {
  if (!progress_) return;
  progress_->Begin(selection_.Empty() ? static_cast<std::uint32_t>(max)
                                      : CountChosen(archivePath_, selection_));
}

void TerminalHost::SetProgressPosition(std::int32_t position) {
  position_ = position;
  const bool chosen = chosen_.empty() || chosen_.front();
  if (!chosen_.empty()) chosen_.pop_front();
  if (progress_ && chosen) progress_->EntryDone();
}

bool TerminalHost::EntryChosen(std::uint32_t index, std::string_view cp932Name) {
  const bool chosen = selection_.Choose(index, engine::ReadableName(cp932Name));
  chosen_.push_back(chosen);
  return chosen;
}

void TerminalHost::EntryStarted(std::string_view cp932Name) {
  if (progress_) progress_->EntryStarted(engine::ReadableName(cp932Name));
}

void TerminalHost::FileWritten(std::uint64_t bytes) {
  if (progress_) progress_->FileWritten(bytes);
}

void TerminalHost::ShowNotice(const std::string& text) {
  FinishProgress();
  // Messages about the archive itself end with its path already.
  const bool namesArchive = text.size() > archivePath_.size() && text.ends_with(archivePath_) &&
                            text[text.size() - archivePath_.size() - 1] == '\n';
  const std::string prefix = nameArchives_ && !namesArchive ? archivePath_ + ": " : std::string();
  platform::WriteText(platform::Stream::Err, prefix + text + "\n");
}

void TerminalHost::ShowFailureReason(const std::string& reason) {
  platform::WriteText(platform::Stream::Err, reason + "\n");
}

void TerminalHost::FinishProgress() {
  if (progress_) progress_->Hide();
}

void TerminalHost::ShowSummary() {
  if (!progress_) return;
  progress_->Hide();
  platform::WriteText(platform::Stream::Err,
                      SummaryLine(progress_->FilesWritten(), progress_->BytesWritten(),
                                  progress_->SecondsSinceStart()) +
                          "\n");
}

}  // namespace cli
