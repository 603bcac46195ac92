#ifndef CONSOLE_SESSION_MANAGER_H_
#define CONSOLE_SESSION_MANAGER_H_

#include <string>

#include "generators/junior_generator.h"
#include "generators/primary_generator.h"
#include "generators/question_generator.h"
#include "generators/senior_generator.h"

// The state of one console session: which teacher is logged in, at which
// level, and which of the three generators serves that level. Owns one
// generator per level for its whole lifetime, so their random engines run on
// across logins. Never copied.
class SessionManager {
 public:
  SessionManager() = default;

  // Records `username`, then switches to the level of the difficulty code
  // `difficulty`; an unknown code leaves level and generator unchanged.
  void SetUser(const std::string& username, const std::string& difficulty);
  // Selects the level of the code "primary", "junior" or "senior" and returns
  // true; any other value changes nothing and returns false.
  bool SwitchDifficulty(const std::string& difficulty);

  // The generator of the current level; null before the first switch.
  QuestionGenerator* GetCurrentGenerator();
  // The difficulty name ("小学", "初中", "高中") of the current level.
  std::string GetCurrentDifficulty() const;
  std::string GetCurrentUser() const;

 private:
  SessionManager(const SessionManager&) = delete;
  SessionManager& operator=(const SessionManager&) = delete;

  std::string current_user_;
  std::string current_difficulty_;
  QuestionGenerator* current_generator_ = nullptr;
  PrimaryGenerator primary_generator_;
  JuniorGenerator junior_generator_;
  SeniorGenerator senior_generator_;
};

#endif  // CONSOLE_SESSION_MANAGER_H_
