#ifndef WEB_PAPER_ALLOWANCE_H_
#define WEB_PAPER_ALLOWANCE_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

// How many papers each teacher may compose on the web, so that no one
// fills the disk or keeps the composer busy for the others: at most
// `per_hour` in any hour (a compose takes one per version it asks for when
// it begins, whether the composer then refuses or not), and none once they
// have `quota` papers saved. Per teacher it keeps the times of the
// composes of the last hour, at most `per_hour` of them. Safe from several
// threads.
class PaperAllowance {
 public:
  struct Limits {
    int per_hour = 120;
    int quota = 5000;
  };
  static constexpr std::int64_t kHourSeconds = 3600;

  // Reads the time (seconds) from `now`; by default the steady clock.
  explicit PaperAllowance(const Limits& limits);
  PaperAllowance(const Limits& limits, std::function<std::int64_t()> now);

  const Limits& limits() const { return limits_; }

  // Takes `papers` of `username`'s papers of the hour. False, taking none,
  // when fewer are left; *retry_after then holds the seconds until enough
  // are.
  bool Take(const std::string& username, int papers, std::int64_t* retry_after);

 private:
  // One compose of the hour: when, and how many papers it took.
  struct Taken {
    std::int64_t when = 0;
    int papers = 0;
  };
  struct Hour {
    std::deque<Taken> taken;  // oldest first
    int papers = 0;           // their sum
  };

  PaperAllowance(const PaperAllowance&) = delete;
  PaperAllowance& operator=(const PaperAllowance&) = delete;

  const Limits limits_;
  std::function<std::int64_t()> now_;
  std::mutex mutex_;
  std::unordered_map<std::string, Hour> hours_;  // by teacher
};

#endif  // WEB_PAPER_ALLOWANCE_H_
