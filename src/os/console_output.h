#ifndef OS_CONSOLE_OUTPUT_H_
#define OS_CONSOLE_OUTPUT_H_

// The standard output of Varneth's command-line programs, checked, so that a
// failed output is never reported as success. A program calls Start() first,
// Flush() wherever it must know that what it wrote has gone out (varneth:
// before every read), and ends with the status that Finish() gives.
//
// Promise: output that cannot be written (a full disk, /dev/full, a closed
// standard output) makes the program end with kExitOutputFailed after one
// message on standard error. Output whose reader has gone (a pipe closed
// early, as by `| head`) ends the program quietly with kExitReaderGone, the
// status a shell shows for a program killed by SIGPIPE. SIGPIPE itself is
// ignored, so that a program always finishes what it must undo or report.
// A failure is remembered: once the output failed it stays failed.
// Single-threaded use only.
class ConsoleOutput {
 public:
  // Exit status when standard output cannot be written.
  static constexpr int kExitOutputFailed = 3;
  // Exit status when the reader of standard output has gone: 128 + SIGPIPE.
  static constexpr int kExitReaderGone = 141;

  // Ignores SIGPIPE and checks that standard output is open. Returns false
  // when it is closed; the caller then ends at once with Finish(), before any
  // file it opens could take the place of standard output.
  static bool Start();

  // Writes out what std::cout and stdout hold. True when everything written
  // to either so far has gone out; false once anything failed.
  static bool Flush();

  // Records that a write to standard output made past std::cout and stdout
  // (straight to the descriptor) failed with `error_number`, so that Flush()
  // and Finish() report it like a failure of theirs.
  static void RecordFailure(int error_number);

  // The exit status of a program that is ending with `status`: `status` when
  // everything written to standard output has gone out. Otherwise, when the
  // reader has gone, kExitReaderGone and nothing said; else the message
  // "错误：无法写入标准输出" on standard error and kExitOutputFailed.
  static int Finish(int status);

 private:
  ConsoleOutput() = delete;
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;
};

#endif  // OS_CONSOLE_OUTPUT_H_
