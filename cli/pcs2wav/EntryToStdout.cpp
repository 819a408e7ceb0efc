/*
 * Writes the WAV bytes of a single sound entry to stdout in two passes. The first opens the
 * archives in turn, tells their faults on stderr and counts the chosen sound entries over all of
 * them, keeping the archive of the first one open in Chosen. When that count is exactly one, the
 * second pass switches stdout to binary and has StreamEntry push the entry through StdoutSink. A
 * wrong count therefore ends with stdout still empty, and a fault told in either pass makes the
 * status kExitFailure.
 */
#include "cli/pcs2wav/EntryToStdout.h"

#include <optional>
#include <span>
#include <string>
#include <variant>

#include "cli/common/ExitStatus.h"
#include "cli/common/FaultReport.h"
#include "engine/archive/ArchiveIndex.h"
#include "engine/extract/ChosenEntries.h"
#include "engine/extract/EntryStream.h"
#include "platform/Console.h"

namespace cli::pcs2wav {
namespace {

void Err(const std::string& text) { platform::WriteText(platform::Stream::Err, text); }

void Usage(const std::string& problem) { Err(UsageLines("pcs2wav", problem)); }

class StdoutSink final : public engine::ByteSink {
 public:
  // The stream's failure is told once, by CheckedExit: no reason here.
  platform::Status Take(std::span<const std::uint8_t> bytes) override {
    platform::WriteBytes(bytes.data(), bytes.size());
    // The outcome is read from the stream's own state after the write, so a failure left by an
    // earlier write ends the entry here too.
    if (platform::StreamFailed(platform::Stream::Out)) return platform::Status::Failure({});
    return {};
  }
};

// The archive that holds the chosen entry, kept open with its index.
struct Chosen {
  // Owns the file that StreamEntry reads after the loop, when the loop's own `opened` is gone.
  engine::IndexedArchive Archive;
  // A subscript into Archive.Index.Entries(), valid for this archive's index alone.
  std::uint32_t Entry = 0;
};

}  // namespace

int EntryToStdout(Options& options) {
  // As gzip -c refuses to: a WAV file's bytes are no text.
  if (platform::IsTerminal(platform::Stream::Out)) {
    Usage("a WAV file is not written to a terminal; send standard output to a file or a program");
    return kExitUsage;
  }
  bool failed = false;
  // Counted over all the archives, not for each: one sound in each of two archives makes 2 and is
  // refused.
  std::uint64_t sounds = 0;
  std::optional<Chosen> chosen;
  const bool several = options.Archives.size() > 1;
  for (const std::string& path : options.Archives) {
    // As a conversion names the archive before each message about its entries.
    const std::string prefix = several ? path + ": " : std::string();
    // The selection is captured by reference, so one object sees the entries of every archive that
    // opens before AllChoicesUsed reports on it.
    std::variant<engine::ChosenArchive, engine::Fault> opened = engine::OpenAndChoose(
        path, [&](const engine::IndexedEntry& entry) { return options.Entries.Choose(entry); });
    if (const auto* fault = std::get_if<engine::Fault>(&opened)) {
      Err(FaultLines(*fault, "pcs2wav"));
      failed = true;
      // The other archives are still searched. If they yield the one sound it is written, but the
      // exit status stays a failure.
      continue;
    }
    engine::ChosenArchive& archive = std::get<engine::ChosenArchive>(opened);
    const engine::ArchiveIndex& index = archive.Opened.Index;
    std::optional<std::uint32_t> first;
    for (const engine::IndexedEntry& entry : index.Entries()) {
      if (!archive.Chosen.Takes(entry.Index)) continue;
      if (const std::optional<engine::Fault> broken = engine::BrokenEntryFault(entry)) {
        Err(FaultLines(*broken, "pcs2wav", prefix));
        failed = true;
      }
      // The count goes up for sound entries only, as && skips the rest. With 0, 1 and 2 chosen
      // sounds in three archives it runs 0, 1, 3: `first` is set in the second archive alone, and
      // the 3 is refused below.
      if (entry.IsSound() && ++sounds == 1) first = entry.Index;
    }
    // A fault in the directory does not discard the entries the index does hold; they have been
    // counted above.
    if (index.DirectoryFault()) {
      Err(FaultLines(*index.DirectoryFault(), "pcs2wav", prefix));
      failed = true;
    }
    // Must stay the last use of the archive in this round, since the move empties what `index`
    // refers to. It happens for one archive at most, because the count passes 1 once.
    if (first) chosen.emplace(Chosen{std::move(archive.Opened), *first});
  }
  // With |= the call is made even when `failed` is already true, so unused choices are told in any
  // case, and before the message about the count.
  failed |= !AllChoicesUsed(options.Entries);
  if (sounds != 1) {
    Usage("-c writes one sound entry, and " + std::to_string(sounds) +
          (sounds == 1 ? " was" : " were") + " chosen; choose one with -e");
    return kExitUsage;
  }

  // From here on `chosen` holds a value, as a count of 1 means `first` was set. A text-mode
  // stdout, as on Windows, would turn each 0x0A byte of the sound into two bytes.
  platform::UseBinaryOutput();
  StdoutSink sink;
  const engine::IndexedEntry& entry = chosen->Archive.Index.Entries()[chosen->Entry];
  const engine::EntryOutcome outcome = engine::StreamEntry(chosen->Archive.File, entry, sink);
  // Points into `outcome`, which lives to the end of the function. The outcome holds one
  // alternative at a time, so at most one of the tests below sets it; null means there is nothing
  // to tell.
  const engine::Fault* fault = nullptr;
  if (const auto* passed = std::get_if<engine::PassedOver>(&outcome)) fault = &passed->Cause;
  if (const auto* ended = std::get_if<engine::Failed>(&outcome)) fault = &ended->Cause;
  if (const auto* fatal = std::get_if<engine::Fatal>(&outcome)) {
    // A refused write is stdout's own failure, which CheckedExit tells.
    if (fatal->Cause.Code != engine::FaultCode::WriteError) fault = &fatal->Cause;
  }
  if (fault) {
    Err(FaultLines(*fault, "pcs2wav",
                   several ? chosen->Archive.File.Path() + ": " : std::string()));
    failed = true;
  }
  return failed ? kExitFailure : kExitOk;
}

}  // namespace cli::pcs2wav
