#include "store/paper_scanner.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "os/env.h"
#include "store/paper_format.h"

namespace {

// The read buffer each thread starts with: room for any paper the program
// writes (30 questions take under 2 KiB) many times over.
constexpr std::size_t kReadBufferBytes = 64 * 1024;
// How many batches may wait, read but not yet handed on, per thread.
constexpr std::size_t kBatchesAheadPerThread = 4;
// The questions a reading thread gathers from one batch before it hands
// them over as a part of the batch: far more than a batch of papers as the
// program writes them holds, so that only very large papers make parts.
constexpr std::size_t kPartBytes = 256 * 1024;

// Whether a listed entry is taken for a paper: its name ends in ".txt" and
// the listing does not call it a directory or another kind of non-file
// (entries it cannot type, and links, are left to the read).
bool IsPaperEntry(std::string_view name, Env::EntryType type) {
  return name.ends_with(PaperFormat::kPaperSuffix) &&
         type != Env::EntryType::kDirectory && type != Env::EntryType::kOther;
}

// Papers named by a listing, in its order, each with whether the listing
// called it a regular file: one after another in one string, each as a
// type byte, the name and a NUL, so thousands of them take few
// allocations.
class PaperNames {
 public:
  PaperNames() = default;
  PaperNames(PaperNames&&) = default;
  PaperNames& operator=(PaperNames&&) = default;

  void Add(std::string_view name, bool regular) {
    names_.push_back(regular ? kRegular : kUnknown);
    names_.append(name);
    names_.push_back('\0');
    ++size_;
  }
  std::size_t size() const { return size_; }

  // Calls f(name, listed_regular) for each paper in order while f returns
  // true; false when f stopped it.
  template <typename F>
  bool ForEach(F&& f) const {
    for (const char* at = names_.data(); at < names_.data() + names_.size();
         at += std::strlen(at + 1) + 2) {
      if (!f(at + 1, *at == kRegular)) return false;
    }
    return true;
  }

 private:
  PaperNames(const PaperNames&) = delete;
  PaperNames& operator=(const PaperNames&) = delete;

  static constexpr char kRegular = 'r';
  static constexpr char kUnknown = '?';

  std::string names_;
  std::size_t size_ = 0;
};

// Questions gathered for a sink, each followed by "\n", with the papers
// among them that could not be read whole. Its bytes only grow, so a block
// kept from paper to paper rarely allocates.
struct Block {
  std::string bytes;
  std::size_t used = 0;
  // Each unread paper with the bytes used before it was met.
  std::vector<std::pair<std::size_t, PaperScanner::UnreadPaper>> unread;

  std::string_view View(std::size_t from, std::size_t to) const {
    return {bytes.data() + from, to - from};
  }
  bool empty() const { return used == 0 && unread.empty(); }
  void Clear() {
    used = 0;
    unread.clear();
  }
  // Room for `more` bytes after the used ones.
  char* Room(std::size_t more) {
    if (bytes.size() - used < more) {
      bytes.resize(std::max(bytes.size() * 2, used + more));
    }
    return bytes.data() + used;
  }
  void AddUnread(std::string_view name, const Env::Error& error) {
    unread.emplace_back(used, PaperScanner::UnreadPaper{
                                  std::string(name), error.step, error.number});
  }

