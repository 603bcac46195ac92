#include "paper_scanner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "env.h"
#include "paper_format.h"

namespace {

constexpr std::string_view kPaperSuffix = ".txt";
// The read buffer each thread starts with: room for any paper the program
// writes (30 questions take under 2 KiB) many times over.
constexpr std::size_t kReadBufferBytes = 64 * 1024;
// How many batches may wait, read but not yet handed on, per thread.
constexpr std::size_t kBatchesAheadPerThread = 16;
// Entries the listing hands on at a time.
constexpr std::size_t kListingPart = 1024;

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

// Questions gathered for a sink, each followed by "\n". Its bytes only
// grow, so a block kept from paper to paper rarely allocates.
struct Block {
  std::string bytes;
  std::size_t used = 0;

  std::string_view View() const { return {bytes.data(), used}; }
  // Room for `more` bytes after the used ones.
  char* Room(std::size_t more) {
    if (bytes.size() - used < more) {
      bytes.resize(std::max(bytes.size() * 2, used + more));
    }
    return bytes.data() + used;
  }
};

// Reads one paper into *buffer and appends its questions to *block.
void ScanPaper(Env* env, int dir_fd, const Env::DirectoryEntry& paper,
               std::string* buffer, Block* block) {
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
  // A question and its line feed never take more bytes than its line did
  // (the line holds the line start and the marker besides), so the paper's
  // size is room enough.
  char* const start = block->Room(size);
  char* out = start;
  PaperFormat::ForEachQuestion(std::string_view(buffer->data(), size),
                               [&out](std::string_view text) {
                                 std::memcpy(out, text.data(), text.size());
                                 out += text.size();
                                 *out++ = '\n';
                               });
  block->used += static_cast<std::size_t>(out - start);
}

// One thread: the questions handed on paper by paper, or gathered over
// consecutive papers up to the sink's block size.
bool ScanInOrder(Env* env, int dir_fd, const Entries& papers,
                 PaperScanner::Sink* sink) {
  const std::size_t block_bytes = sink->BlockBytes();
  std::string buffer(kReadBufferBytes, '\0');
  Block block;
  for (const Env::DirectoryEntry& paper : papers) {
    ScanPaper(env, dir_fd, paper, &buffer, &block);
    if (block.used != 0 && block.used >= block_bytes) {
      if (!sink->Take(block.View())) return false;
      block.used = 0;
    }
  }
  return block.used == 0 || sink->Take(block.View());
}

// Collects the whole listing's papers.
class PaperList : public Env::ListingReceiver {
 public:
  explicit PaperList(Entries* papers) : papers_(papers) {}
  bool TakeEntries(Entries* entries) override {
    KeepPapers(entries);
    for (Env::DirectoryEntry& entry : *entries) {
      papers_->push_back(std::move(entry));
    }
    return true;
  }

 private:
  PaperList(const PaperList&) = delete;
  PaperList& operator=(const PaperList&) = delete;

  Entries* const papers_;
};

// Several threads, once the whole listing is known (listing while the
// workers open files makes the listing slower than the reading): workers
// claim batches of consecutive papers in order and fill each batch's
// block, and the caller's thread hands the finished blocks on in batch
// order. Workers stay at most `window_` batches ahead of what has been
// handed on, and stop claiming once the sink has ended the scan.
class ParallelScan {
 public:
  ParallelScan(Env* env, int dir_fd, const Entries& papers,
               std::size_t batch_papers, int threads)
      : env_(env),
        dir_fd_(dir_fd),
        papers_(papers),
        batch_papers_(batch_papers),
        window_(kBatchesAheadPerThread * static_cast<std::size_t>(threads)),
        batches_((papers.size() + batch_papers - 1) / batch_papers) {
    workers_.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }

