#include "cli/wav2pcs/TerminalObserver.h"

#include <string>

#include "cli/common/FaultReport.h"
#include "engine/archive/EntryName.h"
#include "engine/base/SampleFormat.h"
#include "messages/Duration.h"
#include "messages/FaultText.h"
#include "platform/Console.h"

namespace cli::wav2pcs {
namespace {

void Err(const std::string& text) { platform::WriteText(platform::Stream::Err, text); }

// The dry run's table shows 0 for a format without a rate.
std::string TableSeconds(std::uint64_t samples, const engine::SampleFormat& format) {
  return messages::SecondsText(engine::Seconds(samples, format).value_or(0));
}

}  // namespace

TerminalObserver::TerminalObserver(bool showProgress, bool dryRun) : dryRun_(dryRun) {
  if (showProgress) progress_.emplace(ProgressOnStderr());
}

void TerminalObserver::Faulted(const engine::Fault& fault) {
  HideProgress();
  Err(FaultLines(fault, "wav2pcs"));
}

void TerminalObserver::Planned(const engine::ArchiveIndex& index, const engine::RewritePlan& plan,
                               const std::vector<engine::Replacement>& replacements) {
  index_ = &index;
  newSize_ = plan.NewSize;
  std::uint64_t through = 0;
  for (const engine::PlannedBlock& block : plan.Blocks) {
    through += block.Samples;
    samplesThrough_.push_back(through);
  }
  if (progress_) progress_->Begin(static_cast<std::uint32_t>(plan.Blocks.size()));
  if (!dryRun_) return;
  std::string out = "index\tname\tfile\tseconds\tblock\n";
  for (const engine::PlannedBlock& block : plan.Blocks) {
    const engine::IndexedEntry& entry = index.Entries()[block.Entry];
    const engine::Replacement& replacement = replacements[block.Replacement];
    const std::uint64_t samples = replacement.Samples;
    const std::string was = TableSeconds(entry.Samples(), entry.Format);
    std::string how = block.Appended              ? "new at the end, was " + was + " s"
                      : samples < entry.Samples() ? "in place, padded to " + was + " s"
                                                  : "in place";
    out += std::to_string(entry.Index) + "\t" + engine::ReadableName(entry.Name()) + "\t" +
           replacement.Source + "\t" + TableSeconds(samples, entry.Format) + "\t" + how + "\n";
  }
  platform::WriteText(platform::Stream::Out, out);
}

void TerminalObserver::Progress(const engine::RewriteProgress& now) {
  if (!progress_) return;
  // The entries before the work: a draw holds off the next for a tenth of
  // a second, and a count or a name it missed would stay stale until then,
  // while the share moves only a little from one report to the next.
  // One entry done of the progress line per block whose codes are written.
  for (; shownDone_ < samplesThrough_.size() && now.SamplesDone >= samplesThrough_[shownDone_];
       ++shownDone_) {
    progress_->EntryDone();
  }
  if (now.Entry && now.Entry != shownEntry_) {
    shownEntry_ = now.Entry;
    progress_->EntryStarted(engine::ReadableName(index_->Entries()[*now.Entry].Name()));
  }
  // The share, the rate and the time left follow the samples encoded, as
  // the bytes of 16-bit PCM; a copy that replaces nothing, the bytes
  // written.
  if (now.SamplesTotal > 0) {
    progress_->WorkDone(2 * now.SamplesDone, 2 * now.SamplesTotal);
  } else {
    progress_->WorkDone(now.BytesWritten, now.BytesTotal);
  }
}

void TerminalObserver::Finished() {
  if (!progress_) return;
  progress_->FileWritten(newSize_);
  progress_->ShowSummary();
  Err(std::string(messages::kFinished) + "\n");
}

void TerminalObserver::HideProgress() {
  if (progress_) progress_->Hide();
}

}  // namespace cli::wav2pcs
