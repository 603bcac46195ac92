#include "web/session_store.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

class SessionStoreTest : public testing::Test {
 protected:
  std::int64_t now_ = 1000;
  SessionStore store_{[this] { return now_; }};
};

TEST_F(SessionStoreTest, IdsAndTokensAreFreshHexOf256Bits) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string id;
    ASSERT_TRUE(store_.Create("u", "h", &id));
    SessionStore::Session session;
    ASSERT_TRUE(store_.Find(id, &session));
    for (const std::string& token : {id, session.csrf_token}) {
      EXPECT_EQ(token.size(), 64u);
      EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
      // Ids and CSRF tokens share one set, so 50 rounds must give 100 different values.
      EXPECT_TRUE(seen.insert(token).second);
    }
  }
}

TEST_F(SessionStoreTest, EndsAfterEightHoursIdle) {
  const std::int64_t start = now_;
  std::string idle, used;
  ASSERT_TRUE(store_.Create("u", "h", &idle));
  ASSERT_TRUE(store_.Create("u", "h", &used));
  SessionStore::Session session;
  now_ = start + 2 * 3600;
  ASSERT_TRUE(store_.Find(used, &session));  // a use restarts the idle time
  // At exactly kIdleSeconds a session has ended; one second less, as for `used` below, still
  // counts as live.
  now_ = start + SessionStore::kIdleSeconds;
  EXPECT_FALSE(store_.Find(idle, &session));
  now_ = start + 2 * 3600 + SessionStore::kIdleSeconds - 1;
  EXPECT_TRUE(store_.Find(used, &session));
  EXPECT_EQ(store_.size(), 1u);
}

TEST_F(SessionStoreTest, EndsTwelveHoursAfterLoginHoweverBusy) {
  std::string id;
  ASSERT_TRUE(store_.Create("u", "h", &id));
  SessionStore::Session session;
  // Hourly lookups keep the idle time short, so only the total lifetime can end the session.
  for (std::int64_t t = 0; t < SessionStore::kLifetimeSeconds; t += 3600) {
    ASSERT_TRUE(store_.Find(id, &session)) << t;
    now_ += 3600;
  }
  EXPECT_FALSE(store_.Find(id, &session));
}

TEST_F(SessionStoreTest, RemoveAndRemoveUser) {
  std::string a, b, c;
  ASSERT_TRUE(store_.Create("u", "h", &a));
  ASSERT_TRUE(store_.Create("u", "h", &b));
  ASSERT_TRUE(store_.Create("v", "h", &c));
  SessionStore::Session session;
  // The id passed second is spared: `a` survives while the same user's `b` goes.
  store_.RemoveUser("u", a);
  EXPECT_TRUE(store_.Find(a, &session));
  EXPECT_FALSE(store_.Find(b, &session));
  EXPECT_TRUE(store_.Find(c, &session));
  store_.Remove(a);
  EXPECT_FALSE(store_.Find(a, &session));
  store_.UpdateHash(c, "h2");
  ASSERT_TRUE(store_.Find(c, &session));
  EXPECT_EQ(session.password_hash, "h2");
  EXPECT_EQ(session.username, "v");
}

// One teacher's logins end their own oldest sessions, never another's,
// and never fill the store.
TEST_F(SessionStoreTest, ATeachersOldestSessionEndsPastTheirBound) {
  std::string other;
  ASSERT_TRUE(store_.Create("v", "h", &other));
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < SessionStore::kMaxPerTeacher + 5; ++i) {
    std::string id;
    ASSERT_TRUE(store_.Create("u", "h", &id)) << i;
    ids.push_back(id);
    now_ += 1;
  }
  SessionStore::Session session;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(store_.Find(ids[i], &session), i >= 5) << i;
  }
  EXPECT_TRUE(store_.Find(other, &session));
  EXPECT_EQ(store_.size(), SessionStore::kMaxPerTeacher + 1);
  // A session ended makes room: the next login ends none of the others.
  std::string late;
  store_.Remove(ids.back());
  ASSERT_TRUE(store_.Create("u", "h", &late));
  EXPECT_TRUE(store_.Find(ids[5], &session));
}

TEST_F(SessionStoreTest, WrongOldPasswordsAreCountedPerSession) {
  std::string a, b;
  ASSERT_TRUE(store_.Create("u", "h", &a));
  ASSERT_TRUE(store_.Create("u", "h", &b));
  EXPECT_EQ(store_.CountPasswordFailure(a), 1);
  EXPECT_EQ(store_.CountPasswordFailure(a), 2);
  EXPECT_EQ(store_.CountPasswordFailure(b), 1);
  EXPECT_EQ(store_.CountPasswordFailure("unknown"), 0);
}

}  // namespace
