#include "web/login_limiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "accounts/password_hash.h"

namespace {

using std::chrono::milliseconds;

class LoginLimiterTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(PasswordHash::Init()); }

  bool Blocked(const std::string& name, const std::string& address) {
    return limiter_.Blocked(name, address, &retry_after_);
  }

  // Read by limiter_ through the lambda, so changing it moves the limiter's time without waiting.
  std::int64_t now_ = 5000;
  std::int64_t retry_after_ = -1;
  LoginLimiter limiter_{[this] { return now_; }};
};

TEST_F(LoginLimiterTest, FifthFailureOfANameFromOneAddressLocksThatPairOnly) {
  for (int i = 0; i < LoginLimiter::kMaxPerPair - 1; ++i) {
    limiter_.RecordFailure("张三1", "10.0.0.1");
    now_ += 10;
    EXPECT_FALSE(Blocked("张三1", "10.0.0.1")) << i;
  }
  limiter_.RecordFailure("张三1", "10.0.0.1");
  EXPECT_TRUE(Blocked("张三1", "10.0.0.1"));
  // Free once the first of the five is ten minutes old.
  const std::int64_t wait = retry_after_;
  EXPECT_EQ(wait, LoginLimiter::kWindowSeconds - 40);
  // The same name from any other address, another name from this one.
  EXPECT_FALSE(Blocked("张三1", "10.0.0.2"));
  EXPECT_FALSE(Blocked("张三1", "192.168.7.1"));
  EXPECT_FALSE(Blocked("李四1", "10.0.0.1"));
  now_ += wait - 1;
  EXPECT_TRUE(Blocked("张三1", "10.0.0.1"));
  EXPECT_EQ(retry_after_, 1);
  now_ += 1;
  EXPECT_FALSE(Blocked("张三1", "10.0.0.1"));
  EXPECT_EQ(retry_after_, 0);
  // One more failure locks it again: four of the five are still counted.
  limiter_.RecordFailure("张三1", "10.0.0.1");
  EXPECT_TRUE(Blocked("张三1", "10.0.0.1"));
}

TEST_F(LoginLimiterTest, HundredFailuresFromAnAddressLockIt) {
  for (int i = 0; i < LoginLimiter::kMaxPerAddress; ++i) {
    // A new name each time keeps the per-name limit out of play.
    EXPECT_FALSE(Blocked("user" + std::to_string(i), "10.0.0.9")) << i;
    limiter_.RecordFailure("user" + std::to_string(i), "10.0.0.9");
  }
  EXPECT_TRUE(Blocked("somebody", "10.0.0.9"));
  EXPECT_EQ(retry_after_, LoginLimiter::kWindowSeconds);
  // Its neighbours in the /24 are not locked by one address.
  EXPECT_FALSE(Blocked("somebody", "10.0.0.8"));
  now_ += LoginLimiter::kWindowSeconds;
  EXPECT_FALSE(Blocked("somebody", "10.0.0.9"));
}

