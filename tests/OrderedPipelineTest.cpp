// The one pipeline: tasks taken in the order they were handed over, a stop
// that starts none of those still waiting, exceptions thrown again to the
// taker, pieces handed on in order with no more than a few waiting, and a
// taker that may give up on a task's pieces.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/OrderedPipeline.h"

namespace {

using engine::StopToken;
using Pipeline = engine::OrderedPipeline<int>;
using PiecePipeline = engine::OrderedPipeline<int, int>;

TEST(OrderedPipeline, TakesTasksInTheOrderGiven) {
  for (unsigned jobs : {0u, 1u, 2u, 8u}) {
    Pipeline pipeline(jobs, StopToken());
    EXPECT_EQ(pipeline.Capacity(), jobs <= 1 ? 1u : 2u * jobs);
    constexpr int kTasks = 40;
    std::vector<int> taken;
    std::mt19937 random(jobs);
    int next = 0;
    while (taken.size() < kTasks) {
      while (next < kTasks && pipeline.HasRoom()) {
        const auto pause = std::chrono::microseconds(random() % 300);
        pipeline.Submit([next, pause](Pipeline::Feed&) {
          std::this_thread::sleep_for(pause);
          return next;
        });
        ++next;
      }
      bool started = false;
      Pipeline::Taking taking;
      taking.Started = [&] { started = true; };
      const std::optional<int> outcome = pipeline.TakeOldest(taking);
      ASSERT_TRUE(outcome.has_value());
      EXPECT_TRUE(started);
      taken.push_back(*outcome);
    }
    for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], static_cast<int>(i)) << jobs;
  }
}

// Two threads busy, two tasks waiting: a stop then lets the busy ones finish
// and starts neither of the others.
TEST(OrderedPipeline, AStopStartsNoTaskThatIsStillWaiting) {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  bool release = false;
  std::atomic<int> ran{0};
  {
    Pipeline pipeline(2, StopToken([&] { return stop.load(); }));
    for (int i = 0; i < 4; ++i) {
      pipeline.Submit([&, i](Pipeline::Feed&) {
        std::unique_lock lock(mutex);
        ++running;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        ++ran;
        return i;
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
    std::vector<std::optional<int>> taken;
    std::vector<int> startedTold;
    for (int i = 0; i < 4; ++i) {
      Pipeline::Taking taking;
      taking.Started = [&, i] { startedTold.push_back(i); };
      taken.push_back(pipeline.TakeOldest(taking));
    }
    EXPECT_EQ(taken, (std::vector<std::optional<int>>{0, 1, std::nullopt, std::nullopt}));
    EXPECT_EQ(startedTold, (std::vector<int>{0, 1})) << "a cancelled task is never told started";
  }
  EXPECT_EQ(ran, 2);
}

TEST(OrderedPipeline, WithoutThreadsTasksRunWhenTakenAndNotAfterAStop) {
  bool stop = false;
  Pipeline pipeline(1, StopToken([&] { return stop; }));
  std::vector<std::string> events;
  pipeline.Submit([&](Pipeline::Feed&) {
    events.push_back("ran");
    return 1;
  });
  EXPECT_TRUE(events.empty()) << "nothing runs before it is taken";
  Pipeline::Taking taking;
  taking.Started = [&] { events.push_back("started"); };
  EXPECT_EQ(pipeline.TakeOldest(taking), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"started", "ran"}));
  pipeline.Submit([&](Pipeline::Feed&) {
    events.push_back("ran again");
    return 2;
  });
  stop = true;
  EXPECT_EQ(pipeline.TakeOldest(taking), std::nullopt);
  EXPECT_EQ(events.size(), 2u);
}

// An exception leaves no thread: it reaches the caller when it takes that
// task, and the tasks after it are taken as usual.
TEST(OrderedPipeline, ATasksExceptionIsThrownToTheTaker) {
  for (unsigned jobs : {1u, 3u}) {
    Pipeline pipeline(jobs, StopToken());
    bool after = false;
    const auto later = [&](Pipeline::Feed&) {
      after = true;
      return 7;
    };
    pipeline.Submit([](Pipeline::Feed&) -> int { throw std::bad_alloc(); });
    if (pipeline.Capacity() > 1) pipeline.Submit(later);
    EXPECT_THROW(pipeline.TakeOldest(), std::bad_alloc) << jobs;
    if (pipeline.Capacity() == 1) pipeline.Submit(later);
    EXPECT_EQ(pipeline.TakeOldest(), 7);
    EXPECT_TRUE(after);
  }
}

// While the caller waits, it is given the chance to do its own work now and
// then (a progress line); where it runs the task itself, as the task moves.
TEST(OrderedPipeline, TicksWhileTheCallerWaits) {
  {
    Pipeline pipeline(2, StopToken());
    std::atomic<bool> release{false};
    pipeline.Submit([&](Pipeline::Feed&) {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return 0;
    });
    int ticks = 0;
    Pipeline::Taking taking;
    taking.Tick = [&] {
      if (++ticks == 3) release = true;
    };
    taking.Period = std::chrono::milliseconds(1);
    pipeline.TakeOldest(taking);
    EXPECT_GE(ticks, 3);
  }
  {
    Pipeline pipeline(1, StopToken());
    pipeline.Submit([](Pipeline::Feed& feed) {
      for (int i = 0; i < 5; ++i) feed.Moved();
      return 0;
    });
    int ticks = 0;
    Pipeline::Taking taking;
    taking.Tick = [&] { ++ticks; };
    pipeline.TakeOldest(taking);
    EXPECT_EQ(ticks, 5);
  }
}

// Each task's pieces reach the caller in the order put, the tasks' in the
// order handed over, whatever the threads' timing.
TEST(OrderedPipeline, PiecesComeInOrder) {
  for (unsigned jobs : {1u, 2u, 4u}) {
    PiecePipeline pipeline(jobs, StopToken());
    constexpr int kTasks = 12, kPieces = 9;
    std::vector<int> pieces;
    PiecePipeline::Taking taking;
    taking.Take = [&](int& piece) {
      pieces.push_back(piece);
      return true;
    };
    std::mt19937 random(jobs);
    int next = 0;
    for (int taken = 0; taken < kTasks; ++taken) {
      while (next < kTasks && pipeline.HasRoom()) {
        const auto pause = std::chrono::microseconds(random() % 200);
        pipeline.Submit([next, pause](PiecePipeline::Feed& feed) {
          for (int p = 0; p < kPieces; ++p) {
            std::this_thread::sleep_for(pause);
            if (!feed.Put(next * 100 + p)) return -1;
          }
          return next;
        });
        ++next;
      }
      EXPECT_EQ(pipeline.TakeOldest(taking), taken) << jobs;
    }
    std::vector<int> expected;
    for (int t = 0; t < kTasks; ++t) {
      for (int p = 0; p < kPieces; ++p) expected.push_back(t * 100 + p);
    }
    EXPECT_EQ(pieces, expected) << jobs;
  }
}

// A task ahead of its turn holds no more than kPiecesWaiting pieces: its
// next Put waits until the caller reaches it.
TEST(OrderedPipeline, ATaskAheadOfItsTurnHoldsFewPieces) {
  PiecePipeline pipeline(2, StopToken());
  std::atomic<bool> release{false};
  std::atomic<int> put{0};
  pipeline.Submit([&](PiecePipeline::Feed&) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
  });
  pipeline.Submit([&](PiecePipeline::Feed& feed) {
    for (int p = 0; p < 10; ++p) {
      if (!feed.Put(p)) return -1;
      ++put;
    }
    return 1;
  });
  // Time enough for an unbounded hand-off to take all ten.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(put.load(), static_cast<int>(PiecePipeline::kPiecesWaiting));
  release = true;
  EXPECT_EQ(pipeline.TakeOldest(), 0);
  int taken = 0;
  PiecePipeline::Taking taking;
  taking.Take = [&](int& piece) {
    EXPECT_EQ(piece, taken++);
    return true;
  };
  EXPECT_EQ(pipeline.TakeOldest(taking), 1);
  EXPECT_EQ(taken, 10);
}

