#ifndef ACCOUNTS_DIFFICULTY_LEVEL_H_
#define ACCOUNTS_DIFFICULTY_LEVEL_H_

#include <string_view>

// The three school levels in their two forms: the difficulty code that
// accounts and the session use, and the difficulty name that the dialogue
// shows and the switch command takes. The one place that pairs them; every
// look-up between the two forms goes through the functions below.
struct DifficultyLevel {
  std::string_view code;
  std::string_view name;
};

inline constexpr DifficultyLevel kPrimaryLevel = {"primary", "小学"};
inline constexpr DifficultyLevel kJuniorLevel = {"junior", "初中"};
inline constexpr DifficultyLevel kSeniorLevel = {"senior", "高中"};
inline constexpr DifficultyLevel kDifficultyLevels[] = {
    kPrimaryLevel, kJuniorLevel, kSeniorLevel};

// The level whose difficulty code is `code` (compared byte for byte), or
// null when `code` is no difficulty code.
constexpr const DifficultyLevel* FindLevelByCode(std::string_view code) {
  for (const DifficultyLevel& level : kDifficultyLevels) {
    if (level.code == code) return &level;
  }
  return nullptr;
}

// The level whose difficulty name is `name` (compared byte for byte), or
// null when `name` is no difficulty name.
constexpr const DifficultyLevel* FindLevelByName(std::string_view name) {
  for (const DifficultyLevel& level : kDifficultyLevels) {
    if (level.name == name) return &level;
  }
  return nullptr;
}

#endif  // ACCOUNTS_DIFFICULTY_LEVEL_H_
