#include "web/paper_allowance.h"

#include <algorithm>
#include <utility>

#include "web/steady_seconds.h"

PaperAllowance::PaperAllowance(const Limits& limits)
    : PaperAllowance(limits, SteadySeconds) {}

PaperAllowance::PaperAllowance(const Limits& limits,
                               std::function<std::int64_t()> now)
    : limits_(limits), now_(std::move(now)) {}

bool PaperAllowance::Take(const std::string& username, int papers,
                          std::int64_t* retry_after) {
  const std::int64_t now = now_();
  std::lock_guard<std::mutex> lock(mutex_);
  Hour& hour = hours_[username];
  while (!hour.taken.empty() && now - hour.taken.front().when >= kHourSeconds) {
    hour.papers -= hour.taken.front().papers;
    hour.taken.pop_front();
  }
  if (hour.papers + papers <= limits_.per_hour) {
    hour.taken.push_back({now, papers});
    hour.papers += papers;
    *retry_after = 0;
    return true;
  }
  // Free once enough of the oldest have left the hour.
  int freed = limits_.per_hour - hour.papers;
  std::int64_t until = now + kHourSeconds;
  for (const Taken& taken : hour.taken) {
    freed += taken.papers;
    if (freed >= papers) {
      until = taken.when + kHourSeconds;
      break;
    }
  }
  *retry_after = std::max<std::int64_t>(1, until - now);
  if (hour.taken.empty()) hours_.erase(username);
  return false;
}
