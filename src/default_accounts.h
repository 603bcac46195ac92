#ifndef DEFAULT_ACCOUNTS_H_
#define DEFAULT_ACCOUNTS_H_

#include <string_view>

// The nine accounts a new accounts setting starts with, each with its level
// and the name of its teacher directory under "exams". The one table of
// them: the paper store names directories from it, `varneth-accounts init`
// writes it, and the benchmarks use it.
struct DefaultAccount {
  std::string_view username;
  std::string_view difficulty;  // a difficulty code
  std::string_view directory_name;
};

inline constexpr DefaultAccount kDefaultAccounts[] = {
    {"张三1", "primary", "zhangsan1"}, {"张三2", "primary", "zhangsan2"},
    {"张三3", "primary", "zhangsan3"}, {"李四1", "junior", "lisi1"},
    {"李四2", "junior", "lisi2"},      {"李四3", "junior", "lisi3"},
    {"王五1", "senior", "wangwu1"},    {"王五2", "senior", "wangwu2"},
    {"王五3", "senior", "wangwu3"},
};

#endif  // DEFAULT_ACCOUNTS_H_
