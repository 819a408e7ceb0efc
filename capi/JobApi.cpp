// The whole jobs: pcs2wav's conversion of an archive into a folder, and
// wav2pcs's rewrite of one with new voices. Each tells its caller's
// on_event what the engine's observer hears, and stops at the caller's
// flag or at on_event's word.
#include <atomic>
#include <optional>

#include "capi/Handles.h"
#include "engine/archive/EntryName.h"
#include "engine/archive/EntrySelection.h"
#include "engine/extract/ArchiveWalk.h"
#include "engine/extract/OutputName.h"
#include "engine/rewrite/ArchiveRewrite.h"
#include "platform/Files.h"
#include "platform/Process.h"

namespace capi {
namespace {

constexpr unsigned kMaxJobs = 256;

// The caller's two ways of asking for a stop: its flag, read from any of
// the job's threads, and on_event's answer.
class StopRequest {
 public:
  explicit StopRequest(const volatile int* flag) : flag_(flag) {}
  bool Requested() const {
    return asked_.load(std::memory_order_relaxed) ||
           (flag_ && __atomic_load_n(flag_, __ATOMIC_RELAXED) != 0);
  }
  void Ask() { asked_.store(true, std::memory_order_relaxed); }
  engine::StopToken Token() const {
    return engine::StopToken([this] { return Requested(); });
  }

 private:
  const volatile int* flag_;
  std::atomic<bool> asked_{false};
};

// Tells on_event, when there is one; its nonzero answer asks for a stop.
class EventTeller {
 public:
  EventTeller(pcs2wav_event_fn onEvent, void* user, StopRequest& stop)
      : onEvent_(onEvent), user_(user), stop_(stop) {}
  void Tell(pcs2wav_event& event) {
    if (!onEvent_) return;
    event.struct_size = sizeof event;
    if (onEvent_(user_, &event) != 0) stop_.Ask();
  }
  void TellFault(const engine::Fault& fault) {
    if (!onEvent_) return;
    std::unique_ptr<pcs2wav_fault> handle(NewFault(fault));
    pcs2wav_event event{};
    event.kind = PCS2WAV_EVENT_FAULT;
    event.fault = handle.get();
    std::string name;
    if (fault.Entry) {
      name = handle->entryName;
      event.has_entry = 1;
      event.entry_index = fault.Entry->Index;
      event.entry_name = name.c_str();
    }
    Tell(event);
    handle->magic = 0;
  }

 private:
  pcs2wav_event_fn onEvent_;
  void* user_;
  StopRequest& stop_;
};

unsigned JobsOf(unsigned asked) { return asked ? asked : platform::AvailableProcessors(); }

// The walk's events, with the counts the result gives.
class ConvertObserver final : public engine::ConversionObserver {
 public:
  ConvertObserver(const ArchiveState& state, EventTeller& teller)
      : state_(state), teller_(teller) {}

  void Begun(const engine::ArchiveIndex&, std::uint32_t chosen) override {
    result.chosen = chosen;
    pcs2wav_event event{};
    event.kind = PCS2WAV_EVENT_BEGUN;
    event.chosen = chosen;
    teller_.Tell(event);
  }
  void EntryStarted(const engine::IndexedEntry& entry) override {
    pcs2wav_event event = About(entry, PCS2WAV_EVENT_ENTRY_STARTED);
    teller_.Tell(event);
  }
  void FileWritten(const engine::IndexedEntry& entry, std::uint64_t bytes) override {
    ++result.files_written;
    result.bytes_written += bytes;
    pcs2wav_event event = About(entry, PCS2WAV_EVENT_FILE_WRITTEN);
    const std::optional<std::string>& file = state_.wavNames[entry.Index];
    event.file = file ? file->c_str() : "";
    event.bytes = bytes;
    teller_.Tell(event);
  }
  void Faulted(const engine::Fault& fault) override {
    last = fault;
    teller_.TellFault(fault);
  }
  void EntryFinished(const engine::IndexedEntry& entry) override {
    ++done_;
    pcs2wav_event event = About(entry, PCS2WAV_EVENT_ENTRY_FINISHED);
    teller_.Tell(event);
  }

  pcs2wav_convert_result result{};
  std::optional<engine::Fault> last;

 private:
  pcs2wav_event About(const engine::IndexedEntry& entry, int kind) const {
    pcs2wav_event event{};
    event.kind = kind;
    event.has_entry = 1;
    event.entry_index = entry.Index;
    event.entry_name = state_.names[entry.Index].c_str();
    event.chosen = result.chosen;
    event.done = done_;
    return event;
  }

