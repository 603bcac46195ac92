#ifndef PAPER_SCANNER_H_
#define PAPER_SCANNER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "env.h"

// Reads the papers of one teacher directory and hands their questions on
// while it reads, without a string per question or a list of them all.
//
// A scan opens the directory once, takes the entries whose names end in
// ".txt" with the types the listing reports (nothing is looked up per
// entry), and reads every paper relative to the directory into one buffer
// per reading thread that is kept from paper to paper: one read for a
// paper that fits it. Only regular files are read, links to them included;
// a FIFO or device in a paper's place is never waited on. A read error
// keeps the questions of the lines read whole before it. Papers that cannot
// be opened are skipped.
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
  };

  // `env` must outlive the scanner.
  PaperScanner(Env* env, const Options& options)
      : env_(env), options_(options) {}

  // Hands `sink` the questions of every paper in `teacher_dir`: paper by
  // paper in the order of the directory listing, line by line within a
  // paper. A missing or unreadable directory has no papers. Returns false
  // when the sink ended the scan, true otherwise.
  bool Scan(const std::string& teacher_dir, Sink* sink);

  // Calls f(question) for each question of `block` (as handed to a Sink),
  // in order, while f returns true; false when f stopped it.
  template <typename F>
  static bool ForEachQuestion(std::string_view block, F&& f);

 private:
  PaperScanner(const PaperScanner&) = delete;
  PaperScanner& operator=(const PaperScanner&) = delete;

  // How many threads may read papers, by the options and the cores.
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

#endif  // PAPER_SCANNER_H_
