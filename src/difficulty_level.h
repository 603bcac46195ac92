#ifndef DIFFICULTY_LEVEL_H_
#define DIFFICULTY_LEVEL_H_

#include <string_view>

// The three school levels in their two forms: the difficulty code that
// accounts and the session use, and the difficulty name that the dialogue
// shows and the switch command takes. The one place that pairs them.
struct DifficultyLevel {
  std::string_view code;
  std::string_view name;
};

inline constexpr DifficultyLevel kPrimaryLevel = {"primary", "小学"};
inline constexpr DifficultyLevel kJuniorLevel = {"junior", "初中"};
inline constexpr DifficultyLevel kSeniorLevel = {"senior", "高中"};
inline constexpr DifficultyLevel kDifficultyLevels[] = {
    kPrimaryLevel, kJuniorLevel, kSeniorLevel};

#endif  // DIFFICULTY_LEVEL_H_
