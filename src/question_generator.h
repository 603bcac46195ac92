#ifndef QUESTION_GENERATOR_H_
#define QUESTION_GENERATOR_H_

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

// The interface of a question generator: composes random arithmetic question
// texts of one school level. Each generator owns its random engine, seeded once
// at construction and never reseeded; every question it composes is fixed by
// that seed and the order of its draws. Not thread-safe; never copied.
class QuestionGenerator {
 public:
  virtual ~QuestionGenerator() = default;

  // Composes `count` question texts in order and records `username` in
  // current_user_. The user name has no influence on the questions. A count of
  // 0 or less gives an empty list and makes no draw.
  virtual std::vector<std::string> GenerateQuestions(
      int count, const std::string& username) = 0;

  // True when `question` contains the mark of this generator's level anywhere.
  // Every question this generator composes passes its own test.
  virtual bool MeetsDifficultyRequirements(const std::string& question) = 0;

 protected:
  // Seeds rng_ with the low 32 bits of the steady clock's nanosecond count.
  QuestionGenerator();
  // Seeds rng_ with `seed`, so that tests can pin every question.
  explicit QuestionGenerator(std::uint32_t seed);

  // One uniform draw from [min, max], both ends included, through a fresh
  // distribution object: only rng_ carries state between draws.
  // REQUIRES: min <= max.
  int GetRandomNumber(int min, int max);
  // One uniform pick from `operators`, drawn as GetRandomNumber(0, size - 1)
  // would draw it; "+" without a draw when the list is empty.
  std::string GetRandomOperator(const std::vector<std::string>& operators);

  // The body shared by every level's GenerateQuestions: records `username`,
  // reserves room for `count` texts and appends `compose_one()` `count` times.
  // An empty list, without calling `compose_one`, when count <= 0.
  std::vector<std::string> ComposeQuestions(
      int count, const std::string& username,
      const std::function<std::string()>& compose_one);

  std::string current_user_;
  std::mt19937 rng_;

 private:
  QuestionGenerator(const QuestionGenerator&) = delete;
  QuestionGenerator& operator=(const QuestionGenerator&) = delete;
};

#endif  // QUESTION_GENERATOR_H_
