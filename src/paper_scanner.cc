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

// Whether a listed entry is taken for a paper: its name ends in ".txt" and
// the listing does not call it a directory or another kind of non-file
// (entries it cannot type, and links, are left to the read).
bool IsPaperEntry(std::string_view name, Env::EntryType type) {
  return name.ends_with(kPaperSuffix) && type != Env::EntryType::kDirectory &&
         type != Env::EntryType::kOther;
}

// The papers of a directory listing, in its order: the entries whose names
// end in ".txt" and that the listing does not call a directory or another
// kind of non-file (entries it cannot type, and links, are left to the
// read). The names stand one after another in one string, each ended by a
// NUL, so a listing of thousands of papers takes few allocations.
class PaperList : public Env::ListingReceiver {
 public:
  PaperList() = default;

  bool TakeEntry(std::string_view name, Env::EntryType type) override {
    if (!IsPaperEntry(name, type)) return true;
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

// Reads the paper `name` of the directory `dir_fd` into *buffer and
// appends its questions to *block. `listed_regular`: the listing called it
// a regular file.
void ScanPaper(Env* env, int dir_fd, const char* name, bool listed_regular,
               std::string* buffer, Block* block) {
  std::size_t size;
  Env::Error error;
  if (!env->ReadFileAt(dir_fd, name, listed_regular, buffer, &size, &error)) {
    if (error.step != Env::Step::kRead) return;
    size =
        PaperFormat::WholeLines(std::string_view(buffer->data(), size)).size();
  }
  char* const start = block->Room(size + PaperFormat::kCopySlack);
  // The read buffer's bytes past the paper may be read too.
  char* const out = PaperFormat::CopyQuestions(
      std::string_view(buffer->data(), size), buffer->size() - size, start);
  block->used += static_cast<std::size_t>(out - start);
}

// One thread: the papers read in the order they come, each as the listing
// names it (no list of names is kept) or from a list made before, and
// their questions handed on paper by paper, or gathered over consecutive
// papers up to the sink's block size.
class InOrderScan : public Env::ListingReceiver {
 public:
  InOrderScan(Env* env, int dir_fd, PaperScanner::Sink* sink)
      : env_(env),
        dir_fd_(dir_fd),
        sink_(sink),
        block_bytes_(sink->BlockBytes()),
        buffer_(kReadBufferBytes, '\0') {}

  bool TakeEntry(std::string_view name, Env::EntryType type) override {
    if (!IsPaperEntry(name, type)) return true;
    name_.assign(name);
    return Take(name_.c_str(), type == Env::EntryType::kRegular);
  }

  // Reads one paper; false once the sink has ended the scan.
  bool Take(const char* name, bool listed_regular) {
    ScanPaper(env_, dir_fd_, name, listed_regular, &buffer_, &block_);
    if (block_.used != 0 && block_.used >= block_bytes_) {
      if (!sink_->Take(block_.View())) return ended_ = false;
      block_.used = 0;
    }
    return true;
  }

  // Hands on what is left; false when the sink ended the scan.
  bool Finish() {
    if (ended_) return false;
    return block_.used == 0 || sink_->Take(block_.View());
  }

 private:
  InOrderScan(const InOrderScan&) = delete;
  InOrderScan& operator=(const InOrderScan&) = delete;

  Env* const env_;
  const int dir_fd_;
  PaperScanner::Sink* const sink_;
  const std::size_t block_bytes_;
  std::string buffer_;
  std::string name_;
  Block block_;
  bool ended_ = false;
};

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
    Block block;
    for (std::size_t k = 0; k < batches_.size(); ++k) {
      bool window_opened;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // The block handed on last is kept for a worker to fill again.
        if (!block.bytes.empty()) spare_blocks_.push_back(std::move(block));
        caller_waiting_ = true;
        block_done_.wait(lock, [&] { return batches_[k].done; });
        caller_waiting_ = false;
        block = std::move(batches_[k].block);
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
      // Blocks go round between the workers and the caller's thread, so
      // that the bytes of few are ever touched.
      Block block;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_changed_.wait(lock, [&] {
          return stopped_ || next_batch_ == batches_.size() ||
                 next_batch_ < handed_on_ + window_;
        });
        if (stopped_ || next_batch_ == batches_.size()) return;
        k = next_batch_++;
        if (!spare_blocks_.empty()) {
          block = std::move(spare_blocks_.back());
          spare_blocks_.pop_back();
          block.used = 0;
        }
      }
      const std::size_t end = std::min((k + 1) * batch_papers_, papers_.size());
      for (std::size_t i = k * batch_papers_; i < end; ++i) {
        ScanPaper(env_, dir_fd_, papers_.Name(i), papers_.ListedRegular(i),
                  &buffer, &block);
      }
      bool wanted;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        batches_[k].block = std::move(block);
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
  std::vector<Batch> batches_;       // guarded by mutex_
  std::vector<Block> spare_blocks_;  // guarded by mutex_
  std::size_t next_batch_ = 0;       // guarded by mutex_
  std::size_t handed_on_ = 0;        // guarded by mutex_
  bool stopped_ = false;             // guarded by mutex_
  bool caller_waiting_ = false;      // guarded by mutex_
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
  bool complete = true;
  const int threads = ThreadsFor();
  if (threads <= 1) {
    InOrderScan scan(env_, dir_fd, sink);
    env_->ListOpenDirectory(dir_fd, &scan, &error);
    complete = scan.Finish();
  } else {
    PaperList papers;
    env_->ListOpenDirectory(dir_fd, &papers, &error);
    if (papers.size() < options_.parallel_threshold || papers.size() < 2) {
      InOrderScan scan(env_, dir_fd, sink);
      for (std::size_t i = 0; complete && i < papers.size(); ++i) {
        complete = scan.Take(papers.Name(i), papers.ListedRegular(i));
      }
      complete = complete && scan.Finish();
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
  }
  env_->Close(dir_fd, &error);
  return complete;
}
