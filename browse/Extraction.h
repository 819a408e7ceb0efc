// "Extract selected" and "Extract all": the engine's walk over the open
// archive into a chosen folder, on a thread of its own so that the window
// goes on; the window reads how far it has come whenever it redraws.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/archive/Archive.h"
#include "engine/archive/ArchiveIndex.h"
#include "engine/extract/ArchiveWalk.h"

namespace browse {

struct ExtractionState {
  std::uint32_t Chosen = 0, Done = 0, Written = 0;
  std::uint64_t Bytes = 0;
  std::vector<engine::Fault> Faults;  // as the walk told them
  bool Finished = false;
  engine::WalkOutcome Outcome = engine::WalkOutcome::Completed;
  std::uint32_t PassedOver = 0;
};

class Extraction {
 public:
  // Starts writing the chosen entries (all when `entries` is empty and
  // `all`) of `archive` into `folder`; both must outlive the extraction.
  Extraction(const engine::Archive& archive, const engine::ArchiveIndex& index, std::string folder,
             std::set<std::uint32_t> entries, bool all);
  // Stops and waits: the entries in progress are finished.
  ~Extraction();
  Extraction(const Extraction&) = delete;
  Extraction& operator=(const Extraction&) = delete;

  void RequestStop() { stop_ = true; }
  bool StopRequested() const { return stop_; }
  ExtractionState State();

 private:
  class Observer;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  ExtractionState state_;
  std::thread thread_;
};

}  // namespace browse