  const ArchiveState& state_;
  EventTeller& teller_;
  std::uint32_t done_ = 0;
};

int Convert(const ArchiveState& state, const std::string& folder,
            const pcs2wav_convert_options& options, pcs2wav_convert_result& result,
            pcs2wav_fault** fault) {
  engine::EntrySelection selection;
  for (std::size_t j = 0; j < options.choice_count; ++j) {
    if (!selection.Add(options.choices[j]).empty()) return PCS2WAV_E_PATTERN;
  }
  StopRequest stop(options.stop);
  EventTeller teller(options.on_event, options.user, stop);
  ConvertObserver observer(state, teller);
  result.outcome = PCS2WAV_OUTCOME_FATAL;
  // As pcs2wav makes it: once the archive has opened as a voice archive.
  if (const platform::Status made = platform::CreateFolderTree(folder); !made) {
    const engine::Fault unusable =
        engine::FileFault(engine::FaultCode::OutputFolderUnusable, folder, made.Reason());
    observer.Faulted(unusable);
    return Report(unusable, fault);
  }
  const std::unique_ptr<platform::OutputFolder> output = platform::OpenOutputFolder(folder);
  engine::ConversionOptions walkOptions;
  walkOptions.Jobs = JobsOf(options.jobs);
  walkOptions.Choose = [&](const engine::IndexedEntry& entry) {
    return selection.Empty() || selection.Choose(entry.Index, state.names[entry.Index]);
  };
  const engine::WalkResult walked = engine::WalkArchive(*state.archive, *state.index, *output,
                                                        walkOptions, stop.Token(), observer);
  for (const std::string& unused : selection.Unused()) {
    ++observer.result.unused_choices;
    pcs2wav_event event{};
    event.kind = PCS2WAV_EVENT_CHOICE_UNUSED;
    event.file = unused.c_str();
    teller.Tell(event);
  }
  result = observer.result;
  result.passed_over = walked.EntriesPassedOver;
  switch (walked.Outcome) {
    case engine::WalkOutcome::Completed:
      result.outcome = PCS2WAV_OUTCOME_COMPLETED;
      return PCS2WAV_OK;
    case engine::WalkOutcome::Stopped:
      result.outcome = PCS2WAV_OUTCOME_STOPPED;
      return PCS2WAV_E_STOPPED;
    case engine::WalkOutcome::Failed:
      result.outcome = PCS2WAV_OUTCOME_FAILED;
      break;
    case engine::WalkOutcome::Fatal:
      result.outcome = PCS2WAV_OUTCOME_FATAL;
      break;
  }
  return Report(observer.last.value_or(engine::NoMemoryFault()), fault);
}

class RewriteTeller final : public engine::RewriteObserver {
 public:
  explicit RewriteTeller(EventTeller& teller) : teller_(teller) {}
  void Faulted(const engine::Fault& fault) override {
    ++result.faults;
    if (!first) first = fault;
    teller_.TellFault(fault);
  }
  void Planned(const engine::ArchiveIndex&, const engine::RewritePlan& plan,
               const std::vector<engine::Replacement>& replacements) override {
    result.replaced = static_cast<std::uint32_t>(replacements.size());
    result.new_size = plan.NewSize;
    pcs2wav_event event{};
    event.kind = PCS2WAV_EVENT_PLANNED;
    event.chosen = result.replaced;
    event.bytes_total = plan.NewSize;
    teller_.Tell(event);
  }
  void Progress(const engine::RewriteProgress& progress) override {
    pcs2wav_event event{};
    event.kind = PCS2WAV_EVENT_PROGRESS;
    event.chosen = result.replaced;
    if (progress.Entry) {
      event.has_entry = 1;
      event.entry_index = *progress.Entry;
    }
    event.samples_done = progress.SamplesDone;
    event.samples_total = progress.SamplesTotal;
    event.bytes_written = progress.BytesWritten;
    event.bytes_total = progress.BytesTotal;
    teller_.Tell(event);
  }

  pcs2wav_rewrite_result result{};
  std::optional<engine::Fault> first;

