// The engine's host on a terminal: messages and progress on stderr, Ctrl-C,
// SIGTERM and SIGHUP as the stop button.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ConversionHost.h"

namespace cli {

class TerminalHost final : public engine::ConversionHost {
 public:
  // `outputDir` is created when the first archive has opened. With
  // `nameArchives`, each message about an entry names its archive too.
  TerminalHost(std::string outputDir, bool showProgress, bool nameArchives);

  // Makes Ctrl-C, SIGTERM and SIGHUP request a stop; a second one removes the
  // temporary files and ends the process at once.
  static void InstallStopHandler();
  // The exit status for a stop: 128 + the signal's number.
  static int StoppedExitStatus();

  void SetArchive(std::string path);
  // Ends the progress line, if one is shown.
  void FinishProgress();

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

 private:
  void DrawProgress();

  std::string archivePath_;
  std::string outputDir_;
  bool showProgress_;
  bool nameArchives_;
  bool outputDirReady_ = false;
  bool progressShown_ = false;
  std::int32_t max_ = 0;
  std::int32_t position_ = 0;
  std::string currentEntry_;
};

}  // namespace cli
