#include "engine/rewrite/ArchiveRewrite.h"

#include <algorithm>
#include <memory>
#include <variant>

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

  // The output must be none of the inputs, however they are named or found:
  // their identities, now and when the new archive is created.
  const std::optional<platform::FileIdentity> output =
      request.Output.empty() ? std::nullopt : platform::IdentifyFile(request.Output);
  std::vector<platform::KeptFile> inputs;
  if (const auto identity = archive.Identity()) inputs.push_back({*identity, "the base archive"});
  auto outputIs = [&](const std::optional<platform::FileIdentity>& input, const std::string& path,
                      const IndexedEntry* entry) {
    if (!output || output != input) return false;
    Fault fault = FileFault(FaultCode::OutputIsInput, request.Output);
    fault.OtherFile = path;
    if (entry) fault.Entry = entry->Ref();
    observer.Faulted(fault);
    return true;
  };
  if (outputIs(archive.Identity(), request.Base, nullptr)) return RewriteOutcome::Refused;

  std::vector<Fault> faults;
  const std::vector<ReplacementFile> files = GatherReplacementFiles(request.Sources, faults);
  const std::vector<ReplacementMatch> matches =
      faults.empty() ? MatchReplacements(index, files, faults) : std::vector<ReplacementMatch>{};
  for (const Fault& fault : faults) observer.Faulted(fault);
  if (!faults.empty()) return RewriteOutcome::Refused;

  // Every file checked before any is encoded; the samples are read later,
  // each when its block is encoded.
  std::vector<Replacement> replacements;
  bool refused = false;
  for (const ReplacementMatch& match : matches) {
    if (stop.Requested()) return RewriteOutcome::Stopped;
    const std::string& path = files[match.File].Path;
    const IndexedEntry& entry = index.Entries()[match.Entry];
    const platform::Result<std::unique_ptr<platform::InputFile>> input =
        platform::OpenInputFile(path);
    if (!input) {
      observer.Faulted(FileFault(FaultCode::OpenError, path, input.Reason()));
      refused = true;
      continue;
    }
    if (outputIs(input->Identity(), path, &entry)) {
      refused = true;
      continue;
    }
    if (const auto identity = input->Identity()) inputs.push_back({*identity, "a replacement"});
    WaveLayout layout;
    if (const WaveStatus status = ReadWaveLayout(**input, layout); status != WaveStatus::Ok) {
      Fault fault = WaveFault(status, path, layout);
      fault.Entry = entry.Ref();
      fault.NeededFormat = NeededFormat(entry);
      observer.Faulted(fault);
      refused = true;
      continue;
    }
    if (auto fault = CheckReplacementFormat(layout.Format, entry, path)) {
      observer.Faulted(*fault);
      refused = true;
      continue;
    }
    replacements.push_back({match.Entry, path, layout.DataSize / 2});
  }
  if (refused) return RewriteOutcome::Refused;

  RewritePlan plan;
  faults = PlanRewrite(index, archive.FileSize(), replacements, request.AllowResize, plan);
  for (const Fault& fault : faults) observer.Faulted(fault);
  if (!faults.empty()) return RewriteOutcome::Refused;
  observer.Planned(index, plan, replacements);
  if (request.DryRun) return RewriteOutcome::Planned;

  // The whole of the output's path is the user's own choice, so its folder is
  // followed as the system finds it; only the file itself is created in it.
  const std::string folder = platform::ExtractFilePath(request.Output);
  const std::string name = platform::ExtractFileName(request.Output);
  platform::Result<std::unique_ptr<platform::OutputFile>> created =
      platform::CreateOutputFile(folder, name, inputs);
  if (!created) {
    observer.Faulted(FileFault(FaultCode::OpenError, request.Output, created.Reason()));
    return RewriteOutcome::Failed;
  }
  const std::unique_ptr<platform::OutputFile> out = created.Take();
  const WriteResult written =
      WriteRewrite(index, plan, replacements, OpenSamples, request.Effort, request.Jobs,
                   {archive.File(), request.Base, *out, request.Output}, stop,
                   [&](const RewriteProgress& progress) { observer.Progress(progress); });
  if (written.Status == WriteStatus::Stopped) return RewriteOutcome::Stopped;
  if (written.Cause) {
    observer.Faulted(*written.Cause);
    return RewriteOutcome::Failed;
  }
  if (stop.Requested()) return RewriteOutcome::Stopped;
  // On the disk before it is read back and put in place, so that its name
  // never holds less than the whole archive, whatever happens to the machine.
  if (const platform::Status synced = out->Sync(); !synced) {
    observer.Faulted(FileFault(FaultCode::WriteError, request.Output, synced.Reason()));
    return RewriteOutcome::Failed;
  }
  WrittenFile readBack(*out);
  if (auto fault = CheckRewrite(archive, index, plan, readBack, request.Output)) {
    observer.Faulted(*fault);
    return RewriteOutcome::Failed;
  }
  if (const platform::Status committed = out->Commit(); !committed) {
    observer.Faulted(FileFault(FaultCode::WriteError, request.Output, committed.Reason()));
    return RewriteOutcome::Failed;
  }
  return RewriteOutcome::Written;
}

}  // namespace engine
