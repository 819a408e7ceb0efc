// wav2pcs: new voices into a copy of a voice archive.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/ExitStatus.h"
#include "cli/FaultReport.h"
#include "cli/ProgressDisplay.h"
#include "cli/StreamCheck.h"
#include "cli/Wav2PcsCommandLine.h"
#include "engine/archive/EntryName.h"
#include "engine/base/SampleFormat.h"
#include "engine/rewrite/ArchiveRewrite.h"
#include "messages/Duration.h"
#include "messages/FaultText.h"
#include "platform/Console.h"
#include "platform/FolderListing.h"
#include "platform/Process.h"
#include "platform/StopSignals.h"

namespace {

using namespace cli;

void Err(const std::string& text) { platform::WriteText(platform::Stream::Err, text); }
void Problem(const std::string& text) { Err("wav2pcs: " + text + "\n"); }

// The dry run's table shows 0 for a format without a rate.
std::string TableSeconds(std::uint64_t samples, const engine::SampleFormat& format) {
  return messages::SecondsText(engine::Seconds(samples, format).value_or(0));
}

// INDEX=FILE: digits, then '=', taken apart into the source. False after a
// message for a malformed one; any other operand stays as it is.
bool IndexForm(engine::ReplacementSource& source) {
  const std::string operand = source.Path;
  const std::size_t equals = operand.find('=');
  if (equals == std::string::npos || equals == 0 ||
      operand.find_first_not_of("0123456789") != equals) {
    return true;
  }
  const std::string digits = operand.substr(0, equals);
  if (digits.size() > 10 || std::stoull(digits) > 0xFFFFFFFFull) {
    Problem("no entry index '" + digits + "'");
    return false;
  }
  source.Path = operand.substr(equals + 1);
  source.Index = static_cast<std::uint32_t>(std::stoull(digits));
  if (source.Path.empty()) {
    Problem("no file after '" + operand + "'");
    return false;
  }
  return true;
}

// What wav2pcs shows: faults, the dry run's table, progress.
class Wav2PcsObserver final : public engine::RewriteObserver {
 public:
  Wav2PcsObserver(bool showProgress, bool dryRun) : dryRun_(dryRun) {
    if (showProgress) progress_.emplace(ProgressOnStderr());
  }

  void Faulted(const engine::Fault& fault) override {
    HideProgress();
    Err(FaultLines(fault, "wav2pcs"));
  }

  void Planned(const engine::ArchiveIndex& index, const engine::RewritePlan& plan,
               const std::vector<engine::Replacement>& replacements) override {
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

  void Progress(const engine::RewriteProgress& now) override {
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

  void Finished() {
    if (!progress_) return;
    progress_->FileWritten(newSize_);
    progress_->ShowSummary();
    Err(std::string(messages::kFinished) + "\n");
  }

  void HideProgress() {
    if (progress_) progress_->Hide();
  }

 private:
  bool dryRun_;
  std::optional<ProgressDisplay> progress_;
  const engine::ArchiveIndex* index_ = nullptr;
  std::uint64_t newSize_ = 0;
  // The samples of the blocks up to each, in the plan's order.
  std::vector<std::uint64_t> samplesThrough_;
  std::size_t shownDone_ = 0;
  std::optional<std::uint32_t> shownEntry_;
};

int Replace(Wav2PcsOptions& options) {
  for (engine::ReplacementSource& source : options.Replacements) {
    if (!IndexForm(source)) return kExitFailure;
  }
  if (!options.DryRun && platform::IsFolder(options.Output)) {
    Problem("'" + options.Output + "' is a folder; give a file name");
    return kExitFailure;
  }
  const bool showProgress =
      !options.Quiet && !options.DryRun && platform::IsTerminal(platform::Stream::Err);
  Wav2PcsObserver observer(showProgress, options.DryRun);
  platform::InstallStopSignals();
  const engine::StopToken stop([] { return platform::StopSignal() != 0; });

  engine::RewriteRequest request;
  request.Base = options.Base;
  request.Output = options.Output;
  request.Sources = options.Replacements;
  request.AllowResize = options.Resize;
  request.DryRun = options.DryRun;
  request.Effort = options.Effort;
  request.Jobs = options.Jobs ? options.Jobs : platform::AvailableProcessors();
  switch (engine::RewriteArchive(request, stop, observer)) {
    case engine::RewriteOutcome::Written:
      observer.Finished();
      return kExitOk;
    case engine::RewriteOutcome::Planned:
      return kExitOk;
    case engine::RewriteOutcome::Refused:
    case engine::RewriteOutcome::Failed:
      return kExitFailure;
    case engine::RewriteOutcome::Stopped:
      break;
  }
  observer.HideProgress();
  Err(InterruptEchoWipe() + messages::kStopped + "\n");
  return StoppedExitStatus();
}

int Run(const std::vector<std::string>& args) {
  Wav2PcsParseResult parsed = ParseWav2PcsCommandLine(args);
  if (!parsed.Error.empty()) {
    Err(UsageLines("wav2pcs", parsed.Error));
    return kExitUsage;
  }
  switch (parsed.Parsed.Do) {
    case Wav2PcsOptions::Action::Help:
      platform::WriteText(platform::Stream::Out, Wav2PcsUsage());
      return kExitOk;
    case Wav2PcsOptions::Action::Version:
      platform::WriteText(platform::Stream::Out, "wav2pcs " PCS2WAV_VERSION "\n");
      return kExitOk;
    case Wav2PcsOptions::Action::Replace:
      break;
  }
  return Replace(parsed.Parsed);
}

}  // namespace

int main(int argc, char** argv) {
  platform::PrepareStandardStreams();
  return CheckedExit(Run(platform::CommandLineArguments(argc, argv)), "wav2pcs");
}
