/*
 * Keeps the times of the latest refused logins for each user name and each address, and derives
 * the remaining wait from them. RecordFailure adds a time to both tables; Blocked takes the longer
 * wait of the two and counts nothing, so asking does not lengthen a block. One mutex covers both
 * tables, and Wait, Record and Expire rely on it being held.
 */
#include "web/login_limiter.h"

#include <algorithm>
#include <utility>

#include "web/steady_seconds.h"

LoginLimiter::LoginLimiter() : LoginLimiter(SteadySeconds) {}

LoginLimiter::LoginLimiter(std::function<std::int64_t()> now)
    : now_(std::move(now)) {}

void LoginLimiter::Expire(Times& times, std::int64_t now) const {
  // Times ascend, so the loop can stop at the first recent one. A refusal at second 0 counts
  // through 599 and is gone at 600.
  while (!times.empty() && now - times.front() >= kWindowSeconds) {
    times.pop_front();
  }
}

std::int64_t LoginLimiter::Wait(Table& table, const std::string& key, int limit,
                                std::int64_t now) {
  auto entry = table.times.find(key);
  if (entry == table.times.end()) return 0;
  Times& times = entry->second;
  Expire(times, now);
  if (times.size() < static_cast<std::size_t>(limit)) return 0;
  // Free again once all but limit - 1 of the refusals have expired.
  const std::int64_t freeing = times[times.size() - limit];
  // With limit 5 and refusals at 0, 10, 20, 30 and 40, the first decides at second 100: 0 + 600 -
  // 100 = 500.
  return std::max<std::int64_t>(1, freeing + kWindowSeconds - now);
}

void LoginLimiter::Record(Table& table, const std::string& key, int limit,
                          std::int64_t now) {
  auto [entry, inserted] = table.times.try_emplace(key);
  if (inserted) {
    table.order.push_back(key);
    // Bound the table: forget expired keys first, then the oldest.
    while (table.order.size() > kMaxKeys) {
      const std::string oldest = std::move(table.order.front());
      table.order.pop_front();
      if (oldest != key) table.times.erase(oldest);
    }
    // The sweep visits every key, so it runs only when a new key brings the count to a multiple of
    // 1024. It drops a key from both containers together. The key being counted has no time yet
    // and would look expired, hence the test by name.
    if (table.order.size() % 1024 == 0) {
      std::erase_if(table.order, [&](const std::string& name) {
        auto found = table.times.find(name);
        if (found == table.times.end()) return true;
        Expire(found->second, now);
        if (!found->second.empty() || name == key) return false;
        table.times.erase(found);
        return true;
      });
    }
  }
  Times& times = table.times[key];
  Expire(times, now);
  times.push_back(now);
  // Only the last `limit` refusals decide anything.
  while (times.size() > static_cast<std::size_t>(limit)) times.pop_front();
}

bool LoginLimiter::Blocked(const std::string& username,
                           const std::string& address,
                           std::int64_t* retry_after) {
  const std::int64_t now = now_();
  std::lock_guard<std::mutex> lock(mutex_);
  const std::int64_t wait =
      std::max(Wait(names_, username, kMaxPerName, now),
               Wait(addresses_, address, kMaxPerAddress, now));
  *retry_after = wait;
  return wait > 0;
}

void LoginLimiter::RecordFailure(const std::string& username,
                                 const std::string& address) {
  const std::int64_t now = now_();
  std::lock_guard<std::mutex> lock(mutex_);
  Record(names_, username, kMaxPerName, now);
  Record(addresses_, address, kMaxPerAddress, now);
}
