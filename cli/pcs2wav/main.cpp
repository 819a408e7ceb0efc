// pcs2wav: the voice archive converter for batch and scripted use.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/common/ExitStatus.h"
#include "cli/common/FaultReport.h"
#include "cli/common/ProgressDisplay.h"
#include "cli/common/StreamCheck.h"
#include "cli/pcs2wav/ArchiveListing.h"
#include "cli/pcs2wav/CommandLine.h"
#include "cli/pcs2wav/EntryToStdout.h"
#include "cli/pcs2wav/TerminalObserver.h"
#include "engine/archive/ArchiveIndex.h"
#include "engine/archive/EntrySelection.h"
#include "engine/extract/ArchiveWalk.h"
#include "messages/FaultText.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/StopSignals.h"

namespace {

using namespace cli;
using namespace cli::pcs2wav;

void Err(const std::string& text) { platform::WriteText(platform::Stream::Err, text); }

int Convert(Options& options) {
  // Tested once, before any archive is opened. A path that does not exist yet passes, as the
  // folder may still be created.
  if (platform::ExistsAsNonFolder(options.OutputDir)) {
    Err("pcs2wav: '" + options.OutputDir + "' is not a folder\n");
    return kExitFailure;
  }
  // Progress is drawn on stderr, so that is the stream tested: redirecting stdout does not turn it
  // off.
  const bool showProgress = !options.Quiet && platform::IsTerminal(platform::Stream::Err);
  TerminalObserver observer(showProgress, options.Archives.size() > 1);
  platform::InstallStopSignals();
  // The token asks for the signal anew at each check, so a stop is noticed by polling and the walk
  // can end in an orderly way.
  const engine::StopToken stop([] { return platform::StopSignal() != 0; });
  engine::ConversionRequest request;
  request.OutputDir = options.OutputDir;
  // The folder itself is created once the first archive has opened.
  request.CreateOutputDir = true;
  // On a machine with 8 processors, Jobs 0 becomes 8, while a given 3 stays 3.
  request.Options.Jobs = options.Jobs ? options.Jobs : platform::AvailableProcessors();
  // Holds `options` by reference, so all the archives share one selection and AllChoicesUsed can
  // judge it after the loop.
  request.Options.Choose = [&](const engine::IndexedEntry& entry) {
    return options.Entries.Choose(entry);
  };
  bool failed = false;
  for (const std::string& archive : options.Archives) {
    observer.SetArchive(archive);
    // One request serves every archive; this path is the only field that changes between rounds.
    request.ArchivePath = archive;
    const engine::WalkResult result = engine::ConvertArchive(request, stop, observer);
    // Ends the progress line whatever the outcome, before anything else is written to stderr.
    observer.FinishProgress();
    switch (result.Outcome) {
      case engine::WalkOutcome::Completed:
        break;
      // Returns without AllChoicesUsed: a choice may belong to an archive that was not reached.
      case engine::WalkOutcome::Stopped:
        observer.ShowSummary();
        Err(InterruptEchoWipe() + messages::kStopped + "\n");
        return StoppedExitStatus();
      case engine::WalkOutcome::Failed:
        failed = true;
        break;
      // Unlike Failed, which goes on to the next archive, this gives up the remaining archives and
      // the summary.
      case engine::WalkOutcome::Fatal:
        return kExitFailure;
    }
    // A walk can complete and still have left entries out. If the second of three archives passes
    // over one entry, the third is still converted, but the status is kExitFailure.
    if (result.EntriesPassedOver > 0) failed = true;
  }
  // Asked only after the last archive, since a choice may match an entry in that one alone.
  if (!AllChoicesUsed(options.Entries)) failed = true;
  observer.ShowSummary();
  if (showProgress && !failed) Err(std::string(messages::kFinished) + "\n");
  return failed ? kExitFailure : kExitOk;
}

int Run(const std::vector<std::string>& args) {
  ParseResult parsed = ParseCommandLine(args);
  // Has to be tested before Do is used: an Options left at its defaults says Convert.
  if (!parsed.Error.empty()) {
    Err(UsageLines("pcs2wav", parsed.Error));
    return kExitUsage;
  }
  Options& options = parsed.Parsed;
  switch (options.Do) {
    case Options::Action::Help:
      platform::WriteText(platform::Stream::Out, Usage());
      return kExitOk;
    case Options::Action::Version:
      platform::WriteText(platform::Stream::Out, "pcs2wav " PCS2WAV_VERSION "\n");
      return kExitOk;
    case Options::Action::List: {
      bool ok = ListArchives(options.Archives, options.Entries,
                             options.Json ? ListingFormat::Json : ListingFormat::Table);
      // Cut short by stdout, whose failure CheckedExit tells: the choices
      // not reached are not at fault.
      if (platform::StreamFailed(platform::Stream::Out)) return kExitOk;
      // &= still makes the call when the listing has failed, so unused choices are told as well.
      ok &= AllChoicesUsed(options.Entries);
      return ok ? kExitOk : kExitFailure;
    }
    case Options::Action::ToStdout:
      return EntryToStdout(options);
    case Options::Action::Convert:
      break;
  }
  return Convert(options);
}

}  // namespace

// The streams are prepared before anything is written. Run returns its status instead of exiting,
// so that CheckedExit comes last on every path and can tell a failed stdout.
int main(int argc, char** argv) {
  platform::PrepareStandardStreams();
  return cli::CheckedExit(Run(platform::CommandLineArguments(argc, argv)), "pcs2wav");
}
