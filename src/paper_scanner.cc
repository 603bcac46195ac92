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
constexpr std::size_t kBatchesAheadPerThread = 4;

// The papers of a directory listing, in its order: the entries whose names
// end in ".txt" and that the listing does not call a directory or another
// kind of non-file (entries it cannot type, and links, are left to the
// read). The names stand one after another in one string, each ended by a
// NUL, so a listing of thousands of papers takes few allocations.
class PaperList : public Env::ListingReceiver {
 public:
  PaperList() = default;

  bool TakeEntry(std::string_view name, Env::EntryType type) override {
    if (!name.ends_with(kPaperSuffix) || type == Env::EntryType::kDirectory ||
        type == Env::EntryType::kOther) {
      return true;
    }
    papers_.push_back({names_.size(), type == Env::EntryType::kRegular});
    names_.append(name);
    names_.push_back('\0');
    return true;
  }

  std::size_t size() const { return papers_.size(); }
  // The name of paper `i`, valid while the list is not changed.
  const char* Name(std::size_t i) const {
    return names_.data() + papers_[i].name;
  }
  // Whether the listing said paper `i` is a regular file.
  bool ListedRegular(std::size_t i) const { return papers_[i].regular; }

 private:
  PaperList(const PaperList&) = delete;
  PaperList& operator=(const PaperList&) = delete;

  struct Paper {
    std::size_t name;  // where its name starts in names_
    bool regular;
  };

  std::string names_;
  std::vector<Paper> papers_;
};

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

// Reads paper `i` of `papers` into *buffer and appends its questions to
// *block.
void ScanPaper(Env* env, int dir_fd, const PaperList& papers, std::size_t i,
               std::string* buffer, Block* block) {
  std::size_t size;
  Env::Error error;
  if (!env->ReadFileAt(dir_fd, papers.Name(i), papers.ListedRegular(i), buffer,
                       &size, &error)) {
    if (error.step != Env::Step::kRead) return;
    size =
        PaperFormat::WholeLines(std::string_view(buffer->data(), size)).size();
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
bool ScanInOrder(Env* env, int dir_fd, const PaperList& papers,
                 PaperScanner::Sink* sink) {
  const std::size_t block_bytes = sink->BlockBytes();
  std::string buffer(kReadBufferBytes, '\0');
  Block block;
  for (std::size_t i = 0; i < papers.size(); ++i) {
    ScanPaper(env, dir_fd, papers, i, &buffer, &block);
    if (block.used != 0 && block.used >= block_bytes) {
      if (!sink->Take(block.View())) return false;
      block.used = 0;
    }
  }
  return block.used == 0 || sink->Take(block.View());
}

// Several threads, once the whole listing is known (listing while the
// workers open files makes the listing slower than the reading): workers
// claim batches of consecutive papers in order and fill each batch's
// block, and the caller's thread hands the finished blocks on in batch
// order. Workers stay at most `window_` batches ahead of what has been
// handed on, and stop claiming once the sink has ended the scan.
class ParallelScan {
 public:
  ParallelScan(Env* env, int dir_fd, const PaperList& papers,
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
        ScanPaper(env_, dir_fd_, papers_, i, &buffer, &block);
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
  const PaperList& papers_;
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
  PaperList papers;
  env_->ListOpenDirectory(dir_fd, &papers, &error);
  bool complete;
  const int threads = ThreadsFor();
  if (threads <= 1 || papers.size() < options_.parallel_threshold ||
      papers.size() < 2) {
    complete = ScanInOrder(env_, dir_fd, papers, sink);
  } else {
    // Batches small enough to give every thread a few, at most the
    // options' size.
    const std::size_t batch_papers = std::clamp<std::size_t>(
        papers.size() / (static_cast<std::size_t>(threads) * 4), 1,
        std::max<std::size_t>(options_.batch_papers, 1));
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
