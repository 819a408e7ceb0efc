#include "browse/Extraction.h"

#include <memory>

#include "platform/Files.h"
#include "platform/Process.h"

namespace browse {

class Extraction::Observer final : public engine::ConversionObserver {
 public:
  explicit Observer(Extraction& owner) : owner_(owner) {}
  void Begun(const engine::ArchiveIndex&, std::uint32_t chosen) override {
    std::lock_guard lock(owner_.mutex_);
    owner_.state_.Chosen = chosen;
  }
  void FileWritten(const engine::IndexedEntry&, std::uint64_t bytes) override {
    std::lock_guard lock(owner_.mutex_);
    ++owner_.state_.Written;
    owner_.state_.Bytes += bytes;
  }
  void Faulted(const engine::Fault& fault) override {
    std::lock_guard lock(owner_.mutex_);
    owner_.state_.Faults.push_back(fault);
  }
  void EntryFinished(const engine::IndexedEntry&) override {
    std::lock_guard lock(owner_.mutex_);
    ++owner_.state_.Done;
  }

 private:
  Extraction& owner_;
};

Extraction::Extraction(const engine::Archive& archive, const engine::ArchiveIndex& index,
                       std::string folder, std::set<std::uint32_t> entries, bool all) {
  thread_ = std::thread(
      [this, &archive, &index, folder = std::move(folder), entries = std::move(entries), all] {
        Observer observer(*this);
        engine::ConversionOptions options;
        options.Jobs = platform::AvailableProcessors();
        if (!all) {
          options.Choose = [&entries](const engine::IndexedEntry& entry) {
            return entries.count(entry.Index) > 0;
          };
        }
        const std::unique_ptr<platform::OutputFolder> output = platform::OpenOutputFolder(folder);
        const engine::StopToken stop([this] { return stop_.load(); });
        const engine::WalkResult result =
            engine::WalkArchive(archive, index, *output, options, stop, observer);
        std::lock_guard lock(mutex_);
        state_.Outcome = result.Outcome;
        state_.PassedOver = result.EntriesPassedOver;
        state_.Finished = true;
      });
}

Extraction::~Extraction() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

ExtractionState Extraction::State() {
  std::lock_guard lock(mutex_);
  return state_;
}

}  // namespace browse
