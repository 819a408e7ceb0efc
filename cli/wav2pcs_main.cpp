// wav2pcs: new voices into a copy of a voice archive.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/ExitStatus.h"
#include "cli/ProgressDisplay.h"
#include "cli/TerminalHost.h"
#include "cli/Wav2PcsCommandLine.h"
#include "engine/archive/ArchiveDirectory.h"
#include "engine/archive/ArchiveReader.h"
#include "engine/archive/DirectoryMap.h"
#include "engine/base/Messages.h"
#include "engine/codec/WaveReader.h"
#include "engine/extract/OutputName.h"
#include "engine/rewrite/ArchiveRewrite.h"
#include "engine/rewrite/ReplacementMatch.h"
#include "platform/Console.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"
#include "platform/FolderListing.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/StopSignals.h"

namespace {

using namespace cli;

void Err(const std::string& text) { platform::WriteText(platform::Stream::Err, text); }
void Problem(const std::string& text) { Err("wav2pcs: " + text + "\n"); }
// The engine's own message for a fault, then the system's reason, if any.
void ShowFault(const engine::Fault& fault) {
  Err(engine::NoticeText(fault) + "\n");
  if (!fault.reason.empty()) Err(fault.reason + "\n");
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

// INDEX=FILE: digits, then '='.
std::optional<engine::ReplacementFile> IndexForm(const std::string& operand, std::string& error) {
  const std::size_t equals = operand.find('=');
  if (equals == std::string::npos || equals == 0 ||
      operand.find_first_not_of("0123456789") != equals) {
    return std::nullopt;
  }
  const std::string digits = operand.substr(0, equals);
  if (digits.size() > 10 || std::stoull(digits) > 0xFFFFFFFFull) {
    error = "no entry index '" + digits + "'";
    return std::nullopt;
  }
  engine::ReplacementFile file;
  file.Path = operand.substr(equals + 1);
  file.Name = platform::ExtractFileName(file.Path);
  file.Index = static_cast<std::uint32_t>(std::stoull(digits));
  if (file.Path.empty()) error = "no file after '" + operand + "'";
  return file;
}

// Every replacement operand as the files it stands for; false after a message.
bool GatherFiles(const std::vector<std::string>& operands,
                 std::vector<engine::ReplacementFile>& files) {
  bool ok = true;
  for (const std::string& operand : operands) {
    std::string error;
    if (auto indexed = IndexForm(operand, error); indexed || !error.empty()) {
      if (!error.empty()) {
        Problem(error);
        ok = false;
      } else {
        files.push_back(*indexed);
      }
      continue;
    }
    if (!platform::IsFolder(operand)) {
      files.push_back({operand, platform::ExtractFileName(operand), std::nullopt});
      continue;
    }
    const auto listed = platform::ListFilesBelow(operand);
    if (!listed) {
      Problem("cannot read the folder '" + operand + "'");
      ok = false;
      continue;
    }
    std::string folder = operand;
    if (folder.back() != '/' && folder.back() != platform::PathDelim) folder += '/';
    std::size_t found = 0;
    for (const std::string& relative : *listed) {
      if (!engine::HasWaveExtension(relative)) continue;
      files.push_back({folder + relative, relative, std::nullopt});
      ++found;
    }
    if (found == 0) {
      Problem("the folder '" + operand + "' holds no .wav file");
      ok = false;
    }
  }
  return ok;
}

std::string WaveProblem(engine::WaveStatus status, const std::string& path,
                        const engine::WaveLayout& layout, const engine::MappedEntry& entry) {
  using engine::WaveStatus;
  switch (status) {
    case WaveStatus::Ok:
      break;
    case WaveStatus::NotWave:
      return "'" + path + "' is no RIFF/WAVE file";
    case WaveStatus::OtherContainer:
      return "'" + path + "' is " + layout.Container + ", not a RIFF/WAVE file. " +
             engine::ConversionCommands(entry, path);
    case WaveStatus::Truncated:
      return "'" + path +
             "' is truncated: its RIFF size or a chunk claims more than the file holds";
    case WaveStatus::NoFormat:
      return "'" + path + "' has no format chunk (\"fmt \")";
    case WaveStatus::BadFormat:
      return "'" + path + "' has a malformed format chunk";
    case WaveStatus::NoData:
      return "'" + path + "' has no data chunk";
    case WaveStatus::PartialSample:
      return "'" + path + "' has " + std::to_string(layout.DataSize) +
             " bytes of samples, not a whole number of " +
             std::to_string(layout.Format.BlockAlign) + "-byte sample frames";
    case WaveStatus::ReadError:
    case WaveStatus::NoMemory:
      break;  // shown as the engine's own messages
  }
  return {};
}

void ReportWave(engine::WaveStatus status, const std::string& path,
                const engine::WaveLayout& layout, const engine::MappedEntry& entry) {
  if (status == engine::WaveStatus::ReadError) {
    ShowFault({engine::FaultCode::ReadError, path, {}});
  } else if (status == engine::WaveStatus::NoMemory) {
    ShowFault({engine::FaultCode::NoMemory, {}, {}});
  } else {
    Problem(WaveProblem(status, path, layout, entry));
  }
}

// Each replacement's samples, read again when its block's encoding starts.
engine::WaveStatus LoadSamples(const engine::Replacement& replacement,
                               std::vector<std::int16_t>& samples) {
  const auto input = platform::OpenInputFile(replacement.Source);
  if (!input) return engine::WaveStatus::ReadError;
  return engine::ReadReplacementSamples(*input, replacement, samples);
}

int Replace(const Wav2PcsOptions& options) {
  const bool showProgress =
      !options.quiet && !options.dryRun && platform::IsTerminal(platform::Stream::Err);
  std::optional<ProgressDisplay> progress;
  if (showProgress) {
    progress.emplace(
        [](std::string_view text) { platform::WriteText(platform::Stream::Err, text); },
        [] { return platform::TerminalColumns(platform::Stream::Err); });
  }
  auto hideProgress = [&] {
    if (progress) progress->Hide();
  };
  TerminalHost::InstallStopHandler();
  auto stopRequested = [] { return platform::StopSignal() != 0; };
  auto stopped = [&] {
    if (!stopRequested()) return false;
    hideProgress();
    Err(std::string(engine::messages::kStopped) + "\n");
    return true;
  };
  auto fail = [&](const engine::Fault& fault) {
    hideProgress();
    ShowFault(fault);
    return kExitFailure;
  };

  engine::ArchiveReader archive;
  if (const auto fault = engine::OpenArchive(archive, options.base)) {
    ShowFault(*fault);
    return kExitFailure;
  }
  engine::DirectoryMap directory;
  if (const auto fault = engine::ReadDirectoryMap(archive, directory, options.base)) {
    ShowFault(*fault);
    return kExitFailure;
  }
  // The archive stays open: its bytes are copied from the file whose
  // directory was read, whatever the path names meanwhile.
  platform::InputFile* const base = archive.File();
  if (!options.output.empty()) {
    const auto out = platform::IdentifyFile(options.output);
    if (out && out == archive.Identity()) {
      Problem("the output '" + options.output + "' is the base archive '" + options.base +
              "'; the base is never changed, so give another name");
      return kExitFailure;
    }
  }

  std::vector<engine::ReplacementFile> files;
  if (!GatherFiles(options.replacements, files)) return kExitFailure;
  const engine::MatchResult matched = engine::MatchReplacements(directory, files);
  for (const std::string& problem : matched.Problems) Problem(problem);
  if (!matched.Problems.empty()) return kExitFailure;

  // Every file checked before any is encoded; the samples are read later,
  // each when its block is encoded.
  std::vector<engine::Replacement> replacements;
  bool ok = true;
  for (const engine::ReplacementMatch& match : matched.Matches) {
    if (stopped()) return TerminalHost::StoppedExitStatus();
    const std::string& path = files[match.File].Path;
    const auto input = platform::OpenInputFile(path);
    if (!input) {
      ShowFault({engine::FaultCode::OpenError, path, platform::LastFileError()});
      ok = false;
      continue;
    }
    const engine::MappedEntry& entry = directory.Entries[match.Entry];
    engine::WaveLayout layout;
    engine::WaveStatus status = engine::ReadWaveLayout(*input, layout);
    if (status != engine::WaveStatus::Ok) {
      ReportWave(status, path, layout, entry);
      ok = false;
      continue;
    }
    if (auto refusal = engine::CheckReplacementFormat(layout.Format, entry, path)) {
      Problem(*refusal);
      ok = false;
      continue;
    }
    replacements.push_back({match.Entry, path, layout.DataSize / 2});
  }
  if (!ok) return kExitFailure;

  engine::RewritePlan plan;
  const std::vector<std::string> problems =
      engine::PlanRewrite(directory, base->Size(), replacements, options.resize, plan);
  for (const std::string& problem : problems) Problem(problem);
  if (!problems.empty()) return kExitFailure;

  if (options.dryRun) {
    std::string out = "index\tname\tfile\tseconds\tblock\n";
    for (const engine::PlannedBlock& block : plan.Blocks) {
      const engine::MappedEntry& entry = directory.Entries[block.Entry];
      const engine::Replacement& replacement = replacements[block.Replacement];
      const std::uint64_t samples = replacement.Samples;
      std::string how = block.Appended
                            ? "new at the end, was " +
                                  Seconds(engine::EntrySeconds(entry, entry.Samples())) + " s"
                        : samples < entry.Samples()
                            ? "in place, padded to " +
                                  Seconds(engine::EntrySeconds(entry, entry.Samples())) + " s"
                            : "in place";
      out += std::to_string(entry.Index) + "\t" + engine::ReadableName(entry.RawName) + "\t" +
             replacement.Source + "\t" + Seconds(engine::EntrySeconds(entry, samples)) + "\t" +
             how + "\n";
    }
    platform::WriteText(platform::Stream::Out, out);
    return kExitOk;
  }

  // The whole of -o is the user's own choice, so its folder is followed as
  // the system finds it; only the file itself is created in it.
  const std::size_t cut =
      options.output.find_last_of(std::string(platform::kFolderDelimiters) + "/");
  const std::string folder = cut == std::string::npos ? "." : options.output.substr(0, cut + 1);
  const std::string name =
      cut == std::string::npos ? options.output : options.output.substr(cut + 1);
  const auto output = platform::CreateOutputFile(folder, name, archive.Identity());
  if (!output) {
    return fail({engine::FaultCode::OpenError, options.output, platform::LastFileError()});
  }

  // One entry done of the progress line per block whose codes are chosen.
  if (progress) progress->Begin(static_cast<std::uint32_t>(plan.Blocks.size()));
  std::size_t shownDone = 0, shownCurrent = SIZE_MAX;
  std::uint64_t shownBytes = 0;
  const unsigned jobs = options.jobs ? options.jobs : platform::AvailableProcessors();
  const engine::RewriteResult written = engine::WriteRewrite(
      directory, plan, replacements, LoadSamples, options.effort, jobs, *base, *output,
      [&](std::size_t done, std::size_t current, std::uint64_t bytes) {
        if (progress) {
          progress->PartWritten(bytes - shownBytes);
          shownBytes = bytes;
          for (; shownDone < done; ++shownDone) progress->EntryDone();
          if (current != shownCurrent && current < plan.Blocks.size()) {
            shownCurrent = current;
            progress->EntryStarted(
                engine::ReadableName(directory.Entries[plan.Blocks[current].Entry].RawName));
          }
        }
        return !stopRequested();
      });
  switch (written.Status) {
    case engine::RewriteStatus::Ok:
      break;
    case engine::RewriteStatus::Stopped:
      break;
    case engine::RewriteStatus::NoMemory:
      return fail({engine::FaultCode::NoMemory, {}, {}});
    case engine::RewriteStatus::ReadError:
      return fail({engine::FaultCode::ReadError, options.base, {}});
    case engine::RewriteStatus::WriteError:
      return fail({engine::FaultCode::WriteError, options.output, {}});
    case engine::RewriteStatus::SourceError: {
      hideProgress();
      const engine::Replacement& replacement = replacements[written.Replacement];
      ReportWave(written.Wave, replacement.Source, {}, directory.Entries[replacement.Entry]);
      return kExitFailure;
    }
  }
  if (written.Status == engine::RewriteStatus::Stopped || stopped()) {
    stopped();
    return TerminalHost::StoppedExitStatus();
  }
  if (progress) {
    progress->PartWritten(plan.NewSize - shownBytes);
    for (; shownDone < plan.Blocks.size(); ++shownDone) progress->EntryDone();
  }
  if (!output->Commit()) return fail({engine::FaultCode::WriteError, options.output, {}});
  if (progress) {
    progress->FileWritten(plan.NewSize);
    progress->Hide();
    Err(SummaryLine(progress->FilesWritten(), progress->BytesWritten(),
                    progress->SecondsSinceStart()) +
        "\n" + engine::messages::kFinished + "\n");
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
  const Wav2PcsParseResult parsed = ParseWav2PcsCommandLine(args);
  if (!parsed.options) {
    Err("wav2pcs: " + parsed.error + "\nTry 'wav2pcs --help' for more information.\n");
    return kExitUsage;
  }
  switch (parsed.options->action) {
    case Wav2PcsOptions::Action::Help:
      platform::WriteText(platform::Stream::Out, Wav2PcsUsage());
      return kExitOk;
    case Wav2PcsOptions::Action::Version:
      platform::WriteText(platform::Stream::Out, "wav2pcs " PCS2WAV_VERSION "\n");
      return kExitOk;
    case Wav2PcsOptions::Action::Replace:
      break;
  }
  return Replace(*parsed.options);
}
