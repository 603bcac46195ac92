#ifndef WEB_STEADY_SECONDS_H_
#define WEB_STEADY_SECONDS_H_

#include <chrono>
#include <cstdint>

// The clock of the web front end's time limits (sessions, login limits):
// whole seconds of the monotonic clock, which no change of the system's time
// moves.
inline std::int64_t SteadySeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

#endif  // WEB_STEADY_SECONDS_H_
