#ifndef WEB_LOGIN_LIMITER_H_
#define WEB_LOGIN_LIMITER_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

// Counts refused logins so that guessing passwords stays slow: after
// kMaxPerName refusals for one user name within kWindowSeconds, that name is
// refused for the rest of the window; after kMaxPerAddress refusals from one
// address (a school's teachers often share one), that address is. Each
// refusal counts for kWindowSeconds. Memory stays bounded: names and
// addresses whose refusals have all expired are forgotten, and at most
// kMaxKeys of each are tracked (past that the oldest entry goes first).
// Safe to use from several threads.
class LoginLimiter {
 public:
  static constexpr int kMaxPerName = 5;
  static constexpr int kMaxPerAddress = 100;
  static constexpr std::int64_t kWindowSeconds = 600;
  static constexpr std::size_t kMaxKeys = 100000;

  // Reads the time (seconds) from `now`; by default the steady clock.
  LoginLimiter();
  explicit LoginLimiter(std::function<std::int64_t()> now);

  // True when a login as `username` from `address` must be refused without
  // a check; *retry_after then holds the seconds until it may be tried.
  bool Blocked(const std::string& username, const std::string& address,
               std::int64_t* retry_after);
  // Counts one refused login as `username` from `address`.
  void RecordFailure(const std::string& username, const std::string& address);

 private:
  // The refusals of one key, oldest first, none older than the window.
  using Times = std::deque<std::int64_t>;
  struct Table {
    std::unordered_map<std::string, Times> times;
    // Keys in the order they were first counted, for bounding the table.
    std::deque<std::string> order;
  };

  LoginLimiter(const LoginLimiter&) = delete;
  LoginLimiter& operator=(const LoginLimiter&) = delete;

  // Seconds until `key` of `table` may try again (0: it may now), with
  // `limit` refusals allowed in a window.
  std::int64_t Wait(Table& table, const std::string& key, int limit,
                    std::int64_t now);
  void Record(Table& table, const std::string& key, int limit,
              std::int64_t now);
  void Expire(Times& times, std::int64_t now) const;

  std::function<std::int64_t()> now_;
  std::mutex mutex_;
  Table names_;
  Table addresses_;
};

#endif  // WEB_LOGIN_LIMITER_H_
