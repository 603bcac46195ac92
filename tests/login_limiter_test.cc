/*
 * Drives LoginLimiter with a hand-set clock: tests record failures, advance now_ and check who is
 * blocked and for how long. Failures count per name and per address, and each stops counting once
 * it is kWindowSeconds old.
 */
#include "web/login_limiter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LoginLimiterTest : public testing::Test {
 protected:
  bool Blocked(const std::string& name, const std::string& address) {
    return limiter_.Blocked(name, address, &retry_after_);
  }

  // Read by limiter_ through the lambda, so changing it moves the limiter's time without waiting.
  std::int64_t now_ = 5000;
  std::int64_t retry_after_ = -1;
  LoginLimiter limiter_{[this] { return now_; }};
};

TEST_F(LoginLimiterTest, FifthFailureForANameLocksItForTheRestOfTheWindow) {
  for (int i = 0; i < LoginLimiter::kMaxPerName - 1; ++i) {
    limiter_.RecordFailure("张三1", "10.0.0.1");
    now_ += 10;
    EXPECT_FALSE(Blocked("张三1", "10.0.0.1")) << i;
  }
  limiter_.RecordFailure("张三1", "10.0.0.2");
  // This address has no failures of its own, so only the name can cause the block.
  EXPECT_TRUE(Blocked("张三1", "10.0.0.3"));
  // Free once the first of the five is ten minutes old.
  const std::int64_t wait = retry_after_;
  // The failures fall at 5000, 5010, 5020, 5030 and 5040, so the first has already aged 40
  // seconds.
  EXPECT_EQ(wait, LoginLimiter::kWindowSeconds - 40);
  EXPECT_FALSE(Blocked("李四1", "10.0.0.1"));
  now_ += wait - 1;
  EXPECT_TRUE(Blocked("张三1", "10.0.0.3"));
  EXPECT_EQ(retry_after_, 1);
  now_ += 1;
  EXPECT_FALSE(Blocked("张三1", "10.0.0.3"));
  EXPECT_EQ(retry_after_, 0);
  // One more failure locks it again: four of the five are still counted.
  limiter_.RecordFailure("张三1", "10.0.0.3");
  EXPECT_TRUE(Blocked("张三1", "10.0.0.3"));
}

TEST_F(LoginLimiterTest, HundredFailuresFromAnAddressLockIt) {
  for (int i = 0; i < LoginLimiter::kMaxPerAddress; ++i) {
    // A new name each time keeps the per-name limit out of play.
    EXPECT_FALSE(Blocked("user" + std::to_string(i), "10.0.0.9")) << i;
    limiter_.RecordFailure("user" + std::to_string(i), "10.0.0.9");
  }
  EXPECT_TRUE(Blocked("somebody", "10.0.0.9"));
  EXPECT_EQ(retry_after_, LoginLimiter::kWindowSeconds);
  EXPECT_FALSE(Blocked("somebody", "10.0.0.8"));
  now_ += LoginLimiter::kWindowSeconds;
  EXPECT_FALSE(Blocked("somebody", "10.0.0.9"));
}

TEST_F(LoginLimiterTest, FailuresSpreadOverMoreThanTheWindowNeverLock) {
  for (int i = 0; i < 50; ++i) {
    limiter_.RecordFailure("张三1", "10.0.0.1");
    EXPECT_FALSE(Blocked("张三1", "10.0.0.1")) << i;
    // With five allowed per name the step is a quarter window: the first failure expires just as
    // the fifth arrives, leaving four counted.
    now_ += LoginLimiter::kWindowSeconds / (LoginLimiter::kMaxPerName - 1);
  }
}

}  // namespace
