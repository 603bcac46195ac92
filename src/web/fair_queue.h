#ifndef WEB_FAIR_QUEUE_H_
#define WEB_FAIR_QUEUE_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// A pool of threads of its own that shares itself out among keys (the
// teachers, the clients' addresses), as a mail server shares its
// deliveries among recipients: a key has at most `running_per_key` jobs
// running and `running_per_key` + `waiting_per_key` in all, a job past
// that is refused at once, and the threads take the keys that have a job to
// start in turn, so that however many jobs one key gives, another key's job
// waits for at most one job of each other key. A key's jobs start in the order
// it gave them. A job returns what is to be done once its key's place is free
// again (sending its answer, say), so that whoever learns it is done may
// give the next job at once. Safe from several threads; Join (or the
// destructor) runs every job queued before it returns.
class FairQueue {
 public:
  struct Options {
    int threads = 2;
    int running_per_key = 2;
    int waiting_per_key = 8;
  };

  explicit FairQueue(const Options& options);
  ~FairQueue();

  // What a job does on a thread of the pool, returning what is to be
  // done after its place is given back (may be empty).
  using Job = std::function<std::function<void()>()>;

  // Queues `job` under `key`. False, with `job` dropped unrun, when `key`
  // holds running_per_key + waiting_per_key jobs already (running or
  // waiting) or the queue is joined.
  bool Submit(const std::string& key, Job job);
  // Takes no more jobs, runs those queued, and ends the threads.
  void Join();

  const Options& options() const { return options_; }

 private:
  // One key's jobs.
  struct Share {
    std::deque<Job> waiting;
    int running = 0;
    bool in_turn = false;  // its key stands in turns_
  };

  FairQueue(const FairQueue&) = delete;
  FairQueue& operator=(const FairQueue&) = delete;

  void Work();
  // Puts `key` in turn when it has a job to start and room to run it.
  // REQUIRES: mutex_ held.
  void TakeTurn(const std::string& key, Share& share);

  const Options options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::unordered_map<std::string, Share> shares_;
  std::deque<std::string> turns_;  // keys with a job to start, in turn
  bool joined_ = false;
  std::vector<std::thread> threads_;
};

#endif  // WEB_FAIR_QUEUE_H_
