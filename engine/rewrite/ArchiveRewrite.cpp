#include "engine/rewrite/ArchiveRewrite.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/codec/WaveReader.h"
#include "engine/rewrite/ReplacementWave.h"
#include "engine/rewrite/RewriteCheck.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace engine {
namespace {

// The file being written, as the reader that proves it reads it.
class WrittenFile final : public platform::InputFile {
 public:
  explicit WrittenFile(platform::OutputFile& file) : file_(file) {}
  std::uint64_t Size() const override { return file_.Size(); }
  platform::Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
    return file_.ReadAt(offset, buffer, length);
  }
  std::optional<platform::FileIdentity> Identity() const override { return std::nullopt; }

 private:
  platform::OutputFile& file_;
};

// Each replacement's samples, opened again when its block's encoding starts.
WaveStatus OpenSamples(const Replacement& replacement, std::unique_ptr<SampleSource>& source) {
  platform::Result<std::unique_ptr<platform::InputFile>> input =
      platform::OpenInputFile(replacement.Source);
  if (!input) return WaveStatus::ReadError;
  return OpenReplacementSamples(input.Take(), replacement, source);
}

// One rewrite of an open base and its index, its steps in order: the output
// told apart from the base, the replacements found, matched and checked, the
// plan, then the new archive written, proved and put in place.
class Rewrite {
 public:
  Rewrite(const RewriteRequest& request, const Archive& archive, const ArchiveIndex& index,
          const StopToken& stop, RewriteObserver& observer)
      : request_(request), archive_(archive), index_(index), stop_(stop), observer_(observer) {}

  RewriteOutcome Run() {
    // The output must be none of the inputs, however they are named or found:
    // their identities, now and when the new archive is created.
    if (!request_.Output.empty()) output_ = platform::IdentifyFile(request_.Output);
    if (const auto identity = archive_.Identity())
      inputs_.push_back({*identity, "the base archive"});
    if (OutputIs(archive_.Identity(), request_.Base, nullptr)) return RewriteOutcome::Refused;

    std::vector<Fault> faults;
    const std::vector<ReplacementFile> files = GatherReplacementFiles(request_.Sources, faults);
    const std::vector<ReplacementMatch> matches =
        faults.empty() ? MatchReplacements(index_, files, faults) : std::vector<ReplacementMatch>{};
    if (Told(faults)) return RewriteOutcome::Refused;

    std::vector<Replacement> replacements;
    if (const auto ended = CheckReplacements(files, matches, replacements)) return *ended;

    RewritePlan plan;
    if (Told(PlanRewrite(index_, archive_.FileSize(), replacements, request_.AllowResize, plan))) {
      return RewriteOutcome::Refused;
    }
    observer_.Planned(index_, plan, replacements);
    if (request_.DryRun) return RewriteOutcome::Planned;
    return WriteAndProve(plan, replacements);
  }

 private:
  // Tells the faults; whether there were any.
  bool Told(const std::vector<Fault>& faults) {
    for (const Fault& fault : faults) observer_.Faulted(fault);
    return !faults.empty();
  }

  // Whether the output is the input of `path` (of `entry`, a replacement's),
  // told as a fault.
  bool OutputIs(const std::optional<platform::FileIdentity>& input, const std::string& path,
                const IndexedEntry* entry) {
    if (!output_ || output_ != input) return false;
    Fault fault = FileFault(FaultCode::OutputIsInput, request_.Output);
    fault.OtherFile = path;
    if (entry) fault.Entry = entry->Ref();
    observer_.Faulted(fault);
    return true;
  }

  // Every file checked before any is encoded; the samples are read later,
  // each when its block is encoded. How the rewrite ends here, if it does.
  std::optional<RewriteOutcome> CheckReplacements(const std::vector<ReplacementFile>& files,
                                                  const std::vector<ReplacementMatch>& matches,
                                                  std::vector<Replacement>& replacements) {
    bool refused = false;
    for (const ReplacementMatch& match : matches) {
      if (stop_.Requested()) return RewriteOutcome::Stopped;
      const std::string& path = files[match.File].Path;
      if (auto samples = CheckReplacement(path, index_.Entries()[match.Entry])) {
        replacements.push_back({match.Entry, path, *samples});
      } else {
        refused = true;
      }
    }
    if (refused) return RewriteOutcome::Refused;
    return std::nullopt;
  }

