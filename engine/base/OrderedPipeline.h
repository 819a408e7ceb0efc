// The one pipeline of the engine's work: tasks handed over in order, run on a
// pool of threads, and taken back in the same order on the caller's thread,
// each with its outcome and, as they come, the pieces it hands on. The
// archive walk runs a task for each entry (its outcome: the entry's file);
// the rewrite one for each replaced block (its pieces: the block's codes,
// written as they come).
//
// A pool of no threads (one job, or a system that grants none) is the same
// pipeline: the caller takes a task by running it, and its pieces reach the
// caller as it puts them. Nothing else differs.
//
// One stop protocol: a task that has not started when the stop token asks
// for a stop never starts; the tasks already running finish (a task may poll
// the token itself to end early). One exception policy: an exception that a
// task throws is caught on its thread and thrown again to the caller when it
// takes that task. One bound: no more tasks are handed over than
// Capacity(), and a task waits while kPiecesWaiting of its pieces wait, so
// that memory is bounded by the job count.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/base/StopToken.h"

namespace engine {

// The piece of a pipeline whose tasks hand on nothing but their outcome.
struct NoPieces {};

template <class Outcome, class Piece = NoPieces>
class OrderedPipeline {
  struct Slot;

 public:
  static constexpr std::size_t kPiecesWaiting = 2;

  // What the caller does while it takes a task, all on its own thread.
  struct Taking {
    // Once the task has started (where the caller runs it, just before);
    // never for a task that a stop cancelled.
    std::function<void()> Started;
    // Each piece, in order; false gives up on the task: its next Put says
    // so, and what it has put since is dropped.
    std::function<bool(Piece& piece)> Take;
    // Every Period while the caller waits.
    std::function<void()> Tick;
    std::chrono::milliseconds Period{100};
  };

  // What a running task has of the pipeline.
  class Feed {
   public:
    // Hands the next piece to the caller, waiting while kPiecesWaiting wait.
    // False once the caller has given up on the task, which should then end
    // (its outcome is still taken).
    bool Put(Piece piece) { return pipeline_.Put(slot_, taker_, std::move(piece)); }
    // The task has moved on: where the caller runs it itself, the caller's
    // tick is told at once, since it has no other chance to run.
    void Moved() {
      if (taker_ && taker_->Tick) taker_->Tick();
    }

   private:
    friend class OrderedPipeline;
    Feed(OrderedPipeline& pipeline, Slot& slot, const Taking* taker)
        : pipeline_(pipeline), slot_(slot), taker_(taker) {}
    OrderedPipeline& pipeline_;
    Slot& slot_;
    const Taking* taker_;  // the caller, where it runs the task itself
  };
  using Task = std::function<Outcome(Feed& feed)>;

