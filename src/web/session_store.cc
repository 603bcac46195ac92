/*
 * Keeps sessions in a map from random id to session, touched only under one mutex. No timer ends
 * them: Find drops an ended session when asked for it, and Create sweeps the map only when it is
 * full. Find hands out a copy, so later changes to the stored session do not reach the caller.
 */
#include "web/session_store.h"

#include <sodium.h>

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

// The caller must hold mutex_.
void SessionStore::DropEnded(std::int64_t now) {
  std::erase_if(sessions_,
                [&](const auto& entry) { return Ended(entry.second, now); });
}

bool SessionStore::Create(const std::string& username,
                          const std::string& password_hash, std::string* id) {
  const std::int64_t now = now_();
  Session session{username, password_hash, RandomToken(), now, now};
  std::string new_id = RandomToken();
  std::lock_guard<std::mutex> lock(mutex_);
  // The sweep visits every session, so it waits until the map is full; the second test sees
  // whether it freed a place.
  if (sessions_.size() >= kMaxSessions) DropEnded(now);
  if (sessions_.size() >= kMaxSessions) return false;
  sessions_.emplace(new_id, std::move(session));
  *id = std::move(new_id);
  return true;
}

bool SessionStore::Find(const std::string& id, Session* session) {
  const std::int64_t now = now_();
  std::lock_guard<std::mutex> lock(mutex_);
  auto entry = sessions_.find(id);
  if (entry == sessions_.end()) return false;
  if (Ended(entry->second, now)) {
    sessions_.erase(entry);
    return false;
  }
  // `created` stays as it was, so steady use cannot extend the total lifetime.
  entry->second.last_used = now;
  *session = entry->second;
  return true;
}

void SessionStore::Remove(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  sessions_.erase(id);
}

void SessionStore::RemoveUser(const std::string& username,
                              const std::string& keep) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(sessions_, [&](const auto& entry) {
    // An empty `keep` equals no id, so all of the user's sessions go.
    return entry.second.username == username && entry.first != keep;
  });
}

void SessionStore::UpdateHash(const std::string& id,
                              const std::string& password_hash) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto entry = sessions_.find(id);
  if (entry != sessions_.end()) entry->second.password_hash = password_hash;
}

std::size_t SessionStore::size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return sessions_.size();
}
