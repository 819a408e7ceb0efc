#include "engine/base/OrderedExecutor.h"

#include <system_error>

namespace engine {

OrderedExecutor::OrderedExecutor(unsigned jobs, StopToken stop) : stop_(std::move(stop)) {
  if (jobs <= 1) return;
  workers_.reserve(jobs);  // no reallocation, which could throw, once a thread runs
  try {
    for (unsigned i = 0; i < jobs; ++i) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // No more threads (a limit on processes or address space): fewer, or none.
  }
}

OrderedExecutor::~OrderedExecutor() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  work_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void OrderedExecutor::Run(Slot& slot) {
  try {
    slot.Work();
  } catch (...) {
    slot.Thrown = std::current_exception();
  }
  slot.Work = nullptr;  // what it holds goes with it, on this thread
}

void OrderedExecutor::Submit(Task task) {
  {
    std::lock_guard lock(mutex_);
    slots_.emplace_back().Work = std::move(task);
  }
  if (!RunsInline()) work_.notify_one();
}

void OrderedExecutor::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return closing_ || nextToStart_ < slots_.size(); });
    if (closing_) return;
    Slot& slot = slots_[nextToStart_++];  // deque: stays put as others are added
    const bool awaited = awaitingOldest_ && &slot == &slots_.front();
    if (stop_.Requested()) {
      slot.Now = State::Cancelled;
      slot.Work = nullptr;
    } else {
      slot.Now = State::Running;
      if (awaited) host_.notify_one();
      lock.unlock();
      Run(slot);
      lock.lock();
      slot.Now = State::Done;
    }
    // Only the task the caller waits for wakes it: a wake-up for any other
    // costs a context switch for nothing.
    if (awaitingOldest_ && &slot == &slots_.front()) host_.notify_one();
  }
}

OrderedExecutor::Taken OrderedExecutor::TakeOldest(const std::function<void()>& started,
                                                   const std::function<void()>& tick,
                                                   std::chrono::milliseconds period) {
  std::unique_lock lock(mutex_);
  Slot& slot = slots_.front();
  if (RunsInline()) {
    const bool cancelled = stop_.Requested();
    if (!cancelled) {
      lock.unlock();
      if (started) started();
      Run(slot);
      lock.lock();
    }
    std::exception_ptr thrown = slot.Thrown;
    slots_.pop_front();
    if (thrown) std::rethrow_exception(thrown);
    return cancelled ? Taken::Cancelled : Taken::Ran;
  }
  bool toldStarted = false;
  for (;;) {
    // A task still queued when a stop is asked for never starts: no need to
    // wait for a thread to come free and say so.
    if (slot.Now == State::Queued && stop_.Requested()) {
      slot.Now = State::Cancelled;
      slot.Work = nullptr;
      ++nextToStart_;  // slot is the first not started, so the next to start
    }
    if ((slot.Now == State::Running || slot.Now == State::Done) && !toldStarted && started) {
      toldStarted = true;
      lock.unlock();
      started();
      lock.lock();
      continue;
    }
    if (slot.Now == State::Done || slot.Now == State::Cancelled) break;
    awaitingOldest_ = true;
    if (tick) {
      if (host_.wait_for(lock, period) == std::cv_status::timeout) {
        awaitingOldest_ = false;
        lock.unlock();
        tick();
        lock.lock();
      }
    } else {
      host_.wait(lock);
    }
    awaitingOldest_ = false;
  }
  const bool cancelled = slot.Now == State::Cancelled;
  std::exception_ptr thrown = slot.Thrown;
  slots_.pop_front();
  --nextToStart_;
  if (thrown) std::rethrow_exception(thrown);
  return cancelled ? Taken::Cancelled : Taken::Ran;
}

}  // namespace engine
