#include "web/fair_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A gate jobs wait at until the test opens it.
class Gate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits (at most ten seconds) until `count` jobs wait at the gate.
  bool Holds(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return waiting_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

// Jobs that note their names in the order they run.
class Journal {
 public:
  FairQueue::Job Job(const std::string& name, Gate* gate = nullptr) {
    return [this, name, gate]() -> std::function<void()> {
      if (gate != nullptr) gate->Wait();
      std::lock_guard<std::mutex> lock(mutex_);
      names_.push_back(name);
      return nullptr;
    };
  }
  std::vector<std::string> names() {
    std::lock_guard<std::mutex> lock(mutex_);
    return names_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> names_;
};

TEST(FairQueueTest, AKeyHoldsItsPlacesAndNoMoreOthersKeepTheirs) {
  FairQueue queue({1, 2, 3});
  Gate gate;
  Journal journal;
  // One place runs (the only thread), the other four wait.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(queue.Submit("a", journal.Job("a" + std::to_string(i), &gate)))
        << i;
  }
  ASSERT_TRUE(gate.Holds(1));
  EXPECT_FALSE(queue.Submit("a", journal.Job("a5")));
  EXPECT_TRUE(queue.Submit("b", journal.Job("b0")));
  gate.Open();
  for (int i = 0; i < 1000 && journal.names().size() < 6; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(journal.names().size(), 6u);
  // Once its jobs have run, the key has its places again; once joined,
  // the queue takes nothing more.
  EXPECT_TRUE(queue.Submit("a", journal.Job("a6")));
  queue.Join();
  EXPECT_EQ(journal.names().size(), 7u);
  EXPECT_FALSE(queue.Submit("a", journal.Job("late")));
}

TEST(FairQueueTest, KeysTakeTurnsHoweverManyJobsOneGives) {
  FairQueue queue({1, 2, 8});
  Gate gate;
  Journal journal;
  ASSERT_TRUE(queue.Submit("a", journal.Job("a0", &gate)));
  ASSERT_TRUE(gate.Holds(1));
  for (int i = 1; i < 10; ++i) {
    ASSERT_TRUE(queue.Submit("a", journal.Job("a" + std::to_string(i)))) << i;
  }
  ASSERT_TRUE(queue.Submit("b", journal.Job("b0")));
  ASSERT_TRUE(queue.Submit("c", journal.Job("c0")));
  gate.Open();
  queue.Join();
  const std::vector<std::string> names = journal.names();
  ASSERT_EQ(names.size(), 12u);
  // b and c wait for the job running and the one of a in turn before
  // them, never for all of a's.
  const auto place = [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  EXPECT_LE(place("b0"), 2);
  EXPECT_LE(place("c0"), 4);
  // A key's own jobs keep their order.
  for (int i = 1; i < 10; ++i) {
    EXPECT_LT(place("a" + std::to_string(i - 1)),
              place("a" + std::to_string(i)));
  }
}

TEST(FairQueueTest, AtMostItsRunningPlacesOfAKeyRunAtOnce) {
  FairQueue queue({4, 2, 8});
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  Gate gate;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(queue.Submit("a", [&]() -> std::function<void()> {
      const int now = ++running;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      --running;
      return nullptr;
    }));
  }
  queue.Join();
  EXPECT_EQ(most.load(), 2);
}

// What a job leaves to do runs once its place is free: whoever it tells
// may give the next job at once.
TEST(FairQueueTest, WhatAJobLeavesRunsOnceItsPlaceIsFree) {
  FairQueue queue({1, 1, 0});
  std::promise<bool> again;
  ASSERT_TRUE(queue.Submit("a", [&]() -> std::function<void()> {
    // Its one place is taken while it runs.
    EXPECT_FALSE(queue.Submit("a", [] { return std::function<void()>(); }));
    return [&] {
      again.set_value(
          queue.Submit("a", [] { return std::function<void()>(); }));
    };
  }));
  std::future<bool> result = again.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)),
            std::future_status::ready);
  EXPECT_TRUE(result.get());
}

}  // namespace
