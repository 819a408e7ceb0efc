// The engine's host on a terminal: messages and progress on stderr, Ctrl-C,
// SIGTERM and SIGHUP as the stop button.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "cli/ProgressDisplay.h"
#include "engine/archive/EntrySelection.h"
#include "engine/extract/ConversionHost.h"

namespace cli {

class TerminalHost final : public engine::ConversionHost {
 public:
  // The entries to convert are those that `selection` chooses; it notes
  // which of its choices took an entry. `outputDir` is created when the
  // first archive has opened. With `nameArchives`, each message about an
  // entry names its archive too.
  TerminalHost(std::string outputDir, bool showProgress, bool nameArchives,
               engine::EntrySelection& selection);

  // Makes Ctrl-C, SIGTERM and SIGHUP request a stop; a second one removes the
  // temporary files and ends the process at once.
  static void InstallStopHandler();
  // The exit status for a stop: 128 + the signal's number.
  static int StoppedExitStatus();

  void SetArchive(std::string path);
  // Ends the progress line, if one is shown.
  void FinishProgress();
  // One line on stderr, when progress is shown: files written, bytes, seconds.
  void ShowSummary();

  const std::string& ArchivePath() const override { return archivePath_; }
  const std::string& OutputDir() const override { return outputDir_; }
  bool StopRequested() const override;
  void SetProgressMax(std::int32_t max) override;
  std::int32_t ProgressPosition() const override { return position_; }
  void SetProgressPosition(std::int32_t position) override;
  void PumpMessages() override {}
  void ShowNotice(const std::string& text) override;
  void ShowFailureReason(const std::string& reason) override;
  bool PrepareOutputDir() override;
  void EntryStarted(std::string_view cp932Name) override;
  bool EntryChosen(std::uint32_t index, std::string_view cp932Name) override;
  void FileWritten(std::uint64_t bytes) override;

 private:
  std::string archivePath_;
  std::string outputDir_;
  bool nameArchives_;
  bool outputDirReady_ = false;
  engine::EntrySelection& selection_;
  std::int32_t position_ = 0;
  // Whether each entry read and not yet finished was chosen, oldest first:
  // the walk may read ahead of the entries it finishes.
  std::deque<bool> chosen_;
  std::optional<ProgressDisplay> progress_;  // only on a terminal, without -q
};

}  // namespace cli
