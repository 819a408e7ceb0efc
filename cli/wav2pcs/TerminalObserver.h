// wav2pcs's view of a rewrite on a terminal: every fault on stderr, the dry
// run's table on stdout, and, when asked for, the progress line and a
// summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "cli/common/ProgressDisplay.h"
#include "engine/rewrite/ArchiveRewrite.h"

namespace cli::wav2pcs {

class TerminalObserver final : public engine::RewriteObserver {
 public:
  TerminalObserver(bool showProgress, bool dryRun);

  void Faulted(const engine::Fault& fault) override;
  void Planned(const engine::ArchiveIndex& index, const engine::RewritePlan& plan,
               const std::vector<engine::Replacement>& replacements) override;
  void Progress(const engine::RewriteProgress& now) override;

  // The new archive is in place: the progress line's last count, the
  // summary and the closing word, when progress is shown.
  void Finished();
  // Ends the progress line, if one is shown.
  void HideProgress();

 private:
  bool dryRun_;
  std::optional<ProgressDisplay> progress_;  // only on a terminal, without -q
  const engine::ArchiveIndex* index_ = nullptr;
  std::uint64_t newSize_ = 0;
  // The samples of the blocks up to each, in the plan's order.
  std::vector<std::uint64_t> samplesThrough_;
  std::size_t shownDone_ = 0;
  std::optional<std::uint32_t> shownEntry_;
};

}  // namespace cli::wav2pcs