// A caller that gives up on a task's pieces takes no more of them; the task's
// next Put says so, and its outcome is still taken.
TEST(OrderedPipeline, GivingUpEndsATasksPieces) {
  for (unsigned jobs : {1u, 3u}) {
    PiecePipeline pipeline(jobs, StopToken());
    pipeline.Submit([](PiecePipeline::Feed& feed) {
      for (int p = 0; p < 50; ++p) {
        if (!feed.Put(p)) return p;
      }
      return -1;
    });
    int takes = 0;
    PiecePipeline::Taking taking;
    taking.Take = [&](int&) { return ++takes < 2; };
    const std::optional<int> refusedAt = pipeline.TakeOldest(taking);
    ASSERT_TRUE(refusedAt.has_value());
    EXPECT_EQ(takes, 2) << jobs;
    // The refusal comes at the second piece's Put without threads; with
    // them, once the two taken and at most kPiecesWaiting waiting were put.
    EXPECT_GE(*refusedAt, 1) << jobs;
    EXPECT_LE(*refusedAt, 2 + static_cast<int>(PiecePipeline::kPiecesWaiting)) << jobs;
  }
}

// A pipeline let go with tasks still putting pieces no one takes ends them
// (their Put fails) and waits for them, rather than waiting forever.
TEST(OrderedPipeline, ThePipelineEndsTasksNobodyTakes) {
  std::atomic<int> started{0}, refused{0};
  {
    PiecePipeline pipeline(2, StopToken());
    for (int t = 0; t < 3; ++t) {
      pipeline.Submit([&](PiecePipeline::Feed& feed) {
        ++started;
        while (feed.Put(0)) {
        }
        ++refused;
        return 0;
      });
    }
    while (started < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(refused.load(), 2) << "the two running tasks ended; the third never started";
}

}  // namespace
