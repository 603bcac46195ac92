#include "web/fair_queue.h"

#include <algorithm>
#include <utility>

FairQueue::FairQueue(const Options& options) : options_(options) {
  for (int i = 0; i < std::max(options.threads, 1); ++i) {
    threads_.emplace_back([this] { Work(); });
  }
}

FairQueue::~FairQueue() { Join(); }

void FairQueue::TakeTurn(const std::string& key, Share& share) {
  if (share.in_turn || share.waiting.empty() ||
      share.running >= options_.running_per_key) {
    return;
  }
  share.in_turn = true;
  turns_.push_back(key);
  wake_.notify_one();
}

bool FairQueue::Submit(const std::string& key, Job job) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (joined_) return false;
  Share& share = shares_[key];
  // Its places: running_per_key to run in and waiting_per_key more; while
  // the threads serve other keys, its jobs wait in all of them.
  if (share.waiting.size() + static_cast<std::size_t>(share.running) >=
      static_cast<std::size_t>(options_.running_per_key +
                               options_.waiting_per_key)) {
    if (share.running == 0 && share.waiting.empty()) shares_.erase(key);
    return false;
  }
  share.waiting.push_back(std::move(job));
  TakeTurn(key, share);
  return true;
}

void FairQueue::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return !turns_.empty() || joined_; });
    if (turns_.empty()) return;  // joined, and nothing left to start
    const std::string key = std::move(turns_.front());
    turns_.pop_front();
    Share& share = shares_[key];
    share.in_turn = false;
    Job job = std::move(share.waiting.front());
    share.waiting.pop_front();
    ++share.running;
    // Its next job waits for the other keys' turns.
    TakeTurn(key, share);
    lock.unlock();
    std::function<void()> then;
    try {
      then = job();
    } catch (...) {
      // A job reports its own failures; the thread goes on.
    }
    job = nullptr;
    lock.lock();
    Share& after = shares_[key];
    --after.running;
    TakeTurn(key, after);
    if (after.running == 0 && after.waiting.empty()) shares_.erase(key);
    if (then) {
      lock.unlock();
      then();
      then = nullptr;
      lock.lock();
    }
  }
}

void FairQueue::Join() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    joined_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}
