#include "web/paper_allowance.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(PaperAllowanceTest, PapersOfAnHourAreCountedPerTeacher) {
  std::int64_t now = 1000;
  PaperAllowance allowance({5, 100}, [&now] { return now; });
  std::int64_t retry_after = -1;
  EXPECT_TRUE(allowance.Take("张三1", 4, &retry_after));
  now += 600;
  EXPECT_TRUE(allowance.Take("张三1", 1, &retry_after));
  // Full: the next paper once the first four have left the hour.
  EXPECT_FALSE(allowance.Take("张三1", 1, &retry_after));
  EXPECT_EQ(retry_after, PaperAllowance::kHourSeconds - 600);
  // Another teacher has an hour of their own.
  EXPECT_TRUE(allowance.Take("李四1", 5, &retry_after));
  now += PaperAllowance::kHourSeconds - 600;
  EXPECT_TRUE(allowance.Take("张三1", 4, &retry_after));
  EXPECT_FALSE(allowance.Take("张三1", 1, &retry_after));
  EXPECT_EQ(retry_after, 600);
}

TEST(PaperAllowanceTest, MoreThanAnHourHoldsIsNeverTaken) {
  std::int64_t now = 0;
  PaperAllowance allowance({3, 100}, [&now] { return now; });
  std::int64_t retry_after = -1;
  EXPECT_FALSE(allowance.Take("张三1", 4, &retry_after));
  EXPECT_EQ(retry_after, PaperAllowance::kHourSeconds);
  EXPECT_TRUE(allowance.Take("张三1", 3, &retry_after));
}

}  // namespace
