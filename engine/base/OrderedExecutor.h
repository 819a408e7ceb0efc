// The one executor of the engine's work: tasks handed over in order, run on a
// pool of threads (or inline, one at a time, on the caller's thread), and
// taken back in the same order on the caller's thread. Both the archive walk
// (one task per entry) and the rewrite (one task per replaced block) use it.
//
// One stop protocol: a task that has not started when the stop token asks
// for a stop never starts; the tasks already running finish (a task may poll
// the token itself to end early). One exception policy: an exception that a
// task throws is caught on its thread and thrown again to the caller when it
// takes that task.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/base/StopToken.h"

namespace engine {

class OrderedExecutor {
 public:
  using Task = std::function<void()>;

  // Inline for one job or none; else a pool of up to `jobs` threads, inline
  // again when the system grants no thread at all.
  OrderedExecutor(unsigned jobs, StopToken stop);
  // Tasks not started are dropped; those running are waited for.
  ~OrderedExecutor();
  OrderedExecutor(const OrderedExecutor&) = delete;
  OrderedExecutor& operator=(const OrderedExecutor&) = delete;

  bool RunsInline() const { return workers_.empty(); }
  // How many tasks may be handed over and not yet taken: one inline, two for
  // each thread of a pool, so that every thread finds the next task waiting.
  std::size_t Capacity() const { return RunsInline() ? 1 : 2 * workers_.size(); }
  // Only the caller's thread adds or takes slots, so it may count them unlocked.
  std::size_t Outstanding() const { return slots_.size(); }

  // Hands over the next task; Outstanding() must be below Capacity().
  void Submit(Task task);

  enum class Taken {
    Ran,       // the task has run to its end
    Cancelled  // a stop came before it started: it never ran
  };
  // Waits for the oldest task handed over and not yet taken. `started`, when
  // given, is called on this thread once that task has started (inline: just
  // before it runs), and never for a task that is cancelled; `tick`, when
  // given, every `period` while this thread waits.
  Taken TakeOldest(const std::function<void()>& started = {},
                   const std::function<void()>& tick = {},
                   std::chrono::milliseconds period = std::chrono::milliseconds(100));

 private:
  enum class State { Queued, Running, Done, Cancelled };
  struct Slot {
    Task Work;
    State Now = State::Queued;
    std::exception_ptr Thrown;
  };

  void Work();
  static void Run(Slot& slot);

  StopToken stop_;
  std::mutex mutex_;
  std::condition_variable work_, host_;
  // The tasks handed over and not yet taken, oldest first.
  std::deque<Slot> slots_;
  std::size_t nextToStart_ = 0;  // into slots_
  bool awaitingOldest_ = false;  // the caller waits for slots_.front()
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace engine
