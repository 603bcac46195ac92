#include "console/session_manager.h"

#include "accounts/difficulty_level.h"

void SessionManager::SetUser(const std::string& username,
                             const std::string& difficulty) {
  current_user_ = username;
  SwitchDifficulty(difficulty);
}

bool SessionManager::SwitchDifficulty(const std::string& difficulty) {
  const DifficultyLevel* level = FindLevelByCode(difficulty);
  if (level == nullptr) return false;
  // In the order of kDifficultyLevels.
  QuestionGenerator* const generators[] = {
      &primary_generator_, &junior_generator_, &senior_generator_};
  current_generator_ = generators[level - kDifficultyLevels];
  current_difficulty_ = level->name;
  return true;
}

QuestionGenerator* SessionManager::GetCurrentGenerator() {
  return current_generator_;
}

std::string SessionManager::GetCurrentDifficulty() const {
  return current_difficulty_;
}

std::string SessionManager::GetCurrentUser() const { return current_user_; }
