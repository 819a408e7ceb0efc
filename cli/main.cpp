// pcs2wav: the voice archive converter for batch and scripted use.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/TerminalHost.h"
#include "engine/ArchiveReader.h"
#include "engine/EntrySelection.h"
#include "engine/Messages.h"
#include "engine/OutputName.h"
#include "engine/ParallelWalk.h"
#include "engine/SoundEntry.h"
#include "engine/VoiceArchive.h"
#include "engine/WalkSteps.h"
#include "vcl/Console.h"
#include "vcl/Files.h"
#include "vcl/SysUtils.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr char kStopped[] = "変換中止しました。";
constexpr char kFinished[] = "変換終了しました。";

void Err(const std::string& text) { vcl::WriteText(vcl::Stream::Err, text); }

// One line per directory entry; returns false when the archive could not be
// read to its end.
bool ListArchive(const std::string& path, engine::EntrySelection& entries) {
  using engine::ArchiveReader;
  ArchiveReader archive;
  if (const auto status = archive.Open(path); status != ArchiveReader::OpenStatus::Ok) {
    const std::string reason =
        status == ArchiveReader::OpenStatus::CannotOpen ? vcl::LastFileError() : std::string();
    Err(engine::OpenFailureNotice(status, path) + "\n");
    if (!reason.empty()) Err(reason + "\n");
    return false;
  }
  bool ok = true;
  std::string out = "index\tname\tsize\ttype\tchannels\trate\tsamples\tseconds\n";
  engine::DirectoryRecord record;
  std::string rawName;
  for (std::uint32_t index = 0; index < archive.Header().EntryCount; ++index) {
    auto status = archive.NextRecord(record, rawName);
    if (status == ArchiveReader::RecordStatus::Truncated) {
      Err(engine::messages::kBrokenArchive + path + "\n");
      ok = false;
      break;
    }
    if (status == ArchiveReader::RecordStatus::ReadError) {
      Err(engine::messages::kReadError + path + "\n");
      ok = false;
      break;
    }
    const std::string name = engine::ReadableName(status == ArchiveReader::RecordStatus::NameTooLong
                                                      ? std::string_view(rawName)
                                                      : record.EntryName());
    if (!entries.Choose(index, name)) continue;
    std::string line = std::to_string(index) + "\t" + name + "\t" + std::to_string(record.DataSize);
    engine::DataBlock head;
    if (status == ArchiveReader::RecordStatus::NameTooLong ||
        archive.LoadBlock(record, head, engine::SoundHeader::kSize) !=
            ArchiveReader::BlockStatus::Ok) {
      line += "\tbroken";
      ok = false;
    } else if (!engine::IsSoundEntry(head.View())) {
      line += "\tother";
    } else if (auto format = engine::ParseSoundHeader(head.View())) {
      const std::uint64_t samples = 2ull * (record.DataSize - engine::SoundHeader::kSize);
      line += "\tsound\t" + std::to_string(format->Channels) + "\t" +
              std::to_string(format->SampleRate) + "\t" + std::to_string(samples);
      if (format->Channels > 0 && format->SampleRate > 0) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "\t%.3f",
                      static_cast<double>(samples) / format->Channels / format->SampleRate);
        line += seconds;
      }
    } else {
      line += "\tbroken";
      ok = false;
    }
    out += line + "\n";
  }
  vcl::WriteText(vcl::Stream::Out, out);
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
  if (vcl::ExistsAsNonFolder(outputDir)) {
    Err("pcs2wav: '" + outputDir + "' is not a folder\n");
    return kExitFailure;
  }
  // The folder itself is created once the first archive has opened.
  if (outputDir.back() != '/' && outputDir.back() != '\\') outputDir += '/';

  const bool showProgress = !options.quiet && vcl::IsTerminal(vcl::Stream::Err);
  const unsigned jobs = options.jobs ? options.jobs : vcl::AvailableProcessors();
  engine::EntrySelection entries = options.entries;
  cli::TerminalHost host(outputDir, showProgress, options.archives.size() > 1, entries);
  cli::TerminalHost::InstallStopHandler();
  bool failed = false;
  for (const std::string& archive : options.archives) {
    host.SetArchive(archive);
    // One job is the window's own walk, entry by entry.
    const engine::WalkResult result =
        jobs == 1 ? engine::ConvertArchive(host) : engine::ConvertArchiveParallel(host, jobs);
    host.FinishProgress();
    switch (result.outcome) {
      case engine::WalkOutcome::Completed:
        break;
      case engine::WalkOutcome::Stopped:
        host.ShowSummary();
        Err(std::string(kStopped) + "\n");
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
  if (showProgress && !failed) Err(std::string(kFinished) + "\n");
  return failed ? kExitFailure : kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = vcl::CommandLineArguments(argc, argv);
  const cli::ParseResult parsed = cli::ParseCommandLine(args);
  if (!parsed.options) {
    Err("pcs2wav: " + parsed.error + "\nTry 'pcs2wav --help' for more information.\n");
    return kExitUsage;
  }
  const cli::Options& options = *parsed.options;
  switch (options.action) {
    case cli::Options::Action::Help:
      vcl::WriteText(vcl::Stream::Out, cli::kUsage);
      return kExitOk;
    case cli::Options::Action::Version:
      vcl::WriteText(vcl::Stream::Out, "pcs2wav " PCS2WAV_VERSION "\n");
      return kExitOk;
    case cli::Options::Action::List: {
      bool ok = true;
      engine::EntrySelection entries = options.entries;
      // Several tables are each headed with their archive's path.
      const bool headed = options.archives.size() > 1;
      for (std::size_t i = 0; i < options.archives.size(); ++i) {
        if (headed) vcl::WriteText(vcl::Stream::Out, (i ? "\n" : "") + options.archives[i] + ":\n");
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