  // Hands the questions and the unread papers on to `sink` in order; false
  // when the sink ended the scan.
  bool HandOn(PaperScanner::Sink* sink) const {
    std::size_t from = 0;
    for (const auto& [at, paper] : unread) {
      if (at > from && !sink->Take(View(from, at))) return false;
      from = at;
      sink->TakeUnread(paper);
    }
    return from == used || sink->Take(View(from, used));
  }
};

// Whether a failed read is that of a paper which is there and could not be
// read: a paper removed meanwhile (or a link that leads nowhere) and an
// entry that is no regular file are no papers.
bool IsUnreadPaper(const Env::Error& error) {
  if (error.step == Env::Step::kNotRegularFile) return false;
  return !(error.step == Env::Step::kOpen && error.number == ENOENT);
}

// Reads the paper `name` of the directory `dir_fd` (at `dir`) into
// *buffer and appends its questions to *block, or notes it there as
// unread. `listed_regular`: the listing called it a regular file; any
// other entry is read only when it stays in the directory.
void ScanPaper(Env* env, const std::string& dir, int dir_fd, const char* name,
               bool listed_regular, std::string* buffer, Block* block) {
  if (!listed_regular && !PaperScanner::StaysInDirectory(env, dir, name)) {
    return;
  }
  std::size_t size;
  Env::Error error;
  const bool read =
      env->ReadFileAt(dir_fd, name, listed_regular,
                      PaperScanner::kMaxPaperBytes, buffer, &size, &error);
  if (!read) {
    if (error.step != Env::Step::kRead) {
      if (IsUnreadPaper(error)) block->AddUnread(name, error);
      return;
    }
    size =
        PaperFormat::WholeLines(std::string_view(buffer->data(), size)).size();
  }
  char* const start = block->Room(size + PaperFormat::kCopySlack);
  // The read buffer's bytes past the paper may be read too.
  char* const out = PaperFormat::CopyQuestions(
      std::string_view(buffer->data(), size), buffer->size() - size, start);
  block->used += static_cast<std::size_t>(out - start);
  if (!read) block->AddUnread(name, error);
}

// One thread: the papers read in the order they come, each as the listing
// names it (no list of names is kept) or from a list made before, and
// their questions handed on paper by paper, or gathered over consecutive
// papers up to the sink's block size.
class InOrderScan : public Env::ListingReceiver {
 public:
  InOrderScan(Env* env, const std::string& dir, int dir_fd,
              PaperScanner::Sink* sink)
      : env_(env),
        dir_(dir),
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
    ScanPaper(env_, dir_, dir_fd_, name, listed_regular, &buffer_, &block_);
    if (!block_.empty() && block_.used >= block_bytes_) {
      if (!block_.HandOn(sink_)) {
        ended_ = true;
        return false;
      }
      block_.Clear();
    }
    return true;
  }

  // Hands on what is left; false when the sink ended the scan.
  bool Finish() {
    if (ended_) return false;
    return block_.empty() || block_.HandOn(sink_);
  }

 private:
  InOrderScan(const InOrderScan&) = delete;
  InOrderScan& operator=(const InOrderScan&) = delete;

  Env* const env_;
  const std::string& dir_;
  const int dir_fd_;
  PaperScanner::Sink* const sink_;
  const std::size_t block_bytes_;
  std::string buffer_;
  std::string name_;
  Block block_;
  bool ended_ = false;
};

// Several threads, the listing going on while they read. The caller's
// thread lists the directory and cuts the papers into batches of
// consecutive ones as they come, batches that grow with the listing (small
// first, so that every thread soon has one; at most the options' size);
// workers claim the batches in order and fill each batch's block; the
// caller's thread hands the finished blocks on in batch order, between
// listing steps and after the listing. Workers stay at most `window_`
// batches ahead of what has been handed on, and stop claiming once the
// sink has ended the scan. A batch whose questions grow past kPartBytes
// (papers near the largest a paper may be) is handed over in parts: its
// worker hands over what it has and goes on only once its batch is the one
// being handed on, and then at most one part ahead, so the memory a scan
// holds does not grow with the size of the papers. No thread starts before the
// listing has named `threshold` papers: a shorter listing, or one for which no
// thread could be started, is read on the caller's thread alone.
class ParallelScan : public Env::ListingReceiver {
 public:
  ParallelScan(Env* env, const std::string& dir, int dir_fd,
               PaperScanner::Sink* sink, int threads, std::size_t threshold,
               std::size_t batch_papers)
      : env_(env),
        dir_(dir),
        dir_fd_(dir_fd),
        sink_(sink),
        threads_(threads),
        threshold_(std::max<std::size_t>(threshold, 2)),
        batch_papers_(std::max<std::size_t>(batch_papers, 1)),
        window_(kBatchesAheadPerThread * static_cast<std::size_t>(threads)) {}

