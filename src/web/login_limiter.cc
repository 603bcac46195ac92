#include "web/login_limiter.h"

#include <algorithm>
#include <utility>

#include "web/client_address.h"
#include "web/name_digest.h"
#include "web/steady_seconds.h"

LoginLimiter::LoginLimiter() : LoginLimiter(SteadySeconds) {}

LoginLimiter::LoginLimiter(std::function<std::int64_t()> now)
    : now_(std::move(now)) {}

template <typename Entry>
Entry& LoginLimiter::Enter(Table<Entry>& table, const std::string& key,
                           std::int64_t now) {
  auto found = table.entries.find(key);
  if (found != table.entries.end()) return found->second.entry;
  while (table.entries.size() >= kMaxKeys && !table.order.empty()) {
    const auto [oldest, entered] = std::move(table.order.front());
    table.order.pop_front();
    auto kept = table.entries.find(oldest);
    if (kept != table.entries.end() && kept->second.entered == entered) {
      table.entries.erase(kept);
    }
  }
  // Keys entered again leave stale places in the order; they go once the
  // order holds twice the table.
  if (table.order.size() > 2 * kMaxKeys) {
    std::erase_if(table.order, [&](const auto& place) {
      auto kept = table.entries.find(place.first);
      return kept == table.entries.end() ||
             kept->second.entered != place.second;
    });
  }
  table.order.emplace_back(key, now);
  return table.entries.emplace(key, typename Table<Entry>::Kept{Entry(), now})
      .first->second.entry;
}

std::int64_t LoginLimiter::Wait(Table<Window>& table, const std::string& key,
                                int limit, std::int64_t now) {
  auto found = table.entries.find(key);
  if (found == table.entries.end()) return 0;
  const Window& window = found->second.entry;
  if (now - window.start >= kWindowSeconds || window.count < limit) return 0;
  return std::max<std::int64_t>(1, window.start + kWindowSeconds - now);
}

std::int64_t LoginLimiter::PairWait(const std::string& key, std::int64_t now) {
  auto found = pairs_.entries.find(key);
  if (found == pairs_.entries.end()) return 0;
  const Recent& recent = found->second.entry;
  if (recent.count < kMaxPerPair) return 0;
  // Free again once the oldest of the last kMaxPerPair has expired.
  const std::int64_t oldest = recent.times[0];
  if (now - oldest >= kWindowSeconds) return 0;
  return std::max<std::int64_t>(1, oldest + kWindowSeconds - now);
}

void LoginLimiter::Count(Table<Window>& table, const std::string& key,
                         std::int64_t now) {
  Window& window = Enter(table, key, now);
  if (window.count == 0 || now - window.start >= kWindowSeconds) {
    window = Window{now, 0};
  }
  ++window.count;
}

bool LoginLimiter::Blocked(const std::string& username,
                           const std::string& address,
                           std::int64_t* retry_after) {
  const std::string host = ClientAddress::Connections(address);
  const std::string pair = NameDigest::Of(username) + host;
  const std::string network = ClientAddress::Network(address);
  const std::int64_t now = now_();
  std::lock_guard<std::mutex> lock(mutex_);
  const std::int64_t wait = std::max(
      {PairWait(pair, now), Wait(addresses_, host, kMaxPerAddress, now),
       Wait(networks_, network, kMaxPerNetwork, now)});
  *retry_after = wait;
  return wait > 0;
}

std::chrono::milliseconds LoginLimiter::Delay(const std::string& username) {
  const std::string name = NameDigest::Of(username);
  const std::int64_t now = now_();
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = names_.entries.find(name);
  if (found == names_.entries.end()) return std::chrono::milliseconds(0);
  const Window& window = found->second.entry;
  if (now - window.start >= kWindowSeconds || window.count < kDelayAfter) {
    return std::chrono::milliseconds(0);
  }
  const int doublings = (window.count - kDelayAfter) / kDelayDoublesEvery;
  std::chrono::milliseconds delay = kFirstDelay;
  for (int i = 0; i < doublings && delay < kMostDelay; ++i) delay *= 2;
  return std::min(delay, kMostDelay);
}

void LoginLimiter::RecordFailure(const std::string& username,
                                 const std::string& address) {
  const std::string name = NameDigest::Of(username);
  const std::string host = ClientAddress::Connections(address);
  const std::string network = ClientAddress::Network(address);
  const std::int64_t now = now_();
  std::lock_guard<std::mutex> lock(mutex_);
  Recent& recent = Enter(pairs_, name + host, now);
  // Only the last kMaxPerPair failures decide anything; older ones than
  // the window are dropped.
  int kept = 0;
  for (int i = 0; i < recent.count; ++i) {
    if (now - recent.times[i] < kWindowSeconds) {
      recent.times[kept++] = recent.times[i];
    }
  }
  if (kept == kMaxPerPair) {
    std::rotate(recent.times.begin(), recent.times.begin() + 1,
                recent.times.end());
    --kept;
  }
  recent.times[kept++] = now;
  recent.count = kept;
  Count(addresses_, host, now);
  Count(networks_, network, now);
  Count(names_, name, now);
}

std::array<std::size_t, 4> LoginLimiter::KeysHeld() {
  std::lock_guard<std::mutex> lock(mutex_);
  return {pairs_.entries.size(), addresses_.entries.size(),
          networks_.entries.size(), names_.entries.size()};
}