  // The samples of the replacement at `path` for `entry`, once it has opened
  // and been found fit; nothing, its fault told, when it is not.
  std::optional<std::uint64_t> CheckReplacement(const std::string& path,
                                                const IndexedEntry& entry) {
    const platform::Result<std::unique_ptr<platform::InputFile>> input =
        platform::OpenInputFile(path);
    if (!input) {
      observer_.Faulted(FileFault(FaultCode::OpenError, path, input.Reason()));
      return std::nullopt;
    }
    if (OutputIs(input->Identity(), path, &entry)) return std::nullopt;
    if (const auto identity = input->Identity()) inputs_.push_back({*identity, "a replacement"});
    WaveLayout layout;
    if (const WaveStatus status = ReadWaveLayout(**input, layout); status != WaveStatus::Ok) {
      Fault fault = WaveFault(status, path, layout);
      fault.Entry = entry.Ref();
      fault.NeededFormat = NeededFormat(entry);
      observer_.Faulted(fault);
      return std::nullopt;
    }
    if (auto fault = CheckReplacementFormat(layout.Format, entry, path)) {
      observer_.Faulted(*fault);
      return std::nullopt;
    }
    return layout.DataSize / 2;
  }

  // The new archive written under a temporary name, synced, read back and
  // proved, and only then put in place.
  RewriteOutcome WriteAndProve(const RewritePlan& plan,
                               const std::vector<Replacement>& replacements) {
    // The whole of the output's path is the user's own choice, so its folder
    // is followed as the system finds it; only the file itself is created in
    // it.
    const std::string folder = platform::ExtractFilePath(request_.Output);
    const std::string name = platform::ExtractFileName(request_.Output);
    platform::Result<std::unique_ptr<platform::OutputFile>> created =
        platform::CreateOutputFile(folder, name, inputs_);
    if (!created) {
      observer_.Faulted(FileFault(FaultCode::OpenError, request_.Output, created.Reason()));
      return RewriteOutcome::Failed;
    }
    const std::unique_ptr<platform::OutputFile> out = created.Take();
    const WriteResult written =
        WriteRewrite(index_, plan, replacements, OpenSamples, request_.Effort, request_.Jobs,
                     {archive_.File(), request_.Base, *out, request_.Output}, stop_,
                     [this](const RewriteProgress& progress) { observer_.Progress(progress); });
    if (written.Status == WriteStatus::Stopped) return RewriteOutcome::Stopped;
    if (written.Cause) {
      observer_.Faulted(*written.Cause);
      return RewriteOutcome::Failed;
    }
    if (stop_.Requested()) return RewriteOutcome::Stopped;
    // On the disk before it is read back and put in place, so that its name
    // never holds less than the whole archive, whatever happens to the
    // machine.
    if (const platform::Status synced = out->Sync(); !synced) {
      observer_.Faulted(FileFault(FaultCode::WriteError, request_.Output, synced.Reason()));
      return RewriteOutcome::Failed;
    }
    WrittenFile readBack(*out);
    if (auto fault = CheckRewrite(archive_, index_, plan, readBack, request_.Output)) {
      observer_.Faulted(*fault);
      return RewriteOutcome::Failed;
    }
    if (const platform::Status committed = out->Commit(); !committed) {
      observer_.Faulted(FileFault(FaultCode::WriteError, request_.Output, committed.Reason()));
      return RewriteOutcome::Failed;
    }
    return RewriteOutcome::Written;
  }

  const RewriteRequest& request_;
  const Archive& archive_;
  const ArchiveIndex& index_;
  const StopToken& stop_;
  RewriteObserver& observer_;
  std::optional<platform::FileIdentity> output_;
  std::vector<platform::KeptFile> inputs_;  // what the new archive may never replace
};

}  // namespace

RewriteOutcome RewriteArchive(const RewriteRequest& request, const StopToken& stop,
                              RewriteObserver& observer) {
  std::variant<Archive, Fault> opened = Archive::Open(request.Base);
  if (const Fault* fault = std::get_if<Fault>(&opened)) {
    observer.Faulted(*fault);
    return RewriteOutcome::Failed;
  }
  const Archive& archive = std::get<Archive>(opened);
  // The base is read through this one open, whatever the path names meanwhile.
  const ArchiveIndex index = ArchiveIndex::Read(archive);
  if (index.DirectoryFault()) {
    observer.Faulted(*index.DirectoryFault());
    return RewriteOutcome::Failed;
  }
  return Rewrite(request, archive, index, stop, observer).Run();
}

}  // namespace engine
