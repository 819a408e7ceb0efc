#include "engine/base/EntryExecutor.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace engine {
namespace {

using Outcomes = std::map<std::uint32_t, EntryOutcome>;

EntryOutcome Take(Outcomes& outcomes, std::uint32_t index) {
  auto found = outcomes.find(index);
  EntryOutcome outcome = std::move(found->second);
  outcomes.erase(found);
  return outcome;
}

// The window's way: each entry runs to its end before the next is read.
class InlineExecutor final : public EntryExecutor {
 public:
  std::uint32_t Window() const override { return 1; }
  void Run(std::uint32_t index, EntryTask task) override { done_.emplace(index, task()); }
  EntryOutcome Await(std::uint32_t index) override { return Take(done_, index); }

 private:
  Outcomes done_;
};

class ThreadPool final : public EntryExecutor {
 public:
  // As many threads as the system grants, up to `count`.
  explicit ThreadPool(unsigned count) {
    threads_.reserve(count);  // no reallocation, which could throw, once a thread runs
    try {
      for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // No more threads (a limit on processes or address space).
    }
  }
  ~ThreadPool() override {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
      tasks_.clear();  // entries not started are never started
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  std::size_t Threads() const { return threads_.size(); }

  std::uint32_t Window() const override { return 2 * static_cast<std::uint32_t>(threads_.size()); }

  void Run(std::uint32_t index, EntryTask task) override {
    {
      std::lock_guard lock(mutex_);
      // The outcome's place is made here, on the caller's thread, so that a
      // worker never allocates to hand its outcome over.
      const auto place = results_.try_emplace(index).first;
      try {
        tasks_.emplace_back(index, std::move(task));
      } catch (...) {
        results_.erase(place);
        throw;
      }
    }
    wake_.notify_one();
  }

  EntryOutcome Await(std::uint32_t index) override {
    std::unique_lock lock(mutex_);
    awaited_ = index;
    const auto found = results_.find(index);
    done_.wait(lock, [&] { return found->second.has_value(); });
    awaited_ = kNoneAwaited;
    EntryOutcome outcome = std::move(*found->second);
    results_.erase(found);
    return outcome;
  }

 private:
  void Work() {
    while (true) {
      std::pair<std::uint32_t, EntryTask> task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return closing_ || !tasks_.empty(); });
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      // The entry's data and samples are released within the task.
      EntryOutcome outcome = RunTask(task.second);
      bool awaited = false;
      {
        std::lock_guard lock(mutex_);
        results_.find(task.first)->second = std::move(outcome);
        awaited = task.first == awaited_;
      }
      // Only the entry the host's thread waits for wakes it: a wake-up for any
      // other entry costs a context switch for nothing.
      if (awaited) done_.notify_one();
    }
  }

  // An exception must not leave a worker, which would end the process: out of
  // memory, the entry ends the walk as the host's own allocations do (its
  // temporary file, if any, is removed as the exception unwinds).
  static EntryOutcome RunTask(const EntryTask& task) {
    try {
      return task();
    } catch (const std::bad_alloc&) {
      return Fatal{{FaultCode::NoMemory, {}, {}}};
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::pair<std::uint32_t, EntryTask>> tasks_;
  std::map<std::uint32_t, std::optional<EntryOutcome>> results_;  // empty until the task ran
  static constexpr std::uint32_t kNoneAwaited = 0xFFFFFFFF;
  std::uint32_t awaited_ = kNoneAwaited;  // the entry Await waits for
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

std::unique_ptr<EntryExecutor> MakeExecutor(unsigned jobs) {
  if (jobs > 1) {
    auto pool = std::make_unique<ThreadPool>(jobs);
    if (pool->Threads() > 0) return pool;
  }
  return std::make_unique<InlineExecutor>();
}

}  // namespace engine
