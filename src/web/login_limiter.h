#ifndef WEB_LOGIN_LIMITER_H_
#define WEB_LOGIN_LIMITER_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

// Counts refused password checks (logins, and the old password of a
// password change) so that guessing stays slow and no one can aim a
// lockout at someone else. Failures are counted first per (name, address)
// pair: after kMaxPerPair within kWindowSeconds, that name is refused from
// that address only, for the rest of the window; a name failed from one
// address can still be used from every other. Then per address (an IPv6
// client's /64 counts as one address) after kMaxPerAddress, and per
// network (the /24 of an IPv4 address, the /64 of an IPv6 one) after
// kMaxPerNetwork, for every name. A name failed from many addresses is
// never locked: each further check of it waits a delay that grows with
// its failures from everywhere (Delay), up to kMostDelay, so the real
// teacher still gets in while guesses slow down. Names are kept only as
// digests and addresses as fixed-size keys, at most kMaxKeys of each kind
// (past that the oldest entry goes first), so memory stays bounded
// whatever is typed. Safe to use from several threads.
class LoginLimiter {
 public:
  static constexpr int kMaxPerPair = 5;
  static constexpr int kMaxPerAddress = 100;
  static constexpr int kMaxPerNetwork = 300;
  static constexpr std::int64_t kWindowSeconds = 600;
  // A name's failures from everywhere before its checks are delayed, and
  // the failures after which the delay doubles.
  static constexpr int kDelayAfter = 2 * kMaxPerPair;
  static constexpr int kDelayDoublesEvery = 10;
  static constexpr std::chrono::milliseconds kFirstDelay{250};
  static constexpr std::chrono::milliseconds kMostDelay{4000};
  static constexpr std::size_t kMaxKeys = 20000;

  // Reads the time (seconds) from `now`; by default the steady clock.
  LoginLimiter();
  explicit LoginLimiter(std::function<std::int64_t()> now);

  // True when a check of `username` from `address` must be refused without
  // a check; *retry_after then holds the seconds until it may be tried.
  bool Blocked(const std::string& username, const std::string& address,
               std::int64_t* retry_after);
  // How long a check of `username` waits before it is made: zero until
  // the name has kDelayAfter failures within the window, then kFirstDelay,
  // doubled every kDelayDoublesEvery more, at most kMostDelay.
  std::chrono::milliseconds Delay(const std::string& username);
  // Counts one refused check of `username` from `address`.
  void RecordFailure(const std::string& username, const std::string& address);

  // The entries of each kind held now (pairs, addresses, networks, names):
  // each at most kMaxKeys.
  std::array<std::size_t, 4> KeysHeld();

 private:
  // Failures counted from `start` on, for one window.
  struct Window {
    std::int64_t start = 0;
    int count = 0;
  };
  // The last failures of a pair, oldest first.
  struct Recent {
    std::array<std::int64_t, kMaxPerPair> times{};
    int count = 0;
  };
  // Entries by key, and the keys in the order they were entered (with the
  // time of entering, so that a key entered again is told from its older
  // self), for bounding the table.
  template <typename Entry>
  struct Table {
    struct Kept {
      Entry entry;
      std::int64_t entered = 0;
    };
    std::unordered_map<std::string, Kept> entries;
    std::deque<std::pair<std::string, std::int64_t>> order;
  };

  LoginLimiter(const LoginLimiter&) = delete;
  LoginLimiter& operator=(const LoginLimiter&) = delete;

  // The entry of `key`, entered now when missing (the oldest entries of a
  // full table go first).
  template <typename Entry>
  Entry& Enter(Table<Entry>& table, const std::string& key, std::int64_t now);
  // Seconds until the window of `key` has fewer than `limit` failures (0:
  // it has now).
  std::int64_t Wait(Table<Window>& table, const std::string& key, int limit,
                    std::int64_t now);
  std::int64_t PairWait(const std::string& key, std::int64_t now);
  void Count(Table<Window>& table, const std::string& key, std::int64_t now);

  std::function<std::int64_t()> now_;
  std::mutex mutex_;
  Table<Recent> pairs_;
  Table<Window> addresses_;
  Table<Window> networks_;
  Table<Window> names_;
};

#endif  // WEB_LOGIN_LIMITER_H_
