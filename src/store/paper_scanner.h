#ifndef STORE_PAPER_SCANNER_H_
#define STORE_PAPER_SCANNER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "os/env.h"

// Reads the papers of one teacher directory and hands their questions on
// while it reads, without a string per question or a list of them all.
//
// A scan opens the directory once, takes the entries whose names end in
// ".txt" with the types the listing reports (nothing is looked up per
// entry), and reads every paper relative to the directory into one buffer
// per reading thread that is kept from paper to paper: one read for a
// paper that fits it. Only regular files in the directory are read, and
// links whose chain ends at one there (StaysInDirectory); a link leading
// out of the directory is no paper, and a FIFO or device in a paper's
// place is never waited on. A file larger
// than a paper can be (kMaxPaperBytes) is skipped unread, so memory stays
// flat whatever the directory holds. A read error keeps the questions of
// the lines read whole before it. Papers that cannot be opened are skipped.
// The sink is told of every paper that could not be read whole, at its
// place in the listing, and of a teacher directory that could not be
// listed.
//
// With more than one thread, papers are read and scanned in batches by a
// small pool while the caller's thread hands the batches on in the order
// of the listing, so what the sink gets is byte for byte what one thread
// gives. A PaperScanner holds only its options; one scan runs at a time per
// caller, and the sink is called on the caller's thread only.
class PaperScanner {
 public:
  // Most threads a scan uses.
  static constexpr int kMaxThreads = 8;
  // Fewer papers than this are read on the caller's thread alone: below it
  // starting the pool costs more than it gains (see paper_reader_bench).
  static constexpr std::size_t kParallelThreshold = 128;
  // Papers a thread reads in one go, at most (fewer papers make smaller
  // batches, a few for each thread).
  static constexpr std::size_t kBatchPapers = 64;
  // Most bytes a paper may have: a larger file is no paper (the program
  // writes 200 questions in under 20 KiB) and is skipped unread.
  static constexpr std::size_t kMaxPaperBytes = std::size_t{1} << 20;

  // True when the entry `name` of the teacher directory `directory` may
  // be read as a paper: an entry that is no link, or a link whose chain of
  // links ends at a file in that very directory. False for a link that
  // leads out of it, or anywhere else, and for an entry that cannot be
  // looked at. The one rule of every reader of a teacher's papers.
  static bool StaysInDirectory(Env* env, const std::string& directory,
                               const std::string& name);

  // A paper that a scan could not read whole, and why.
  struct UnreadPaper {
    // Its name in the teacher directory; empty for the teacher directory
    // itself, when it could not be opened or listed to its end.
    std::string name;
    // kTooLarge: larger than kMaxPaperBytes, skipped unread. Else the step
    // that failed: kOpen, kStat or kRead (the questions of the lines read
    // whole before a failed read are kept), kList for the directory.
    Env::Step step = Env::Step::kNone;
    int number = 0;  // the errno of the failure (EFBIG for kTooLarge)
  };

  struct Options {
    // 1: the caller's thread alone. 0: one thread per core the process may
    // run on, at most kMaxThreads. Any other number: that many.
    int threads = 1;
    std::size_t parallel_threshold = kParallelThreshold;
    std::size_t batch_papers = kBatchPapers;
  };

  // Receives the questions of a scan.
  class Sink {
   public:
    virtual ~Sink() = default;
    // `block` holds whole questions, each followed by "\n" (a question
    // holds no line feed), of one or more consecutive papers; never empty.
    // Blocks come in the order of the listing. Returns false to end the
    // scan: no further block comes and the reading stops soon after.
    virtual bool Take(std::string_view block) = 0;
    // On one thread, the questions of consecutive papers may be gathered
    // until a block holds this many bytes; 0 hands each paper on by
    // itself (the scan then ends soonest after the sink ends it).
    virtual std::size_t BlockBytes() const { return 0; }
    // Told of a paper that could not be read whole, in the order of the
    // listing: after the blocks that hold the questions of the papers
    // before it (and those it gave before a read failed), before those of
    // the papers after it. Not told once the sink has ended the scan.
    // Papers removed while the scan runs and entries that are not regular
    // files are no papers and not told of.
    virtual void TakeUnread(const UnreadPaper& /*paper*/) {}
  };

  // `env` must outlive the scanner.
  PaperScanner(Env* env, const Options& options)
      : env_(env), options_(options) {}

  // Hands `sink` the questions of every paper in `teacher_dir`: paper by
  // paper in the order of the directory listing, line by line within a
  // paper. A missing directory has no papers; one that cannot be opened
  // (or listed to its end) is told to the sink as unread. Returns false
  // when the sink ended the scan, true otherwise.
  bool Scan(const std::string& teacher_dir, Sink* sink);

  // Calls f(question) for each question of `block` (as handed to a Sink),
  // in order, while f returns true; false when f stopped it.
  template <typename F>
  static bool ForEachQuestion(std::string_view block, F&& f);

 private:
  PaperScanner(const PaperScanner&) = delete;
  PaperScanner& operator=(const PaperScanner&) = delete;

  // How many threads may read papers, by the options and the cores: at
  // most kMaxThreads unless the options name a number.
  int ThreadsFor() const;

  Env* env_;
  Options options_;
};

template <typename F>
bool PaperScanner::ForEachQuestion(std::string_view block, F&& f) {
  while (!block.empty()) {
    const std::size_t end = block.find('\n');
    if (!f(block.substr(0, end))) return false;
    block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
  }
  return true;
}

#endif  // STORE_PAPER_SCANNER_H_