TEST_F(LoginLimiterTest, ANetworkIsLockedWhenManyOfItsAddressesFail) {
  struct Case {
    std::string network;  // the addresses are network + a number
    int failures;
    std::string inside, outside;
  };
  const Case cases[] = {
      // IPv4: the /24, each address below its own bound.
      {"10.0.1.", LoginLimiter::kMaxPerNetwork, "10.0.1.250", "10.0.2.1"},
      // IPv6: the /64, which counts as one address as well.
      {"2001:db8::", LoginLimiter::kMaxPerAddress, "2001:db8::ffff",
       "2001:db8:0:1::1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.network);
    for (int i = 0; i < c.failures; ++i) {
      const std::string address = c.network + std::to_string(i % 200 + 1);
      EXPECT_FALSE(Blocked("guess" + std::to_string(i), c.inside)) << i;
      limiter_.RecordFailure("guess" + std::to_string(i), address);
    }
    EXPECT_TRUE(Blocked("somebody", c.inside));
    EXPECT_FALSE(Blocked("somebody", c.outside));
    EXPECT_FALSE(Blocked("somebody", "::ffff:192.0.2.1"));
  }
}

TEST_F(LoginLimiterTest, ANameFailedFromManyAddressesIsDelayedNeverLocked) {
  // Five failures from each of twenty addresses: every pair locked, the
  // name itself never; its checks wait longer and longer, up to the most.
  milliseconds last(0);
  for (int i = 0; i < 100; ++i) {
    const std::string address = "10.9." + std::to_string(i / 5) + ".1";
    const milliseconds delay = limiter_.Delay("张三1");
    if (i < LoginLimiter::kDelayAfter) {
      EXPECT_EQ(delay, milliseconds(0)) << i;
    } else {
      EXPECT_GE(delay, LoginLimiter::kFirstDelay) << i;
      EXPECT_GE(delay, last) << i;
      EXPECT_LE(delay, LoginLimiter::kMostDelay) << i;
    }
    last = delay;
    limiter_.RecordFailure("张三1", address);
  }
  EXPECT_EQ(limiter_.Delay("张三1"), LoginLimiter::kMostDelay);
  EXPECT_EQ(limiter_.Delay("李四1"), milliseconds(0));
  EXPECT_TRUE(Blocked("张三1", "10.9.3.1"));
  EXPECT_FALSE(Blocked("张三1", "10.77.0.1"));
  // The delays end with the window.
  now_ += LoginLimiter::kWindowSeconds;
  EXPECT_EQ(limiter_.Delay("张三1"), milliseconds(0));
}

TEST_F(LoginLimiterTest, DelayDoublesEveryTenFailures) {
  for (int i = 0; i < LoginLimiter::kDelayAfter; ++i) {
    limiter_.RecordFailure("张三1", "10.8." + std::to_string(i) + ".1");
  }
  EXPECT_EQ(limiter_.Delay("张三1"), LoginLimiter::kFirstDelay);
  for (int i = 0; i < LoginLimiter::kDelayDoublesEvery; ++i) {
    limiter_.RecordFailure("张三1", "10.7." + std::to_string(i) + ".1");
  }
  EXPECT_EQ(limiter_.Delay("张三1"), 2 * LoginLimiter::kFirstDelay);
}

TEST_F(LoginLimiterTest, FailuresSpreadOverMoreThanTheWindowNeverLock) {
  for (int i = 0; i < 50; ++i) {
    limiter_.RecordFailure("张三1", "10.0.0.1");
    EXPECT_FALSE(Blocked("张三1", "10.0.0.1")) << i;
    now_ += LoginLimiter::kWindowSeconds / (LoginLimiter::kMaxPerPair - 1);
  }
}

// However many and however long the names, each table holds at most
// kMaxKeys entries, and the latest failures still count.
TEST_F(LoginLimiterTest, TablesStayBoundedByKeysOfFixedSize) {
  const std::string long_name(4096, 'x');
  const int names = static_cast<int>(LoginLimiter::kMaxKeys) * 2;
  for (int i = 0; i < names; ++i) {
    limiter_.RecordFailure(long_name + std::to_string(i),
                           "10." + std::to_string(i / 60000) + "." +
                               std::to_string(i / 250 % 240) + "." +
                               std::to_string(i % 250 + 1));
  }
  for (const std::size_t held : limiter_.KeysHeld()) {
    EXPECT_LE(held, LoginLimiter::kMaxKeys);
  }
  for (int i = 0; i < LoginLimiter::kMaxPerPair; ++i) {
    limiter_.RecordFailure("张三1", "10.200.0.1");
  }
  EXPECT_TRUE(Blocked("张三1", "10.200.0.1"));
  EXPECT_FALSE(Blocked("张三1", "10.201.0.1"));
}

}  // namespace
