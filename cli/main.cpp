// pcs2wav: the voice archive converter for batch and scripted use.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/ExitStatus.h"
#include "cli/FaultReport.h"
#include "cli/TerminalObserver.h"
#include "engine/archive/ArchiveIndex.h"
#include "engine/archive/EntryName.h"
#include "engine/archive/EntrySelection.h"
#include "engine/extract/ArchiveWalk.h"
#include "messages/FaultText.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/StopSignals.h"

namespace {

using cli::kExitFailure;
using cli::kExitOk;
using cli::kExitUsage;

void Err(const std::string& text) { platform::WriteText(platform::Stream::Err, text); }

// The -e choice, noting which of its choices took an entry.
bool Chosen(engine::EntrySelection& entries, const engine::IndexedEntry& entry) {
  return entries.Choose(entry.Index, engine::ReadableName(entry.Name()));
}

std::string ListedRow(const engine::IndexedEntry& entry) {
  std::string row = std::to_string(entry.Index) + "\t" + engine::ReadableName(entry.Name()) + "\t" +
                    std::to_string(entry.Record.DataSize);
  switch (entry.Kind) {
    case engine::EntryKind::Sound: {
      const engine::SoundHeader& format = entry.Format;
      row += "\tsound\t" + std::to_string(format.Channels) + "\t" +
             std::to_string(format.SampleRate) + "\t" + std::to_string(entry.Samples());
      if (format.Channels > 0 && format.SampleRate > 0) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "\t%.3f",
                      static_cast<double>(entry.Samples()) / format.Channels / format.SampleRate);
        row += seconds;
      }
      break;
    }
    case engine::EntryKind::Other:
      row += "\tother";
      break;
    case engine::EntryKind::Broken:
      row += "\tbroken";
      break;
  }
  return row + "\n";
}

// One line per chosen directory entry; false when the archive could not be
// read to its end or an entry is broken.
bool ListArchive(const std::string& path, engine::EntrySelection& entries) {
  std::variant<engine::Archive, engine::Fault> opened = engine::Archive::Open(path);
  if (const auto* fault = std::get_if<engine::Fault>(&opened)) {
    Err(cli::FaultLines(*fault, "pcs2wav"));
    return false;
  }
  std::string out = "index\tname\tsize\ttype\tchannels\trate\tsamples\tseconds\n";
  bool ok = true;
  const std::optional<engine::Fault> end = engine::ScanDirectory(
      std::get<engine::Archive>(opened), [&](const engine::IndexedEntry& entry) {
        if (!Chosen(entries, entry)) return true;
        out += ListedRow(entry);
        ok &= entry.Kind != engine::EntryKind::Broken;
        return true;
      });
  if (end) Err(messages::NoticeText(*end) + "\n");
  platform::WriteText(platform::Stream::Out, out);
  return ok && !end;
}

// A message for each -e choice that took no entry; false when there was one.
bool AllChoicesUsed(const engine::EntrySelection& entries) {
  const std::vector<std::string> unused = entries.Unused();
  for (const std::string& choice : unused) Err("pcs2wav: no entry matches '" + choice + "'\n");
  return unused.empty();
}

int Convert(cli::Options& options) {
  if (platform::ExistsAsNonFolder(options.OutputDir)) {
    Err("pcs2wav: '" + options.OutputDir + "' is not a folder\n");
    return kExitFailure;
  }
  const bool showProgress = !options.Quiet && platform::IsTerminal(platform::Stream::Err);
  cli::TerminalObserver observer(showProgress, options.Archives.size() > 1);
  platform::InstallStopSignals();
  const engine::StopToken stop([] { return platform::StopSignal() != 0; });
  engine::ConversionRequest request;
  request.OutputDir = options.OutputDir;
  // The folder itself is created once the first archive has opened.
  request.CreateOutputDir = true;
  request.Options.Jobs = options.Jobs ? options.Jobs : platform::AvailableProcessors();
  request.Options.Choose = [&](const engine::IndexedEntry& entry) {
    return Chosen(options.Entries, entry);
  };
  bool failed = false;
  for (const std::string& archive : options.Archives) {
    observer.SetArchive(archive);
    request.ArchivePath = archive;
    const engine::WalkResult result = engine::ConvertArchive(request, stop, observer);
    observer.FinishProgress();
    switch (result.Outcome) {
      case engine::WalkOutcome::Completed:
        break;
      case engine::WalkOutcome::Stopped:
        observer.ShowSummary();
        Err(std::string(messages::kStopped) + "\n");
        return 128 + platform::StopSignal();
      case engine::WalkOutcome::Failed:
        failed = true;
        break;
      case engine::WalkOutcome::Fatal:
        return kExitFailure;
    }
    if (result.EntriesPassedOver > 0) failed = true;
  }
  if (!AllChoicesUsed(options.Entries)) failed = true;
  observer.ShowSummary();
  if (showProgress && !failed) Err(std::string(messages::kFinished) + "\n");
  return failed ? kExitFailure : kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
  cli::ParseResult parsed = cli::ParseCommandLine(args);
  if (!parsed.Error.empty()) {
    Err("pcs2wav: " + parsed.Error + "\nTry 'pcs2wav --help' for more information.\n");
    return kExitUsage;
  }
  cli::Options& options = parsed.Parsed;
  switch (options.Do) {
    case cli::Options::Action::Help:
      platform::WriteText(platform::Stream::Out, cli::kUsage);
      return kExitOk;
    case cli::Options::Action::Version:
      platform::WriteText(platform::Stream::Out, "pcs2wav " PCS2WAV_VERSION "\n");
      return kExitOk;
    case cli::Options::Action::List: {
      bool ok = true;
      // Several tables are each headed with their archive's path.
      const bool headed = options.Archives.size() > 1;
      for (std::size_t i = 0; i < options.Archives.size(); ++i) {
        if (headed)
          platform::WriteText(platform::Stream::Out, (i ? "\n" : "") + options.Archives[i] + ":\n");
        ok &= ListArchive(options.Archives[i], options.Entries);
      }
      ok &= AllChoicesUsed(options.Entries);
      return ok ? kExitOk : kExitFailure;
    }
    case cli::Options::Action::Convert:
      break;
  }
  return Convert(options);
}
