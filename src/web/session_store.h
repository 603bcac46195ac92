#ifndef WEB_SESSION_STORE_H_
#define WEB_SESSION_STORE_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

// The logged-in teachers of the web front end, held on the server: each
// session is known by a 256-bit random id from libsodium (the cookie holds
// only that id) and carries its own 256-bit CSRF token. A session ends
// after 8 hours without a request, 12 hours after login, at logout, or when
// the caller finds the account changed. A teacher holds at most
// kMaxPerTeacher sessions: a new login past that ends their oldest one, so
// that one teacher's logins never fill the table for the others. Holds at
// most kMaxSessions in all; past that a new login is refused rather than
// another teacher's session dropped. Safe to use from several threads.
class SessionStore {
 public:
  struct Session {
    std::string username;
    // The password hash the account had at login: a changed hash means a
    // changed password, which ends the session.
    std::string password_hash;
    std::string csrf_token;
    std::int64_t created = 0;    // seconds, of the store's clock
    std::int64_t last_used = 0;  // seconds
    // Wrong old passwords given in this session's password changes.
    int password_failures = 0;
  };

  static constexpr std::int64_t kIdleSeconds = 8 * 3600;
  static constexpr std::int64_t kLifetimeSeconds = 12 * 3600;
  static constexpr std::size_t kMaxSessions = 100000;
  static constexpr std::size_t kMaxPerTeacher = 20;

  // Reads the time (seconds) from `now`; by default the steady clock.
  SessionStore();
  explicit SessionStore(std::function<std::int64_t()> now);

  // Starts a session for `username` and stores its id in *id; when they
  // hold kMaxPerTeacher sessions already, their oldest ends. False when
  // the store is full even after dropping ended sessions.
  bool Create(const std::string& username, const std::string& password_hash,
              std::string* id);
  // Stores in *session the live session `id` and counts this as a use.
  // False for an unknown or ended id (an ended one is dropped).
  bool Find(const std::string& id, Session* session);
  // Ends session `id`; nothing happens for an unknown one.
  void Remove(const std::string& id);
  // Ends every session of `username` but `keep` (an id, or empty).
  void RemoveUser(const std::string& username, const std::string& keep);
  // Records that `username`'s password is now `password_hash` in session
  // `id`, which stays open.
  void UpdateHash(const std::string& id, const std::string& password_hash);
  // Counts one wrong old password in session `id`; the number counted so
  // far (0 for an unknown session).
  int CountPasswordFailure(const std::string& id);

  std::size_t size();

  // 64 lower-case hex digits of 32 fresh random bytes.
  static std::string RandomToken();

 private:
  SessionStore(const SessionStore&) = delete;
  SessionStore& operator=(const SessionStore&) = delete;

  bool Ended(const Session& session, std::int64_t now) const;
  void DropEnded(std::int64_t now);
  // Removes session `id` (which exists) from both tables.
  void Erase(std::unordered_map<std::string, Session>::iterator session);

  std::function<std::int64_t()> now_;
  std::mutex mutex_;
  std::unordered_map<std::string, Session> sessions_;
  // Each teacher's session ids, oldest first.
  std::unordered_map<std::string, std::deque<std::string>> by_teacher_;
};

#endif  // WEB_SESSION_STORE_H_
