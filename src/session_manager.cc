#include "session_manager.h"

#include <string_view>

void SessionManager::SetUser(const std::string& username,
                             const std::string& difficulty) {
  current_user_ = username;
  SwitchDifficulty(difficulty);
}

bool SessionManager::SwitchDifficulty(const std::string& difficulty) {
  struct LevelEntry {
    std::string_view code;
    std::string_view name;
    QuestionGenerator* generator;
  };
  const LevelEntry levels[] = {
      {"primary", "小学", &primary_generator_},
      {"junior", "初中", &junior_generator_},
      {"senior", "高中", &senior_generator_},
  };
  for (const LevelEntry& level : levels) {
    if (difficulty == level.code) {
      current_generator_ = level.generator;
      current_difficulty_ = level.name;
      return true;
    }
  }
  return false;
}

QuestionGenerator* SessionManager::GetCurrentGenerator() {
  return current_generator_;
}

std::string SessionManager::GetCurrentDifficulty() const {
  return current_difficulty_;
}

std::string SessionManager::GetCurrentUser() const { return current_user_; }