  ~ParallelScan() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    work_changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  // Hands the blocks on in order, each once it is finished. False when the
  // sink ended the scan.
  bool HandOn(PaperScanner::Sink* sink) {
    for (std::size_t k = 0; k < batches_.size(); ++k) {
      Block block;
      bool window_opened;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        caller_waiting_ = true;
        block_done_.wait(lock, [&] { return batches_[k].done; });
        caller_waiting_ = false;
        std::swap(block, batches_[k].block);
        handed_on_ = k + 1;
        // Only workers held back by the window wait for this.
        window_opened = next_batch_ + 1 == handed_on_ + window_ &&
                        next_batch_ < batches_.size();
      }
      if (window_opened) work_changed_.notify_all();
      if (block.used != 0 && !sink->Take(block.View())) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          stopped_ = true;
        }
        work_changed_.notify_all();
        return false;
      }
    }
    return true;
  }

 private:
  ParallelScan(const ParallelScan&) = delete;
  ParallelScan& operator=(const ParallelScan&) = delete;

  struct Batch {
    Block block;
    bool done = false;
  };

  void Work() {
    // Opens and closes on a table of its own do not wait on the other
    // threads' (the directory's descriptor is in the copy too).
    Env::Error unused;
    env_->UseOwnDescriptorTable(&unused);
    std::string buffer(kReadBufferBytes, '\0');
    for (;;) {
      std::size_t k;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_changed_.wait(lock, [&] {
          return stopped_ || next_batch_ == batches_.size() ||
                 next_batch_ < handed_on_ + window_;
        });
        if (stopped_ || next_batch_ == batches_.size()) return;
        k = next_batch_++;
      }
      Block block;
      const std::size_t end = std::min((k + 1) * batch_papers_, papers_.size());
      for (std::size_t i = k * batch_papers_; i < end; ++i) {
        ScanPaper(env_, dir_fd_, papers_[i], &buffer, &block);
      }
      bool wanted;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        std::swap(batches_[k].block, block);
        batches_[k].done = true;
        // The caller's thread waits for the next batch in order only.
        wanted = caller_waiting_ && k == handed_on_;
      }
      if (wanted) block_done_.notify_one();
    }
  }

  Env* const env_;
  const int dir_fd_;
  const Entries& papers_;
  const std::size_t batch_papers_;
  const std::size_t window_;

  std::mutex mutex_;
  // Signalled when the batch the caller's thread waits for is done; only
  // it waits on this.
  std::condition_variable block_done_;
  // Signalled when a batch is handed on that opens the window, or when the
  // scan stops.
  std::condition_variable work_changed_;
  std::vector<Batch> batches_;   // guarded by mutex_
  std::size_t next_batch_ = 0;   // guarded by mutex_
  std::size_t handed_on_ = 0;    // guarded by mutex_
  bool stopped_ = false;         // guarded by mutex_
  bool caller_waiting_ = false;  // guarded by mutex_
  std::vector<std::thread> workers_;
};

}  // namespace

int PaperScanner::ThreadsFor() const {
  if (options_.threads > 0) return options_.threads;
  return std::min(kMaxThreads, env_->AvailableCores());
}

bool PaperScanner::Scan(const std::string& teacher_dir, Sink* sink) {
  int dir_fd;
  Env::Error error;
  if (!env_->OpenDirectory(teacher_dir, &dir_fd, &error)) return true;
  // A listing that fails part way still gives the entries before the
  // failure.
  Entries papers;
  PaperList list(&papers);
  env_->ListOpenDirectory(dir_fd, kListingPart, &list, &error);
  bool complete;
  const int threads = ThreadsFor();
  if (threads <= 1 || papers.size() < options_.parallel_threshold ||
      papers.size() < 2) {
    complete = ScanInOrder(env_, dir_fd, papers, sink);
  } else {
    const std::size_t batch_papers =
        std::max<std::size_t>(options_.batch_papers, 1);
    const std::size_t batches =
        (papers.size() + batch_papers - 1) / batch_papers;
    ParallelScan scan(env_, dir_fd, papers, batch_papers,
                      static_cast<int>(std::min<std::size_t>(
                          static_cast<std::size_t>(threads), batches)));
    complete = scan.HandOn(sink);
  }
  env_->Close(dir_fd, &error);
  return complete;
}
