#ifndef GENERATORS_QUESTION_GENERATOR_H_
#define GENERATORS_QUESTION_GENERATOR_H_

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// The interface of a question generator: composes random arithmetic question
// texts of one school level. Each generator owns its random engine, seeded once
// at construction and never reseeded; every question it composes is fixed by
// that seed and the order of its draws. Not thread-safe; never copied.
//
// A question is composed in one buffer, the string it is returned in: sized
// once to the longest text of the level, written in place and cut to length.
// So composing a question costs one allocation and makes no temporary string.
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
  int GetRandomNumber(int min, int max) {
    std::uniform_int_distribution<int> distribution(min, max);
    return distribution(rng_);
  }

  // One uniform pick from `operators`, drawn as GetRandomNumber(0, size - 1)
  // would draw it; "+" without a draw when the list is empty. The result
  // refers to the entry of `operators` (or to a constant "+") and stays valid
  // as long as the list does.
  const std::string& GetRandomOperator(
      const std::vector<std::string>& operators);

  // The body shared by every level's GenerateQuestions: records `username`,
  // reserves room for `count` texts and appends `compose_one()` `count` times.
  // An empty list, without calling `compose_one`, when count <= 0.
  template <typename ComposeOne>
  std::vector<std::string> ComposeQuestions(int count,
                                            const std::string& username,
                                            ComposeOne compose_one) {
    current_user_ = username;
    std::vector<std::string> questions;
    // A negative count lies outside the contract; reserving it would ask for
    // an absurd size, so it yields an empty list like 0.
    if (count <= 0) return questions;
    questions.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) questions.push_back(compose_one());
    return questions;
  }

  // Writing a question at a cursor `out` into its buffer. Each writes its
  // piece at `out` and returns the position just after it.
  // REQUIRES: the buffer has room for the piece.
  //
  // Writes `number` in decimal: no sign for numbers of 0 or more, no leading
  // zero. At most 11 bytes.
  static char* WriteNumber(char* out, int number);
  // Writes the bytes of `text`.
  static char* WriteText(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
  }
  // Writes an operator with a blank on each side: " ", `op`, " ".
  static char* WriteOperator(char* out, std::string_view op) {
    *out++ = ' ';
    out = WriteText(out, op);
    *out++ = ' ';
    return out;
  }
  // Writes the end of every question, " = ?", and cuts `question`, whose
  // buffer `end` points into, to the bytes written up to there.
  static void FinishQuestion(std::string& question, char* end);

  std::string current_user_;
  std::mt19937 rng_;

 private:
  QuestionGenerator(const QuestionGenerator&) = delete;
  QuestionGenerator& operator=(const QuestionGenerator&) = delete;
};

inline const std::string& QuestionGenerator::GetRandomOperator(
    const std::vector<std::string>& operators) {
  static const std::string kNoOperators = "+";
  if (operators.empty()) return kNoOperators;
  const int last_index = static_cast<int>(operators.size()) - 1;
  return operators[static_cast<std::size_t>(GetRandomNumber(0, last_index))];
}

inline char* QuestionGenerator::WriteNumber(char* out, int number) {
  // The two decimal digits of 0 to 99, pair by pair.
  static constexpr char kDigitPairs[] =
      "00010203040506070809"
      "10111213141516171819"
      "20212223242526272829"
      "30313233343536373839"
      "40414243444546474849"
      "50515253545556575859"
      "60616263646566676869"
      "70717273747576777879"
      "80818283848586878889"
      "90919293949596979899";
  if (number < 0 || number >= 1000) {
    return std::to_chars(out, out + 11, number).ptr;
  }
  if (number >= 100) {
    *out++ = static_cast<char>('0' + number / 100);
    number %= 100;
  } else if (number < 10) {
    *out++ = static_cast<char>('0' + number);
    return out;
  }
  std::memcpy(out, &kDigitPairs[2 * number], 2);
  return out + 2;
}

inline void QuestionGenerator::FinishQuestion(std::string& question,
                                              char* end) {
  end = WriteText(end, " = ?");
  question.resize(static_cast<std::size_t>(end - question.data()));
}

#endif  // GENERATORS_QUESTION_GENERATOR_H_
