#ifndef ORACLE_FACTS_H_
#define ORACLE_FACTS_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "oracle/evaluation.h"
#include "oracle/expression.h"

// What a teacher sees in a question, worked out from the tests' own tree
// and values (oracle/expression.h, oracle/evaluation.h): its operations and
// their values, its operands and their kinds, its brackets and whether each
// changes anything, trivial steps, carries and borrows, and the answer.
// The rows of the curriculum (tests/curriculum_oracle.h) are predicates over
// these facts.
//
// The promise: every fact is computed from the question as written; a
// bracket "changes the value" only when reading the text without that pair
// gives another answer (or no reading at all).
namespace oracle {

enum class OperandKind {
  kWhole,     // 17
  kInteger,   // -17: a negative whole number
  kDecimal,   // 3.25, -0.5
  kFraction,  // frac(3,4), -frac(3,4)
  kMixed,     // mixed(2,3,4)
  kPower,     // 2^3, -3^2, (-2)^3
  kRoot,      // sqrt(12), 2sqrt(3)
  kCubeRoot,  // cbrt(-8), 2cbrt(3)
  kTrig,      // sin(30°)
  kLog,       // log(2,8), lg(100)
  kAbs,       // abs(-5)
  kBox,       // □
  kX,         // x, 3x
  kOther,     // -(3 + 4)
};

// One operand: a maximal part of a side that is no written operation and
// no bracket around one.
struct OperandFact {
  const Node* node = nullptr;  // as written, with its minus sign
  const Node* core = nullptr;  // without it
  OperandKind kind = OperandKind::kOther;
  bool negative = false;  // written with a minus sign
  int places = 0;         // kDecimal: the places after the point
  Outcome value;
};

// One written operation (a coefficient before sqrt, cbrt or x included).
struct StepFact {
  const Node* node = nullptr;
  NodeType op = NodeType::kAdd;
  bool juxtaposed = false;
  Outcome left;
  Outcome right;
  Outcome result;
  // "+ 0", "- 0", "× 1", "× 0", "÷ 1", "a - a", "a ÷ a", "0 ÷ a"; empty
  // when the step does something. A root, power, angle, log or abs standing
  // alone is never the trivial part.
  std::string trivial;
  // + and - of whole numbers >= 0 (a - b with a >= b): a column carries, or
  // borrows.
  bool carry = false;
  bool borrow = false;
};

struct BracketFact {
  const Node* node = nullptr;
  bool grouping = false;    // around a written operation
  bool sign = false;        // around a negative operand: 3 - (-7)
  bool power_part = false;  // the base or exponent of a power
  bool needed = false;      // the text does not read without this pair
  bool changes_value = false;
};

class QuestionFacts {
 public:
  QuestionFacts() = default;

  // Reads `text` and works out its facts. False, with the reason in
  // *error, when `text` is not a question of the notation.
  bool Read(std::string_view text, std::string* error);

  const Question& question() const { return question_; }
  Form form() const { return question_.form; }
  const Answer& answer() const { return answer_; }
  // Every written operation anywhere, inside functions too.
  const std::vector<StepFact>& steps() const { return steps_; }
  // The operations written with an operator (coefficients left out).
  int StepCount() const;
  // The operands of both sides, left to right.
  const std::vector<OperandFact>& operands() const { return operands_; }
  const std::vector<BracketFact>& brackets() const { return brackets_; }
  // Every node of `type` anywhere in the question.
  std::vector<const Node*> Nodes(NodeType type) const;
  // The value of a node of this question (kNoSingleValue for one unseen).
  const Outcome& ValueOf(const Node* node) const;
  // Empty when every node has a value; else what has none.
  std::string Undefined() const;
  // Minus signs written before a number, fraction or power.
  int negatives() const { return negatives_; }
  bool x_on_left() const { return x_left_; }
  bool x_on_right() const { return x_right_; }
  bool x_in_bracket() const { return x_in_bracket_; }
  // The highest power of x any part reached as written.
  int max_degree() const { return max_degree_; }
  // The answer in simplest radical form ("2√3/3"); empty when the answer is
  // not a Surd.
  std::string SimplestAnswer() const;

 private:
  void Walk(const Node* node, const Node* parent);
  void CollectOperands(const Node* node);
  void JudgeStep(const Node* node);
  void JudgeBracket(const Node* node, const Node* parent);

  Question question_;
  Answer answer_;
  std::map<const Node*, Outcome> values_;
  std::vector<StepFact> steps_;
  std::vector<OperandFact> operands_;
  std::vector<BracketFact> brackets_;
  std::map<NodeType, std::vector<const Node*>> nodes_;
  int negatives_ = 0;
  bool x_left_ = false;
  bool x_right_ = false;
  bool x_in_bracket_ = false;
  int max_degree_ = 0;

  QuestionFacts(const QuestionFacts&) = delete;
  QuestionFacts& operator=(const QuestionFacts&) = delete;
};

}  // namespace oracle

#endif  // ORACLE_FACTS_H_