  ~ParallelScan() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
    }
    work_changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  bool TakeEntry(std::string_view name, Env::EntryType type) override {
    if (!IsPaperEntry(name, type)) return true;
    current_.Add(name, type == Env::EntryType::kRegular);
    ++listed_;
    if (current_.size() < BatchPapers()) return true;
    Publish();
    if (workers_.empty()) {
      if (listed_ < threshold_ || pool_failed_) return true;
      StartWorkers();
      if (workers_.empty()) return true;
    }
    return HandOnFinished(/*wait=*/false);
  }

  // After the listing: hands on all that is left. False when the sink
  // ended the scan.
  bool Finish() {
    if (ended_) return false;
    if (current_.size() != 0) Publish();
    if (workers_.empty()) return ReadInOrder();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      listing_done_ = true;
    }
    work_changed_.notify_all();
    return HandOnFinished(/*wait=*/true);
  }

 private:
  ParallelScan(const ParallelScan&) = delete;
  ParallelScan& operator=(const ParallelScan&) = delete;

  struct Batch {
    PaperNames papers;  // not changed once published
    // Parts handed over before the batch was done, to be handed on before
    // `block`.
    std::deque<Block> parts;
    Block block;
    bool done = false;
  };

  // How many papers the next batch takes: enough to give every thread a
  // few batches of what is listed so far.
  std::size_t BatchPapers() const {
    return std::clamp<std::size_t>(
        listed_ / (static_cast<std::size_t>(threads_) * 4), 1, batch_papers_);
  }

  // The papers listed since the last batch become the next batch.
  void Publish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batches_.emplace_back();
      batches_.back().papers = std::move(current_);
    }
    current_ = PaperNames();
    if (!workers_.empty()) work_changed_.notify_one();
  }

  // As many workers as can be started; a machine out of threads reads on
  // the caller's thread.
  void StartWorkers() {
    workers_.reserve(static_cast<std::size_t>(threads_));
    try {
      for (int i = 0; i < threads_; ++i) {
        workers_.emplace_back([this] { Work(); });
      }
    } catch (const std::system_error&) {
      pool_failed_ = workers_.empty();
    }
  }

  // No pool: every batch read and handed on here, in order.
  bool ReadInOrder() {
    InOrderScan scan(env_, dir_, dir_fd_, sink_);
    for (const Batch& batch : batches_) {
      if (!batch.papers.ForEach([&scan](const char* name, bool regular) {
            return scan.Take(name, regular);
          })) {
        return false;
      }
    }
    return scan.Finish();
  }

  // Hands on the finished batches in order: those finished now, or, when
  // `wait`, every batch, each once it is finished. False when the sink
  // ended the scan.
  bool HandOnFinished(bool wait) {
    for (;;) {
      Block block;
      bool window_opened;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // The block handed on last is kept for a worker to fill again.
        if (!spent_.bytes.empty()) spare_blocks_.push_back(std::move(spent_));
        if (handed_on_ == batches_.size()) return true;
        Batch& next = batches_[handed_on_];
        if (!next.done && next.parts.empty()) {
          if (!wait) return true;
          caller_waiting_ = true;
          block_done_.wait(lock,
                           [&] { return next.done || !next.parts.empty(); });
          caller_waiting_ = false;
        }
        if (!next.parts.empty()) {
          // Its worker may wait for room for its next part.
          block = std::move(next.parts.front());
          next.parts.pop_front();
          window_opened = true;
        } else {
          block = std::move(next.block);
          ++handed_on_;
          // Only workers held back by the window wait for this, and a
          // worker that waits for its batch's turn to go on with it.
          window_opened = (next_batch_ + 1 == handed_on_ + window_ &&
                           next_batch_ < batches_.size()) ||
                          (handed_on_ < batches_.size() &&
                           !batches_[handed_on_].parts.empty());
        }
      }
      if (window_opened) work_changed_.notify_all();
      if (!block.empty() && !block.HandOn(sink_)) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          stopped_ = true;
        }
        work_changed_.notify_all();
        ended_ = true;
        return false;
      }
      spent_ = std::move(block);
    }
  }

  void Work() {
    // Opens and closes on a table of its own do not wait on the other
    // threads' (the directory's descriptor is in the copy too).
    Env::Error unused;
    env_->UseOwnDescriptorTable(&unused);
    std::string buffer(kReadBufferBytes, '\0');
    for (;;) {
      Batch* batch;
      // Blocks go round between the workers and the caller's thread, so
      // that the bytes of few are ever touched.
      Block block;
      std::size_t k;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_changed_.wait(lock, [&] {
          return stopped_ ||
                 (next_batch_ < batches_.size() &&
                  next_batch_ < handed_on_ + window_) ||
                 (listing_done_ && next_batch_ == batches_.size());
        });
        if (stopped_ || next_batch_ == batches_.size()) return;
        k = next_batch_++;
        // A deque keeps its elements in place as it grows.
        batch = &batches_[k];
        if (!spare_blocks_.empty()) {
          block = std::move(spare_blocks_.back());
          spare_blocks_.pop_back();
          block.Clear();
        }
      }
      batch->papers.ForEach([&](const char* name, bool regular) {
        ScanPaper(env_, dir_, dir_fd_, name, regular, &buffer, &block);
        return block.used < kPartBytes || HandOverPart(k, batch, &block);
      });
      bool wanted;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        batch->block = std::move(block);
        batch->done = true;
        // The caller's thread waits for the next batch in order only.
        wanted = caller_waiting_ && k == handed_on_;
      }
      if (wanted) block_done_.notify_one();
    }
  }

  // Hands the questions of batch `k` gathered so far over as a part, and
  // takes a fresh *block; waits until the batch is the one being handed on
  // and its parts before are all but one handed on. False once the scan
  // has stopped.
  bool HandOverPart(std::size_t k, Batch* batch, Block* block) {
    std::unique_lock<std::mutex> lock(mutex_);
    batch->parts.push_back(std::move(*block));
    *block = Block();
    if (!spare_blocks_.empty()) {
      *block = std::move(spare_blocks_.back());
      spare_blocks_.pop_back();
      block->Clear();
    }
    if (caller_waiting_ && k == handed_on_) block_done_.notify_one();
    work_changed_.wait(lock, [&] {
      return stopped_ || (k == handed_on_ && batch->parts.size() <= 1);
    });
    return !stopped_;
  }

  Env* const env_;
  const std::string& dir_;
  const int dir_fd_;
  PaperScanner::Sink* const sink_;
  const int threads_;
  const std::size_t threshold_;
  const std::size_t batch_papers_;
  const std::size_t window_;

  // The caller's thread's own.
  PaperNames current_;  // listed since the last batch
  std::size_t listed_ = 0;
  Block spent_;  // handed on last
  bool pool_failed_ = false;
  bool ended_ = false;  // the sink ended the scan
  std::vector<std::thread> workers_;

  std::mutex mutex_;
  // Signalled when the batch the caller's thread waits for is done; only
  // it waits on this.
  std::condition_variable block_done_;
  // Signalled when a batch is published, when one is handed on that opens
  // the window, when the listing is done, or when the scan stops.
  std::condition_variable work_changed_;
  std::deque<Batch> batches_;        // guarded by mutex_
  std::vector<Block> spare_blocks_;  // guarded by mutex_
  std::size_t next_batch_ = 0;       // guarded by mutex_
  std::size_t handed_on_ = 0;        // guarded by mutex_
  bool listing_done_ = false;        // guarded by mutex_
  bool stopped_ = false;             // guarded by mutex_
  bool caller_waiting_ = false;      // guarded by mutex_
};

}  // namespace