  // A pool of up to `jobs` threads for two jobs or more; none for one. A
  // pool takes up to `tasksAhead` tasks, or two for each thread where that
  // is more.
  OrderedPipeline(unsigned jobs, StopToken stop, std::size_t tasksAhead = 0)
      : stop_(std::move(stop)), tasksAhead_(tasksAhead) {
    if (jobs <= 1) return;
    workers_.reserve(jobs);  // no reallocation, which could throw, once a thread runs
    try {
      for (unsigned i = 0; i < jobs; ++i) workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // No more threads (a limit on processes or address space): fewer, or none.
    }
  }
  // Tasks not started never start; those running are given up on (their Put
  // fails) and waited for.
  ~OrderedPipeline() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
      for (Slot& slot : slots_) slot.Abandoned = true;
    }
    work_.notify_all();
    room_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }
  OrderedPipeline(const OrderedPipeline&) = delete;
  OrderedPipeline& operator=(const OrderedPipeline&) = delete;

  // How many tasks may be handed over and not yet taken: one without threads;
  // for a pool, two for each thread, so that every thread finds the next
  // task waiting, or the tasks ahead asked for.
  std::size_t Capacity() const {
    return workers_.empty() ? 1 : std::max(2 * workers_.size(), tasksAhead_);
  }
  // Only the caller's thread adds or takes slots, so it may count them unlocked.
  std::size_t Outstanding() const { return slots_.size(); }
  bool HasRoom() const { return Outstanding() < Capacity(); }

  // Hands over the next task; only while HasRoom().
  void Submit(Task task) {
    {
      std::lock_guard lock(mutex_);
      slots_.emplace_back().Work = std::move(task);
    }
    if (!workers_.empty()) work_.notify_one();
  }

  // Takes the oldest task handed over and not yet taken: its pieces as they
  // come, then its outcome; nothing when a stop came before it started.
  std::optional<Outcome> TakeOldest(const Taking& taking = {}) {
    std::unique_lock lock(mutex_);
    Slot& slot = slots_.front();
    bool toldStarted = false;
    for (;;) {
      // A task still queued when a stop is asked for never starts: no need to
      // wait for a thread to come free and say so.
      if (slot.Now == State::Queued && stop_.Requested()) {
        slot.Now = State::Cancelled;
        slot.Work = nullptr;
        ++nextToStart_;  // slot is the first not started, so the next to start
      }
      if (slot.Now == State::Queued && workers_.empty()) {
        toldStarted = true;
        if (taking.Started) Unlocked(lock, taking.Started);
        Run(slot, &taking, lock);
        continue;
      }
      if (!toldStarted && (slot.Now == State::Running || slot.Now == State::Done)) {
        toldStarted = true;
        if (taking.Started) Unlocked(lock, taking.Started);
        continue;
      }
      if (!slot.Waiting.empty()) {
        Piece piece = std::move(slot.Waiting.front());
        slot.Waiting.pop_front();
        room_.notify_all();
        if (taking.Take && !Unlocked(lock, [&] { return taking.Take(piece); })) GiveUp(slot);
        continue;
      }
      if (slot.Now == State::Done || slot.Now == State::Cancelled) break;
      Wait(lock, taking);
    }
    std::optional<Outcome> outcome = std::move(slot.Result);
    const std::exception_ptr thrown = slot.Thrown;
    slots_.pop_front();
    --nextToStart_;
    if (thrown) std::rethrow_exception(thrown);
    return outcome;
  }

 private:
  enum class State { Queued, Running, Done, Cancelled };
  struct Slot {
    Task Work;
    State Now = State::Queued;
    bool Abandoned = false;  // the caller has given up on its pieces
    std::deque<Piece> Waiting;
    std::optional<Outcome> Result;
    std::exception_ptr Thrown;
  };

  // `call()` with the lock released, and taken again however it returns.
  template <class Call>
  static auto Unlocked(std::unique_lock<std::mutex>& lock, const Call& call) {
    struct Relock {
      std::unique_lock<std::mutex>& Lock;
      ~Relock() { Lock.lock(); }
    };
    lock.unlock();
    const Relock relock{lock};
    return call();
  }

  // Runs the slot's task, on whichever thread, with the lock released;
  // `taker` where the caller runs it itself.
  void Run(Slot& slot, const Taking* taker, std::unique_lock<std::mutex>& lock) {
    slot.Now = State::Running;
    ++nextToStart_;
    Task work = std::move(slot.Work);
    Unlocked(lock, [&] {
      Feed feed(*this, slot, taker);
      try {
        slot.Result.emplace(work(feed));
      } catch (...) {
        slot.Thrown = std::current_exception();
      }
      work = nullptr;  // what it holds goes with it, on this thread
    });
    slot.Now = State::Done;
  }

  // A slot that the caller runs itself is its thread's alone: its pieces go
  // straight to the caller's Take.
  bool Put(Slot& slot, const Taking* taker, Piece piece) {
    if (taker) {
      if (!slot.Abandoned && taker->Take && !taker->Take(piece)) slot.Abandoned = true;
      return !slot.Abandoned;
    }
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return slot.Abandoned || slot.Waiting.size() < kPiecesWaiting; });
    if (slot.Abandoned) return false;
    slot.Waiting.push_back(std::move(piece));
    if (awaitingOldest_ && &slot == &slots_.front()) host_.notify_one();
    return true;
  }

  void GiveUp(Slot& slot) {
    slot.Abandoned = true;
    slot.Waiting.clear();
    room_.notify_all();
  }

  // The caller's wait for a change to the oldest task, ticking every period.
  void Wait(std::unique_lock<std::mutex>& lock, const Taking& taking) {
    awaitingOldest_ = true;
    if (!taking.Tick) {
      host_.wait(lock);
    } else if (host_.wait_for(lock, taking.Period) == std::cv_status::timeout) {
      awaitingOldest_ = false;
      Unlocked(lock, taking.Tick);
    }
    awaitingOldest_ = false;
  }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return closing_ || nextToStart_ < slots_.size(); });
      if (closing_) return;
      Slot& slot = slots_[nextToStart_];  // deque: stays put as others are added
      if (stop_.Requested()) {
        slot.Now = State::Cancelled;
        slot.Work = nullptr;
        ++nextToStart_;
      } else {
        // Started: the caller may be waiting to say so.
        if (awaitingOldest_ && &slot == &slots_.front()) host_.notify_one();
        Run(slot, nullptr, lock);
      }
      // Only the task the caller waits for wakes it: a wake-up for any other
      // costs a context switch for nothing.
      if (awaitingOldest_ && &slot == &slots_.front()) host_.notify_one();
    }
  }

  StopToken stop_;
  std::size_t tasksAhead_;
  std::mutex mutex_;
  // New tasks for the pool; a change to the oldest task, for the caller;
  // room for a piece, or a task given up on, for the tasks that put pieces.
  std::condition_variable work_, host_, room_;
  // The tasks handed over and not yet taken, oldest first.
  std::deque<Slot> slots_;
  std::size_t nextToStart_ = 0;  // into slots_
  bool awaitingOldest_ = false;  // the caller waits for slots_.front()
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace engine
