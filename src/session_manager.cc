#include "session_manager.h"

#include "difficulty_level.h"

void SessionManager::SetUser(const std::string& username,
                             const std::string& difficulty) {
  current_user_ = username;
  SwitchDifficulty(difficulty);
}

bool SessionManager::SwitchDifficulty(const std::string& difficulty) {
  struct LevelEntry {
    const DifficultyLevel& level;
    QuestionGenerator* generator;
  };
  const LevelEntry entries[] = {
      {kPrimaryLevel, &primary_generator_},
      {kJuniorLevel, &junior_generator_},
      {kSeniorLevel, &senior_generator_},
  };
  for (const LevelEntry& entry : entries) {
    if (difficulty == entry.level.code) {
      current_generator_ = entry.generator;
      current_difficulty_ = entry.level.name;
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
