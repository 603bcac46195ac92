#ifndef COMPOSE_QUESTION_SHAPE_H_
#define COMPOSE_QUESTION_SHAPE_H_

#include <string>
#include <vector>

#include "compose/operand_catalog.h"

// The shape of a question before its operands are chosen: the operators in
// the order they are written, and at most two pairs of brackets, nested or
// side by side, each around the operands `open`..`close` (counted from 0).
// Its tree is the order of evaluation: brackets first, then "*" and "/"
// before "+" and "-", left to right. A value type.
class QuestionShape {
 public:
  // One node of the tree: a leaf (op 0) stands for operand `leaf`; any
  // other node applies `op` to the values of nodes `left` and `right`.
  struct Node {
    char op = 0;
    int left = -1;
    int right = -1;
    int leaf = -1;
    // True for the right side of a "/": a divisor.
    bool divisor = false;
  };

  // A pair of brackets around operands open..close, open < close.
  struct Bracket {
    int open = -1;
    int close = -1;
    friend bool operator==(const Bracket&, const Bracket&) = default;
  };

  // A shape before its tree is built: cheap to list by the thousand.
  struct Plan {
    std::vector<char> ops;
    std::vector<Bracket> brackets;  // no two alike, none crossing another
    bool has_brackets() const { return !brackets.empty(); }
  };

  // The most pairs of brackets a shape has.
  static constexpr int kMaxPairs = 2;

  // A shape of one pair of brackets around operands open..close, or of none
  // when open is -1.
  QuestionShape(std::vector<char> ops, int open, int close);
  QuestionShape(std::vector<char> ops, std::vector<Bracket> brackets);
  explicit QuestionShape(const Plan& plan)
      : QuestionShape(plan.ops, plan.brackets) {}

  const std::vector<char>& ops() const { return ops_; }
  const std::vector<Bracket>& brackets() const { return brackets_; }
  bool has_brackets() const { return !brackets_.empty(); }
  int operand_count() const { return static_cast<int>(ops_.size()) + 1; }
  // Nodes in an order where children come before their parent; the root is
  // the last.
  const std::vector<Node>& nodes() const { return nodes_; }
  int root() const { return static_cast<int>(nodes_.size()) - 1; }
  // The node of operand `leaf`.
  int LeafNode(int leaf) const { return leaf_nodes_[leaf]; }
  // A text naming the subtree at `node` by its operators, its shape and
  // which of its leaves are divisors: equal texts, equal reachable values.
  std::string Signature(int node) const;
  // The same operators with pair `pair` of brackets left out.
  QuestionShape Without(int pair) const;
  // The node of the part pair `pair` of brackets encloses.
  int GroupNode(int pair) const { return group_nodes_[pair]; }

  // Appends the left side of the question to *text: the operands joined by
  // " op ", with "(" directly before the operand each pair opens at and ")"
  // directly after the one it closes at, each operand i written by
  // append_operand(i, text).
  template <typename AppendOperand>
  void AppendLeftSide(AppendOperand append_operand, std::string* text) const;
  // The left side of the operand texts `operands`, one per operand.
  std::string Write(const std::vector<std::string>& operands) const;
  // The left side of `operands`, one per operand.
  std::string Write(const std::vector<ComposedOperand>& operands) const;

  // True when brackets around operands open..close of `ops` change the
  // tree, so that writing them is not redundant (and they do not enclose
  // everything).
  static bool BracketsMatter(const std::vector<char>& ops, int open, int close);
  // True when every pair of `brackets` changes the value of the question
  // for values in general: the part it encloses, written without it,
  // joins its neighbours otherwise. A sum or difference changes it after
  // "-", "*" or "/" or before "*" or "/"; a product or quotient only after
  // "/" (a + (b - c), a * (b / c) and (a * b) + c are the same without);
  // a pair around a single operand or another pair never does. Where the
  // values make it so all the same ((0 - 4) * 3), the sources judge the
  // values themselves.
  static bool PairsChangeTheValue(const std::vector<char>& ops,
                                  const std::vector<Bracket>& brackets);
  // Every shape with a number of operators in [min_steps, max_steps] drawn
  // from `operators`, without brackets (when `plain`) and with one or two
  // pairs each changing the value (when `bracketed`).
  static std::vector<Plan> AllPlans(const std::vector<char>& operators,
                                    int min_steps, int max_steps, bool plain,
                                    bool bracketed);
  // AllPlans with their trees built.
  static std::vector<QuestionShape> All(const std::vector<char>& operators,
                                        int min_steps, int max_steps,
                                        bool plain, bool bracketed);

 private:
  // Appends the tree of operands first..last, within pair `enclosing` (-1:
  // the whole question), and returns its node. An atom is one operand or a
  // pair directly within.
  int BuildRange(int first, int last, int enclosing);
  int BuildAtom(int* position, int last, int enclosing);
  int Add(Node node);

  std::vector<char> ops_;
  std::vector<Bracket> brackets_;
  std::vector<Node> nodes_;
  std::vector<int> leaf_nodes_;
  std::vector<int> group_nodes_;  // per pair
};

template <typename AppendOperand>
void QuestionShape::AppendLeftSide(AppendOperand append_operand,
                                   std::string* text) const {
  for (int i = 0; i < operand_count(); ++i) {
    if (i > 0) {
      text->push_back(' ');
      text->push_back(ops_[i - 1]);
      text->push_back(' ');
    }
    for (const Bracket& pair : brackets_) {
      if (pair.open == i) text->push_back('(');
    }
    append_operand(i, text);
    for (const Bracket& pair : brackets_) {
      if (pair.close == i) text->push_back(')');
    }
  }
}

#endif  // COMPOSE_QUESTION_SHAPE_H_
