/*
 * Turns the events of a conversion into terminal output. Progress events are passed on to
 * progress_, which stays empty unless the constructor was asked for it, and then they do nothing;
 * faults are written either way. SetArchive has to be called before each archive's conversion, as
 * the prefix of a fault message comes from archivePath_.
 */
#include "cli/pcs2wav/TerminalObserver.h"

#include "cli/common/FaultReport.h"
#include "engine/archive/EntryName.h"
#include "platform/Console.h"

namespace cli::pcs2wav {

TerminalObserver::TerminalObserver(bool showProgress, bool nameArchives)
    : nameArchives_(nameArchives) {
  if (showProgress) progress_.emplace(ProgressOnStderr());
}

void TerminalObserver::Begun(const engine::ArchiveIndex&, std::uint32_t chosen) {
  if (progress_) progress_->Begin(chosen);
}

void TerminalObserver::EntryStarted(const engine::IndexedEntry& entry) {
  if (progress_) progress_->EntryStarted(engine::ReadableName(entry.Name()));
}

void TerminalObserver::FileWritten(const engine::IndexedEntry&, std::uint64_t bytes) {
  if (progress_) progress_->FileWritten(bytes);
}

void TerminalObserver::EntryFinished(const engine::IndexedEntry&) {
  if (progress_) progress_->EntryDone();
}

void TerminalObserver::Faulted(const engine::Fault& fault) {
  // Hidden before the write, so that the message does not run into the progress line.
  FinishProgress();
  platform::WriteText(platform::Stream::Err,
                      FaultLines(fault, "pcs2wav", nameArchives_ ? archivePath_ + ": " : ""));
}

void TerminalObserver::FinishProgress() {
  if (progress_) progress_->Hide();
}

void TerminalObserver::ShowSummary() {
  if (progress_) progress_->ShowSummary();
}

}  // namespace cli::pcs2wav
