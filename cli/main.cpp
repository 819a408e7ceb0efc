// pcs2wav: the voice archive converter for batch and scripted use.
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/ExitStatus.h"
#include "cli/TerminalHost.h"
#include "engine/archive/ArchiveListing.h"
#include "engine/archive/EntrySelection.h"
#include "engine/base/Messages.h"
#include "engine/extract/VoiceArchive.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Process.h"

namespace {

using cli::kExitFailure;
using cli::kExitOk;
using cli::kExitUsage;

void Err(const std::string& text) { platform::WriteText(platform::Stream::Err, text); }

// One line per directory entry; returns false when the archive could not be
// read to its end or an entry is broken.
bool ListArchive(const std::string& path, engine::EntrySelection& entries) {
  auto listed = engine::ListArchive(path, [&](std::uint32_t index, std::string_view name) {
    return entries.Choose(index, name);
  });
  if (const auto* fault = std::get_if<engine::Fault>(&listed)) {
    Err(engine::NoticeText(*fault) + "\n");
    if (!fault->reason.empty()) Err(fault->reason + "\n");
    return false;
  }
  const engine::ArchiveListing& listing = std::get<engine::ArchiveListing>(listed);
  bool ok = !listing.end;
  if (listing.end) Err(engine::NoticeText(*listing.end) + "\n");
  std::string out = "index\tname\tsize\ttype\tchannels\trate\tsamples\tseconds\n";
  for (const engine::EntryDescription& entry : listing.entries) {
    out += std::to_string(entry.index) + "\t" + entry.name + "\t" + std::to_string(entry.size);
    if (const auto* sound = std::get_if<engine::SoundFacts>(&entry.kind)) {
      out += "\tsound\t" + std::to_string(sound->channels) + "\t" +
             std::to_string(sound->sampleRate) + "\t" + std::to_string(sound->samples);
      if (sound->seconds) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "\t%.3f", *sound->seconds);
        out += seconds;
      }
    } else if (std::holds_alternative<engine::OtherData>(entry.kind)) {
      out += "\tother";
    } else {
      out += "\tbroken";
      ok = false;
    }
    out += "\n";
  }
  platform::WriteText(platform::Stream::Out, out);
  return ok;
}

// A message for each -e choice that took no entry; false when there was one.
bool AllChoicesUsed(const engine::EntrySelection& entries) {
  const std::vector<std::string> unused = entries.Unused();
  for (const std::string& choice : unused) Err("pcs2wav: no entry matches '" + choice + "'\n");
  return unused.empty();
}

int Convert(const cli::Options& options) {
  std::string outputDir = options.outputDir;
  if (platform::ExistsAsNonFolder(outputDir)) {
    Err("pcs2wav: '" + outputDir + "' is not a folder\n");
    return kExitFailure;
  }
  // The folder itself is created once the first archive has opened.
  if (outputDir.back() != '/' && outputDir.back() != '\\') outputDir += '/';

  const bool showProgress = !options.quiet && platform::IsTerminal(platform::Stream::Err);
  const unsigned jobs = options.jobs ? options.jobs : platform::AvailableProcessors();
  engine::EntrySelection entries = options.entries;
  cli::TerminalHost host(outputDir, showProgress, options.archives.size() > 1, entries);
  cli::TerminalHost::InstallStopHandler();
  bool failed = false;
  for (const std::string& archive : options.archives) {
    host.SetArchive(archive);
    const engine::WalkResult result = engine::ConvertArchiveParallel(host, jobs);
    host.FinishProgress();
    switch (result.outcome) {
      case engine::WalkOutcome::Completed:
        break;
      case engine::WalkOutcome::Stopped:
        host.ShowSummary();
        Err(std::string(engine::messages::kStopped) + "\n");
        return cli::TerminalHost::StoppedExitStatus();
      case engine::WalkOutcome::Failed:
        failed = true;
        break;
      case engine::WalkOutcome::Fatal:
        return kExitFailure;
    }
    if (result.entriesPassedOver > 0) failed = true;
  }
  if (!AllChoicesUsed(entries)) failed = true;
  host.ShowSummary();
  if (showProgress && !failed) Err(std::string(engine::messages::kFinished) + "\n");
  return failed ? kExitFailure : kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
  const cli::ParseResult parsed = cli::ParseCommandLine(args);
  if (!parsed.options) {
    Err("pcs2wav: " + parsed.error + "\nTry 'pcs2wav --help' for more information.\n");
    return kExitUsage;
  }
  const cli::Options& options = *parsed.options;
  switch (options.action) {
    case cli::Options::Action::Help:
      platform::WriteText(platform::Stream::Out, cli::kUsage);
      return kExitOk;
    case cli::Options::Action::Version:
      platform::WriteText(platform::Stream::Out, "pcs2wav " PCS2WAV_VERSION "\n");
      return kExitOk;
    case cli::Options::Action::List: {
      bool ok = true;
      engine::EntrySelection entries = options.entries;
      // Several tables are each headed with their archive's path.
      const bool headed = options.archives.size() > 1;
      for (std::size_t i = 0; i < options.archives.size(); ++i) {
        if (headed)
          platform::WriteText(platform::Stream::Out, (i ? "\n" : "") + options.archives[i] + ":\n");
        ok &= ListArchive(options.archives[i], entries);
      }
      ok &= AllChoicesUsed(entries);
      return ok ? kExitOk : kExitFailure;
    }
    case cli::Options::Action::Convert:
      break;
  }
  return Convert(options);
}
