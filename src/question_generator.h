#ifndef QUESTION_GENERATOR_H_
#define QUESTION_GENERATOR_H_

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// The interface of a question generator: composes random arithmetic question
// texts of one school level. Each generator owns its random engine, seeded once
// at construction; every question it composes is fixed by that seed and the
// order of its draws. Not thread-safe; never copied.
class QuestionGenerator {
 public:
  virtual ~QuestionGenerator() = default;

  // Composes `count` (>= 0) question texts in order and records `username` in
  // current_user_. The user name has no influence on the questions.
  virtual std::vector<std::string> GenerateQuestions(
      int count, const std::string& username) = 0;

  // True when `question` carries the mark of this generator's level.
  virtual bool MeetsDifficultyRequirements(const std::string& question) = 0;

 protected:
  // Seeds rng_ with the low 32 bits of the steady clock's nanosecond count.
  QuestionGenerator();
  // Seeds rng_ with `seed`, so that tests can pin every question.
  explicit QuestionGenerator(std::uint32_t seed);

  // One uniform draw from [min, max]. REQUIRES: min <= max.
  int GetRandomNumber(int min, int max);
  // One uniform pick from `operators`; "+" without a draw when it is empty.
  std::string GetRandomOperator(const std::vector<std::string>& operators);

  std::string current_user_;
  std::mt19937 rng_;

 private:
  QuestionGenerator(const QuestionGenerator&) = delete;
  QuestionGenerator& operator=(const QuestionGenerator&) = delete;
};

#endif  // QUESTION_GENERATOR_H_
