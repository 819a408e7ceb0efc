// Where the walk's entries are read, decoded and written: inline on the
// caller's thread, one entry at a time, or on a pool of threads. The walk
// itself, and every message and progress step, stays on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/extract/EntryOutcome.h"

namespace engine {

// The work on one entry; it touches no host.
using EntryTask = std::function<EntryOutcome()>;

class EntryExecutor {
 public:
  virtual ~EntryExecutor() = default;

  // How many entries may be in flight at once: one inline, two for each
  // thread of a pool, so that every thread finds the next entry waiting.
  virtual std::uint32_t Window() const = 0;
  // Runs the task of entry `index`: inline at once, or on a pool's thread.
  virtual void Run(std::uint32_t index, EntryTask task) = 0;
  // The outcome of entry `index` once its task has run.
  virtual EntryOutcome Await(std::uint32_t index) = 0;
};

// Inline for one job (or none), else a pool of up to `jobs` threads, inline
// again when the system grants no thread. A pool discards, unstarted, what it
// still holds when it is destroyed, and waits for the tasks in progress.
std::unique_ptr<EntryExecutor> MakeExecutor(unsigned jobs);

}  // namespace engine
