#include "paper_scanner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "env.h"
#include "paper_format.h"

namespace {

constexpr std::string_view kPaperSuffix = ".txt";
// The read buffer each thread starts with: room for any paper the program
// writes (30 questions take under 2 KiB) many times over.
constexpr std::size_t kReadBufferBytes = 64 * 1024;
// How many batches may wait, read but not yet handed on, per thread.
constexpr std::size_t kBatchesAheadPerThread = 4;

using Entries = std::vector<Env::DirectoryEntry>;

// Keeps the entries that may be papers: names ending in ".txt" that the
// listing does not call a directory or another kind of non-file.
// Entries it cannot type, and links, are left to the read.
void KeepPapers(Entries* entries) {
  std::erase_if(*entries, [](const Env::DirectoryEntry& entry) {
    return !entry.name.ends_with(kPaperSuffix) ||
           entry.type == Env::EntryType::kDirectory ||
           entry.type == Env::EntryType::kOther;
  });
}

// Reads one paper into *buffer and appends its questions, each followed by
// "\n", to *block.
void ScanPaper(Env* env, int dir_fd, const Env::DirectoryEntry& paper,
               std::string* buffer, std::string* block) {
  std::size_t size;
  Env::Error error;
  if (!env->ReadFileAt(dir_fd, paper.name,
                       paper.type == Env::EntryType::kRegular, buffer, &size,
                       &error)) {
    if (error.step != Env::Step::kRead) return;
    // After a read error the lines read whole before it still count; a
    // line it cut short does not.
    const std::size_t last_line_end =
        std::string_view(buffer->data(), size).rfind('\n');
    size = last_line_end == std::string_view::npos ? 0 : last_line_end + 1;
  }
  PaperFormat::ForEachQuestion(std::string_view(buffer->data(), size),
                               [block](std::string_view text) {
                                 block->append(text);
                                 block->push_back('\n');
                               });
}

// One thread: each paper's questions handed on as soon as it is read.
bool ScanInOrder(Env* env, int dir_fd, const Entries& papers,
                 PaperScanner::Sink* sink) {
  std::string buffer(kReadBufferBytes, '\0');
  std::string block;
  for (const Env::DirectoryEntry& paper : papers) {
    block.clear();
    ScanPaper(env, dir_fd, paper, &buffer, &block);
    if (!block.empty() && !sink->Take(block)) return false;
  }
  return true;
}

// Several threads: workers claim batches of consecutive papers in order
// and fill each batch's block; the caller's thread hands the blocks on in
// batch order. Workers stay at most `window` batches ahead of it, and stop
// claiming once the sink has ended the scan.
class ParallelScan {
 public:
  ParallelScan(Env* env, int dir_fd, const Entries& papers,
               std::size_t batch_papers, int threads)
      : env_(env),
        dir_fd_(dir_fd),
        papers_(papers),
        batch_papers_(batch_papers),
        batches_((papers.size() + batch_papers - 1) / batch_papers),
        window_(kBatchesAheadPerThread * static_cast<std::size_t>(threads)) {
    workers_.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }

  ~ParallelScan() {
    Stop();
    for (std::thread& worker : workers_) worker.join();
  }

  bool HandOn(PaperScanner::Sink* sink) {
    for (std::size_t k = 0; k < batches_.size(); ++k) {
      std::string block;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        batch_done_.wait(lock, [&] { return batches_[k].done; });
        block.swap(batches_[k].block);
        handed_on_ = k + 1;
      }
      room_free_.notify_all();
      if (!block.empty() && !sink->Take(block)) return false;
    }
    return true;
  }

 private:
  ParallelScan(const ParallelScan&) = delete;
  ParallelScan& operator=(const ParallelScan&) = delete;

  struct Batch {
    std::string block;
    bool done = false;
  };

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    room_free_.notify_all();
  }

  void Work() {
    std::string buffer(kReadBufferBytes, '\0');
    for (;;) {
      std::size_t k;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        room_free_.wait(lock, [&] {
          return stopped_ || next_batch_ >= batches_.size() ||
                 next_batch_ < handed_on_ + window_;
        });
        if (stopped_ || next_batch_ >= batches_.size()) return;
        k = next_batch_++;
      }
      std::string block;
      const std::size_t first = k * batch_papers_;
      const std::size_t end = std::min(first + batch_papers_, papers_.size());
      for (std::size_t i = first; i < end; ++i) {
        ScanPaper(env_, dir_fd_, papers_[i], &buffer, &block);
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        batches_[k].block.swap(block);
        batches_[k].done = true;
      }
      batch_done_.notify_one();
    }
  }

  Env* const env_;
  const int dir_fd_;
  const Entries& papers_;
  const std::size_t batch_papers_;

  std::mutex mutex_;
  // Signalled when a batch is done; only the caller's thread waits on it.
  std::condition_variable batch_done_;
  // Signalled when a batch has been handed on or the scan is stopped.
  std::condition_variable room_free_;
  std::vector<Batch> batches_;  // guarded by mutex_
  const std::size_t window_;
  std::size_t next_batch_ = 0;  // guarded by mutex_
  std::size_t handed_on_ = 0;   // guarded by mutex_
  bool stopped_ = false;        // guarded by mutex_
  std::vector<std::thread> workers_;
};

}  // namespace

int PaperScanner::ThreadsFor(std::size_t papers) const {
  if (options_.threads == 1 || papers < options_.parallel_threshold ||
      papers < 2) {
    return 1;
  }
  int threads = options_.threads;
  if (threads <= 0) threads = std::min(kMaxThreads, env_->AvailableCores());
  const std::size_t batch_papers = std::max<std::size_t>(options_.batch_papers, 1);
  const std::size_t batches = (papers + batch_papers - 1) / batch_papers;
  return static_cast<int>(
      std::min<std::size_t>(static_cast<std::size_t>(threads), batches));
}

bool PaperScanner::Scan(const std::string& teacher_dir, Sink* sink) {
  int dir_fd;
  Env::Error error;
  if (!env_->OpenDirectory(teacher_dir, &dir_fd, &error)) return true;
  // A listing that fails part way still gives the entries before the
  // failure.
  Entries papers;
  env_->ListOpenDirectory(dir_fd, &papers, &error);
  KeepPapers(&papers);

  bool complete;
  const int threads = ThreadsFor(papers.size());
  if (threads <= 1) {
    complete = ScanInOrder(env_, dir_fd, papers, sink);
  } else {
    ParallelScan scan(env_, dir_fd, papers,
                      std::max<std::size_t>(options_.batch_papers, 1), threads);
    complete = scan.HandOn(sink);
  }
  env_->Close(dir_fd, &error);
  return complete;
}
