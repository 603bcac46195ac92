#ifndef WEB_CHILD_PROCESS_H_
#define WEB_CHILD_PROCESS_H_

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// Runs one of Varneth's own programs as a child process and collects what
// it prints, for the work the web front end leaves to the command-line
// tools (typesetting, composing). The child gets no standard input and this
// process's environment and working directory; it is killed when it runs
// longer than its time or prints more than its limit, so a request can never
// hang on it. Safe to use from several threads at once.
class ChildProcess {
 public:
  struct Result {
    bool ran = false;      // started and ended by itself, within the limits
    int exit_status = -1;  // with `ran`
    std::string out;
    std::string err;
    std::string failure;  // without `ran`: why not, for the log
  };

  // Runs `argv` (argv[0] is the program's path) and waits for it.
  static Result Run(const std::vector<std::string>& argv,
                    std::chrono::milliseconds time_limit,
                    std::size_t output_limit);

 private:
  ChildProcess() = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
};

#endif  // WEB_CHILD_PROCESS_H_
