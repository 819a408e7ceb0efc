// The one executor: tasks taken in the order they were handed over, a stop
// that starts none of those still waiting, exceptions thrown again to the
// taker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "engine/base/OrderedExecutor.h"

namespace {

using engine::OrderedExecutor;
using engine::StopToken;

TEST(OrderedExecutor, TakesTasksInTheOrderGiven) {
  for (unsigned jobs : {0u, 1u, 2u, 8u}) {
    OrderedExecutor executor(jobs, StopToken());
    EXPECT_EQ(executor.RunsInline(), jobs <= 1);
    std::vector<int> done(40, -1);
    std::vector<int> taken;
    std::mt19937 random(jobs);
    std::size_t next = 0;
    while (taken.size() < done.size()) {
      while (next < done.size() && executor.Outstanding() < executor.Capacity()) {
        const auto pause = std::chrono::microseconds(random() % 300);
        executor.Submit([&done, next, pause] {
          std::this_thread::sleep_for(pause);
          done[next] = static_cast<int>(next);
        });
        ++next;
      }
      bool started = false;
      ASSERT_EQ(executor.TakeOldest([&] { started = true; }), OrderedExecutor::Taken::Ran);
      EXPECT_TRUE(started);
      taken.push_back(done[taken.size()]);
    }
    for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], static_cast<int>(i)) << jobs;
  }
}

// Two threads busy, two tasks waiting: a stop then lets the busy ones finish
// and starts neither of the others.
TEST(OrderedExecutor, AStopStartsNoTaskThatIsStillWaiting) {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  bool release = false;
  std::atomic<int> ran{0};
  {
    OrderedExecutor executor(2, StopToken([&] { return stop.load(); }));
    for (int i = 0; i < 4; ++i) {
      executor.Submit([&] {
        std::unique_lock lock(mutex);
        ++running;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        ++ran;
      });
    }
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return running == 2; });
    }
    stop = true;
    {
      std::lock_guard lock(mutex);
      release = true;
    }
    changed.notify_all();
    std::vector<OrderedExecutor::Taken> taken;
    std::vector<int> startedTold;
    for (int i = 0; i < 4; ++i) {
      taken.push_back(executor.TakeOldest([&] { startedTold.push_back(i); }));
    }
    EXPECT_EQ(taken, (std::vector<OrderedExecutor::Taken>{
                         OrderedExecutor::Taken::Ran, OrderedExecutor::Taken::Ran,
                         OrderedExecutor::Taken::Cancelled, OrderedExecutor::Taken::Cancelled}));
    EXPECT_EQ(startedTold, (std::vector<int>{0, 1})) << "a cancelled task is never told started";
  }
  EXPECT_EQ(ran, 2);
}

TEST(OrderedExecutor, InlineTasksRunWhenTakenAndNotAfterAStop) {
  bool stop = false;
  OrderedExecutor executor(1, StopToken([&] { return stop; }));
  std::vector<std::string> events;
  executor.Submit([&] { events.push_back("ran"); });
  EXPECT_TRUE(events.empty()) << "nothing runs before it is taken";
  executor.TakeOldest([&] { events.push_back("started"); });
  EXPECT_EQ(events, (std::vector<std::string>{"started", "ran"}));
  executor.Submit([&] { events.push_back("ran again"); });
  stop = true;
  EXPECT_EQ(executor.TakeOldest(), OrderedExecutor::Taken::Cancelled);
  EXPECT_EQ(events.size(), 2u);
}

// An exception leaves no thread: it reaches the caller when it takes that
// task, and the tasks after it are taken as usual.
TEST(OrderedExecutor, ATasksExceptionIsThrownToTheTaker) {
  for (unsigned jobs : {1u, 3u}) {
    OrderedExecutor executor(jobs, StopToken());
    bool after = false;
    executor.Submit([] { throw std::bad_alloc(); });
    if (executor.Capacity() > 1) executor.Submit([&] { after = true; });
    EXPECT_THROW(executor.TakeOldest(), std::bad_alloc) << jobs;
    if (executor.Capacity() == 1) executor.Submit([&] { after = true; });
    EXPECT_EQ(executor.TakeOldest(), OrderedExecutor::Taken::Ran);
    EXPECT_TRUE(after);
  }
}

// While the caller waits, it is given the chance to do its own work now and
// then (a progress line).
TEST(OrderedExecutor, TicksWhileTheCallerWaits) {
  OrderedExecutor executor(2, StopToken());
  std::atomic<bool> release{false};
  executor.Submit([&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  int ticks = 0;
  executor.TakeOldest(
      {},
      [&] {
        if (++ticks == 3) release = true;
      },
      std::chrono::milliseconds(1));
  EXPECT_GE(ticks, 3);
}

}  // namespace
