// wav2pcs: new voices into a copy of a voice archive.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/common/ExitStatus.h"
#include "cli/common/FaultReport.h"
#include "cli/common/ProgressDisplay.h"
#include "cli/common/StreamCheck.h"
#include "cli/wav2pcs/CommandLine.h"
#include "cli/wav2pcs/IndexOperand.h"
#include "cli/wav2pcs/TerminalObserver.h"
#include "engine/rewrite/ArchiveRewrite.h"
#include "messages/FaultText.h"
#include "platform/Console.h"
#include "platform/FolderListing.h"
#include "platform/Process.h"
#include "platform/StopSignals.h"

namespace {

using namespace cli;
using namespace cli::wav2pcs;

void Err(const std::string& text) { platform::WriteText(platform::Stream::Err, text); }
void Problem(const std::string& text) { Err("wav2pcs: " + text + "\n"); }

int Replace(Options& options) {
  // Has to come before request.Sources is filled, so that the request gets plain paths with the
  // indexes taken out of them.
  for (engine::ReplacementSource& source : options.Replacements) {
    if (const std::string problem = TakeIndexOperand(source); !problem.empty()) {
      Problem(problem);
      // A malformed INDEX=FILE counts as a failure; kExitUsage is returned only for what
      // ParseCommandLine refuses.
      return kExitFailure;
    }
  }
  // Skipped for a dry run, whose Output may be empty.
  if (!options.DryRun && platform::IsFolder(options.Output)) {
    Problem("'" + options.Output + "' is a folder; give a file name");
    return kExitFailure;
  }
  // A dry run shows its table on stdout instead of progress, so it leaves the progress line off
  // even on a terminal.
  const bool showProgress =
      !options.Quiet && !options.DryRun && platform::IsTerminal(platform::Stream::Err);
  TerminalObserver observer(showProgress, options.DryRun);
  platform::InstallStopSignals();
  // Asks for the signal at each check, so the rewrite learns of a stop by polling.
  const engine::StopToken stop([] { return platform::StopSignal() != 0; });

  engine::RewriteRequest request;
  request.Base = options.Base;
  request.Output = options.Output;
  request.Sources = options.Replacements;
  request.AllowResize = options.Resize;
  request.DryRun = options.DryRun;
  request.Effort = options.Effort;
  request.Jobs = options.Jobs ? options.Jobs : platform::AvailableProcessors();
  // Every outcome but Stopped returns from inside the switch; Stopped breaks out to the ending
  // below it.
  switch (engine::RewriteArchive(request, stop, observer)) {
    case engine::RewriteOutcome::Written:
      observer.Finished();
      return kExitOk;
    // The table has already been written by observer.Planned during the call.
    case engine::RewriteOutcome::Planned:
      return kExitOk;
    case engine::RewriteOutcome::Refused:
    // Nothing is printed here for either outcome: faults reach stderr through observer.Faulted.
    case engine::RewriteOutcome::Failed:
      return kExitFailure;
    case engine::RewriteOutcome::Stopped:
      break;
  }
  // Ends the progress line first, so that the closing word does not land on it.
  observer.HideProgress();
  Err(InterruptEchoWipe() + messages::kStopped + "\n");
  return StoppedExitStatus();
}

int Run(const std::vector<std::string>& args) {
  ParseResult parsed = ParseCommandLine(args);
  // Tested before Do, because the Options beside an error are defaults and their action is
  // Replace.
  if (!parsed.Error.empty()) {
    Err(UsageLines("wav2pcs", parsed.Error));
    return kExitUsage;
  }
  switch (parsed.Parsed.Do) {
    case Options::Action::Help:
      platform::WriteText(platform::Stream::Out, Usage());
      return kExitOk;
    case Options::Action::Version:
      // The macro has to be a string literal, since it is joined to its neighbours at compile
      // time. wav2pcs shows the same version as pcs2wav.
      platform::WriteText(platform::Stream::Out, "wav2pcs " PCS2WAV_VERSION "\n");
      return kExitOk;
    case Options::Action::Replace:
      break;
  }
  return Replace(parsed.Parsed);
}

}  // namespace

// Run hands its status back on every path, so CheckedExit has the last word on the exit status
// once all output is written.
int main(int argc, char** argv) {
  platform::PrepareStandardStreams();
  return CheckedExit(Run(platform::CommandLineArguments(argc, argv)), "wav2pcs");
}
