// pcs2wav's view of a conversion on a terminal: every fault on stderr, and,
// when asked for, the progress line and a summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/common/ProgressDisplay.h"
#include "engine/extract/ArchiveWalk.h"

namespace cli::pcs2wav {

class TerminalObserver final : public engine::ConversionObserver {
 public:
  // With `nameArchives`, each message about an entry names its archive too.
  TerminalObserver(bool showProgress, bool nameArchives);

  // The archive whose conversion comes next.
  void SetArchive(std::string path) { archivePath_ = std::move(path); }
  // Ends the progress line, if one is shown.
  void FinishProgress();
  // One line on stderr, when progress is shown: files written, bytes, seconds.
  void ShowSummary();

  void Begun(const engine::ArchiveIndex& index, std::uint32_t chosen) override;
  void EntryStarted(const engine::IndexedEntry& entry) override;
  void FileWritten(const engine::IndexedEntry& entry, std::uint64_t bytes) override;
  void Faulted(const engine::Fault& fault) override;
  void EntryFinished(const engine::IndexedEntry& entry) override;

 private:
  std::string archivePath_;
  bool nameArchives_;
  std::optional<ProgressDisplay> progress_;  // only on a terminal, without -q
};

}  // namespace cli::pcs2wav
