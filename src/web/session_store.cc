#include "web/session_store.h"

#include <sodium.h>

#include <algorithm>
#include <utility>

#include "web/steady_seconds.h"

SessionStore::SessionStore() : SessionStore(SteadySeconds) {}

SessionStore::SessionStore(std::function<std::int64_t()> now)
    : now_(std::move(now)) {}

std::string SessionStore::RandomToken() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // 64 digits and the terminator, which the returned string leaves out.
  char hex[2 * sizeof bytes + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  sodium_memzero(bytes, sizeof bytes);
  return std::string(hex, 2 * sizeof bytes);
}

// Reaching either limit is enough: a session last used at second 0 is live at 28799 and ended at
// 28800.
bool SessionStore::Ended(const Session& session, std::int64_t now) const {
  return now - session.last_used >= kIdleSeconds ||
         now - session.created >= kLifetimeSeconds;
}

void SessionStore::Erase(
    std::unordered_map<std::string, Session>::iterator session) {
  auto teacher = by_teacher_.find(session->second.username);
  if (teacher != by_teacher_.end()) {
    std::erase(teacher->second, session->first);
    if (teacher->second.empty()) by_teacher_.erase(teacher);
  }
  sessions_.erase(session);
}

void SessionStore::DropEnded(std::int64_t now) {
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    auto next = std::next(it);
    if (Ended(it->second, now)) Erase(it);
    it = next;
  }
}

bool SessionStore::Create(const std::string& username,
                          const std::string& password_hash, std::string* id) {
  const std::int64_t now = now_();
  Session session{username, password_hash, RandomToken(), now, now, 0};
  std::string new_id = RandomToken();
  std::lock_guard<std::mutex> lock(mutex_);
  // Their ended sessions go, then their oldest ones, until there is room.
  std::deque<std::string>& own = by_teacher_[username];
  std::erase_if(own, [&](const std::string& old) {
    auto found = sessions_.find(old);
    if (found == sessions_.end()) return true;
    if (!Ended(found->second, now)) return false;
    sessions_.erase(found);
    return true;
  });
  while (own.size() >= kMaxPerTeacher) {
    sessions_.erase(own.front());
    own.pop_front();
  }
  if (sessions_.size() >= kMaxSessions) DropEnded(now);
  if (sessions_.size() >= kMaxSessions) {
    auto teacher = by_teacher_.find(username);
    if (teacher != by_teacher_.end() && teacher->second.empty()) {
      by_teacher_.erase(teacher);
    }
    return false;
  }
  sessions_.emplace(new_id, std::move(session));
  by_teacher_[username].push_back(new_id);
  *id = std::move(new_id);
  return true;
}

bool SessionStore::Find(const std::string& id, Session* session) {
  const std::int64_t now = now_();
  std::lock_guard<std::mutex> lock(mutex_);
  auto entry = sessions_.find(id);
  if (entry == sessions_.end()) return false;
  if (Ended(entry->second, now)) {
    Erase(entry);
    return false;
  }
  entry->second.last_used = now;
  *session = entry->second;
  return true;
}

void SessionStore::Remove(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto entry = sessions_.find(id);
  if (entry != sessions_.end()) Erase(entry);
}

void SessionStore::RemoveUser(const std::string& username,
                              const std::string& keep) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto teacher = by_teacher_.find(username);
  if (teacher == by_teacher_.end()) return;
  std::deque<std::string> kept;
  for (const std::string& id : teacher->second) {
    if (id == keep) {
      kept.push_back(id);
    } else {
      sessions_.erase(id);
    }
  }
  if (kept.empty()) {
    by_teacher_.erase(teacher);
  } else {
    teacher->second = std::move(kept);
  }
}

void SessionStore::UpdateHash(const std::string& id,
                              const std::string& password_hash) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto entry = sessions_.find(id);
  if (entry != sessions_.end()) entry->second.password_hash = password_hash;
}

int SessionStore::CountPasswordFailure(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto entry = sessions_.find(id);
  if (entry == sessions_.end()) return 0;
  return ++entry->second.password_failures;
}

std::size_t SessionStore::size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return sessions_.size();
}