 private:
  EventTeller& teller_;
};

int Rewrite(const std::string& base, const std::string& output,
            const pcs2wav_rewrite_options& options, pcs2wav_rewrite_result& result,
            pcs2wav_fault** fault) {
  engine::RewriteRequest request;
  request.Base = base;
  request.Output = output;
  for (std::size_t i = 0; i < options.replacement_count; ++i) {
    engine::ReplacementSource source;
    source.Path = options.replacements[i];
    if (options.indexes && options.indexes[i] >= 0) {
      source.Index = static_cast<std::uint32_t>(options.indexes[i]);
    }
    request.Sources.push_back(std::move(source));
  }
  request.AllowResize = options.resize != 0;
  request.DryRun = options.dry_run != 0;
  request.Effort = options.effort;
  request.Jobs = JobsOf(options.jobs);
  StopRequest stop(options.stop);
  EventTeller teller(options.on_event, options.user, stop);
  RewriteTeller observer(teller);
  const engine::RewriteOutcome outcome = engine::RewriteArchive(request, stop.Token(), observer);
  result = observer.result;
  switch (outcome) {
    case engine::RewriteOutcome::Written:
      result.outcome = PCS2WAV_OUTCOME_WRITTEN;
      return PCS2WAV_OK;
    case engine::RewriteOutcome::Planned:
      result.outcome = PCS2WAV_OUTCOME_PLANNED;
      return PCS2WAV_OK;
    case engine::RewriteOutcome::Stopped:
      result.outcome = PCS2WAV_OUTCOME_STOPPED;
      return PCS2WAV_E_STOPPED;
    case engine::RewriteOutcome::Refused:
      result.outcome = PCS2WAV_OUTCOME_REFUSED;
      break;
    case engine::RewriteOutcome::Failed:
      result.outcome = PCS2WAV_OUTCOME_FAILED;
      break;
  }
  return Report(observer.first.value_or(engine::NoMemoryFault()), fault);
}

}  // namespace
}  // namespace capi

using capi::Guarded;
using capi::kArchiveMagic;
using capi::Live;

extern "C" {

int pcs2wav_convert_options_init(pcs2wav_convert_options* options) {
  if (!options) return PCS2WAV_E_ARGUMENT;
  *options = pcs2wav_convert_options{};
  options->struct_size = sizeof *options;
  return PCS2WAV_OK;
}

int pcs2wav_archive_convert(const pcs2wav_archive* archive, const char* folder,
                            const pcs2wav_convert_options* options, pcs2wav_convert_result* result,
                            pcs2wav_fault** fault) {
  capi::ClearFault(fault);
  if (!Live(archive, kArchiveMagic)) return PCS2WAV_E_HANDLE;
  pcs2wav_convert_options given{};
  pcs2wav_convert_options_init(&given);
  if (options && !capi::ReadSized(options, given)) return PCS2WAV_E_ARGUMENT;
  if (!folder || given.jobs > capi::kMaxJobs || (given.choice_count > 0 && !given.choices) ||
      (result && result->struct_size < sizeof(std::size_t))) {
    return PCS2WAV_E_ARGUMENT;
  }
  for (std::size_t j = 0; j < given.choice_count; ++j) {
    if (!given.choices[j]) return PCS2WAV_E_ARGUMENT;
  }
  pcs2wav_convert_result whole{};
  const int code =
      Guarded([&] { return capi::Convert(*archive->state, folder, given, whole, fault); });
  if (result) capi::WriteSized(result, whole);
  return code;
}

int pcs2wav_rewrite_options_init(pcs2wav_rewrite_options* options) {
  if (!options) return PCS2WAV_E_ARGUMENT;
  *options = pcs2wav_rewrite_options{};
  options->struct_size = sizeof *options;
  options->effort = PCS2WAV_EFFORT_DEFAULT;
  return PCS2WAV_OK;
}

int pcs2wav_rewrite(const char* base, const char* output, const pcs2wav_rewrite_options* options,
                    pcs2wav_rewrite_result* result, pcs2wav_fault** fault) {
  capi::ClearFault(fault);
  pcs2wav_rewrite_options given{};
  pcs2wav_rewrite_options_init(&given);
  if (options && !capi::ReadSized(options, given)) return PCS2WAV_E_ARGUMENT;
  if (!base || (!output && !given.dry_run) || given.jobs > capi::kMaxJobs ||
      given.effort < PCS2WAV_EFFORT_MIN || given.effort > PCS2WAV_EFFORT_MAX ||
      (given.replacement_count > 0 && !given.replacements) ||
      (result && result->struct_size < sizeof(std::size_t))) {
    return PCS2WAV_E_ARGUMENT;
  }
  for (std::size_t i = 0; i < given.replacement_count; ++i) {
    if (!given.replacements[i]) return PCS2WAV_E_ARGUMENT;
    if (given.indexes && given.indexes[i] > 0xFFFFFFFFll) return PCS2WAV_E_ARGUMENT;
  }
  pcs2wav_rewrite_result whole{};
  const int code =
      Guarded([&] { return capi::Rewrite(base, output ? output : "", given, whole, fault); });
  if (result) capi::WriteSized(result, whole);
  return code;
}

}  // extern "C"
