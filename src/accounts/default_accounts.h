#ifndef ACCOUNTS_DEFAULT_ACCOUNTS_H_
#define ACCOUNTS_DEFAULT_ACCOUNTS_H_

#include <string_view>

#include "accounts/difficulty_level.h"

// The nine accounts a new accounts setting starts with, each with its level
// and the name of its teacher directory under "exams" (the pinyin of the
// name). The one table of them: the paper store names directories from it,
// `varneth-accounts init` writes it, the accounts setting checks that no
// other account takes one of these directories, and the benchmarks use it.
// Every other user name is its own directory name.
struct DefaultAccount {
  std::string_view username;
  std::string_view difficulty;  // a difficulty code
  std::string_view directory_name;
};

inline constexpr DefaultAccount kDefaultAccounts[] = {
    {"张三1", kPrimaryLevel.code, "zhangsan1"},
    {"张三2", kPrimaryLevel.code, "zhangsan2"},
    {"张三3", kPrimaryLevel.code, "zhangsan3"},
    {"李四1", kJuniorLevel.code, "lisi1"},
    {"李四2", kJuniorLevel.code, "lisi2"},
    {"李四3", kJuniorLevel.code, "lisi3"},
    {"王五1", kSeniorLevel.code, "wangwu1"},
    {"王五2", kSeniorLevel.code, "wangwu2"},
    {"王五3", kSeniorLevel.code, "wangwu3"},
};

// The default account named `username`, or null.
constexpr const DefaultAccount* FindDefaultAccount(std::string_view username) {
  for (const DefaultAccount& account : kDefaultAccounts) {
    if (account.username == username) return &account;
  }
  return nullptr;
}

#endif  // ACCOUNTS_DEFAULT_ACCOUNTS_H_
