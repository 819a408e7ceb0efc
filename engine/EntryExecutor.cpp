#include "engine/EntryExecutor.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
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
      tasks_.emplace_back(index, std::move(task));
    }
    wake_.notify_one();
  }

  EntryOutcome Await(std::uint32_t index) override {
    std::unique_lock lock(mutex_);
    awaited_ = index;
    done_.wait(lock, [&] { return results_.count(index) > 0; });
    awaited_ = kNoneAwaited;
    return Take(results_, index);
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
      EntryOutcome outcome = task.second();  // the entry's data and samples are released here
      bool awaited = false;
      {
        std::lock_guard lock(mutex_);
        results_.emplace(task.first, std::move(outcome));
        awaited = task.first == awaited_;
      }
      // Only the entry the host's thread waits for wakes it: a wake-up for any
      // other entry costs a context switch for nothing.
      if (awaited) done_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::pair<std::uint32_t, EntryTask>> tasks_;
  Outcomes results_;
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