int PaperScanner::ThreadsFor() const {
  if (options_.threads > 0) return options_.threads;
  return std::min(kMaxThreads, env_->AvailableCores());
}

bool PaperScanner::StaysInDirectory(Env* env, const std::string& directory,
                                    const std::string& name) {
  const std::string path = directory + "/" + name;
  Env::FileInfo info;
  Env::Error error;
  if (!env->Stat(path, /*follow_links=*/false, &info, &error)) return false;
  if (info.type != Env::EntryType::kSymlink) return true;
  // A link: the file it ends at must lie in this very directory.
  std::string resolved;
  std::string end_directory;
  std::string own_directory;
  return env->ResolveSymlinks(path, &resolved, &error) &&
         env->RealPath(Env::DirectoryOf(resolved), &end_directory, &error) &&
         env->RealPath(directory, &own_directory, &error) &&
         end_directory == own_directory;
}

bool PaperScanner::Scan(const std::string& teacher_dir, Sink* sink) {
  int dir_fd;
  Env::Error error;
  if (!env_->OpenDirectory(teacher_dir, &dir_fd, &error)) {
    // A missing directory, or a file in its place, holds no papers.
    if (error.number != ENOENT && error.number != ENOTDIR) {
      sink->TakeUnread({"", Env::Step::kOpen, error.number});
    }
    return true;
  }
  // A listing that fails part way still gives the entries before the
  // failure.
  bool listed;
  bool complete = true;
  const int threads = ThreadsFor();
  if (threads <= 1) {
    InOrderScan scan(env_, teacher_dir, dir_fd, sink);
    listed = env_->ListOpenDirectory(dir_fd, &scan, &error);
    complete = scan.Finish();
  } else {
    ParallelScan scan(env_, teacher_dir, dir_fd, sink, threads,
                      options_.parallel_threshold, options_.batch_papers);
    listed = env_->ListOpenDirectory(dir_fd, &scan, &error);
    complete = scan.Finish();
  }
  if (complete && !listed) {
    sink->TakeUnread({"", Env::Step::kList, error.number});
  }
  env_->Close(dir_fd, &error);
  return complete;
}
