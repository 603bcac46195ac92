#include "compose_oracle.h"

#include <gmpxx.h>

#include <cmath>
#include <optional>
#include <regex>
#include <sstream>
#include <vector>

#include "answers/answer_evaluator.h"

namespace compose_oracle {
namespace {

// `n` is the number as written, not the value: 49 for sqrt(49), 30 for sin(30°). It stays 0 for a
// box.
struct Operand {
  std::string kind;  // "n", "sq", "sqrt", "sin", "cos", "tan", "box"
  long n = 0;
};

// A value: a rational when known exactly, a decimal always.
struct Val {
  // When this is false, `q` is held at 0 and only `d` carries the value.
  bool rational = true;
  mpq_class q;
  long double d = 0;
  // The result of a step keeps -1, which is how Evaluate tells a computed value from a written
  // operand.
  int leaf = -1;  // the operand it is, if any
};

// "2 + 3 * 4" becomes leaf 0, leaf 1, leaf 2, '*', '+'.
struct Item {   // of the reverse Polish form
  char op = 0;  // 0: operand `leaf`
  int leaf = -1;
};

struct Parsed {
  std::vector<Operand> operands;
  std::vector<std::string> tokens;  // "x3", "+", "(", ")"
  std::string right;
};

// Each pattern must match the whole word. Leading zeros are refused, and squares and roots start
// at 1.
bool ParseOperand(const std::string& text, Operand* operand) {
  static const std::regex kNumber("(0|[1-9][0-9]*)");
  static const std::regex kSquare("([1-9][0-9]*)\\^2");
  static const std::regex kRoot("sqrt\\(([1-9][0-9]*)\\)");
  static const std::regex kTrig("(sin|cos|tan)\\((0|[1-9][0-9]*)°\\)");
  std::smatch m;
  if (text == "□") {
    operand->kind = "box";
  } else if (std::regex_match(text, m, kNumber)) {
    operand->kind = "n";
    operand->n = std::stol(m[1]);
  } else if (std::regex_match(text, m, kSquare)) {
    operand->kind = "sq";
    operand->n = std::stol(m[1]);
  } else if (std::regex_match(text, m, kRoot)) {
    operand->kind = "sqrt";
    operand->n = std::stol(m[1]);
  } else if (std::regex_match(text, m, kTrig)) {
    operand->kind = m[1];
    operand->n = std::stol(m[2]);
  } else {
    return false;
  }
  // The bound holds for each kind and keeps n * n within a long.
  return operand->n <= 10000;
}

std::string Parse(const std::string& question, Parsed* parsed) {
  const std::size_t equals = question.rfind(" = ");
  if (equals == std::string::npos) return "no ' = '";
  parsed->right = question.substr(equals + 3);
  std::istringstream words(question.substr(0, equals));
  std::string word;
  std::vector<std::string> all;
  while (std::getline(words, word, ' ')) all.push_back(word);
  if (all.size() % 2 == 0) return "even number of words";
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::string w = all[i];
    if (i % 2 == 1) {
      if (w != "+" && w != "-" && w != "*" && w != "/") return "bad operator";
      parsed->tokens.push_back(w);
      continue;
    }
    int open = 0;
    int close = 0;
    while (w.rfind("(", 0) == 0) ++open, w = w.substr(1);
    Operand operand;
    while (!ParseOperand(w, &operand) && w.size() > 1 && w.back() == ')') {
      ++close;
      w.pop_back();
    }
    if (!ParseOperand(w, &operand)) return "bad operand '" + all[i] + "'";
    for (int k = 0; k < open; ++k) parsed->tokens.push_back("(");
    parsed->tokens.push_back("x" + std::to_string(parsed->operands.size()));
    parsed->operands.push_back(operand);
    for (int k = 0; k < close; ++k) parsed->tokens.push_back(")");
  }
  return "";
}

// Two levels are enough; operators of equal level are grouped from the left by the >= in
// ToPostfix.
int Precedence(const std::string& op) { return op == "+" || op == "-" ? 1 : 2; }

// Shunting-yard; with `brackets` false the brackets are left out.
std::optional<std::vector<Item>> ToPostfix(
    const std::vector<std::string>& tokens, bool brackets) {
  std::vector<Item> out;
  std::vector<std::string> stack;
  for (const std::string& t : tokens) {
    if (t[0] == 'x') {
      out.push_back({0, std::stoi(t.substr(1))});
    } else if (t == "(") {
      // With `brackets` false no "(" reaches the stack, so that mode cannot return nullopt and its
      // result may be dereferenced unchecked.
      if (brackets) stack.push_back(t);
    } else if (t == ")") {
      if (!brackets) continue;
      while (!stack.empty() && stack.back() != "(") {
        out.push_back({stack.back()[0], -1});
        stack.pop_back();
      }
      if (stack.empty()) return std::nullopt;
      stack.pop_back();
    } else {
      // Popping on equal precedence makes 9 - 3 + 4 come out as 9 3 - 4 +. With > alone it would
      // mean 9 - (3 + 4).
      while (!stack.empty() && stack.back() != "(" &&
             Precedence(stack.back()) >= Precedence(t)) {
        out.push_back({stack.back()[0], -1});
        stack.pop_back();
      }
      stack.push_back(t);
    }
  }
  while (!stack.empty()) {
    if (stack.back() == "(") return std::nullopt;
    out.push_back({stack.back()[0], -1});
    stack.pop_back();
  }
  return out;
}

// Operands keep their reading order in postfix, so two forms of one question differ only where
// operators apply in another order.
bool Same(const std::vector<Item>& a, const std::vector<Item>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].op != b[i].op || a[i].leaf != b[i].leaf) return false;
  }
  return true;
}

Val Rational(const mpq_class& q) {
  return {true, q, static_cast<long double>(q.get_d()), -1};
}

Val Decimal(long double d) { return {false, 0, d, -1}; }

Val ValueOf(const Operand& o, long box) {
  constexpr long double kPi = 3.14159265358979323846264338327950288L;
  if (o.kind == "n") return Rational(o.n);
  if (o.kind == "box") return Rational(box);
  if (o.kind == "sq") return Rational(o.n * o.n);
  if (o.kind == "sqrt") {
    // The rounded root is squared again in whole numbers, so 49 gives exactly 7 and 50 falls
    // through to a decimal.
    const long r = std::lround(std::sqrt(static_cast<double>(o.n)));
    if (r * r == o.n) return Rational(r);
    return Decimal(std::sqrt(static_cast<long double>(o.n)));
  }
  const long a = o.n;
  // Rational values of sine, cosine and tangent at whole degrees.
  if (o.kind == "sin" && (a == 0 || a == 30 || a == 90)) {
    return Rational(a == 0 ? mpq_class(0) : a == 30 ? mpq_class(1, 2) : 1);
  }
  if (o.kind == "cos" && (a == 0 || a == 60 || a == 90)) {
    return Rational(a == 90 ? mpq_class(0) : a == 60 ? mpq_class(1, 2) : 1);
  }
  if (o.kind == "tan" && (a == 0 || a == 45)) return Rational(a == 0 ? 0 : 1);
  // Evaluate stops tan 90° before it gets here; the remaining angles are irrational and need
  // radians.
  const long double x = a * kPi / 180;
  return Decimal(o.kind == "sin"   ? std::sin(x)
                 : o.kind == "cos" ? std::cos(x)
                                   : std::tan(x));
}

// Decimals carry rounding error, so a difference such as sqrt(2) - sqrt(2) counts as zero within a
// small tolerance.
bool Zero(const Val& v) {
  return v.rational ? v.q == 0 : std::fabs(v.d) < 1e-12L;
}
bool Equal(const Val& a, const Val& b) {
  if (a.rational && b.rational) return a.q == b.q;
  return std::fabs(a.d - b.d) < 1e-12L;
}

// Compares digits column by column from the units. The first carry or borrow ends the search, so
// none has to be passed on to the next column: 64 - 35 stops at 4 < 5.
bool Carry(char op, long a, long b) {
  for (; a > 0 || b > 0; a /= 10, b /= 10) {
    if (op == '+' && a % 10 + b % 10 > 9) return true;
    if (op == '-' && a % 10 < b % 10) return true;
  }
  return false;
}

class Oracle {
 public:
  Oracle(const std::string& level, const RecipeSection& s)
      : level_(level), s_(s) {
    // When set, each step's value, not just the final one, must be a whole number within
    // `results_`.
    whole_ = level == "primary" || s.result ||
             s.form != QuestionForm::kResult || s.carry != CarryRule::kAny;
    results_ = s.result.value_or(IntRange{0, 10000});
  }

  std::string Run(const std::string& question);

 private:
  // What is wrong with operand `o`, at place `place` from the left.
  std::string Leaf(const Operand& o, int place, bool divisor);
  std::string Evaluate(const std::vector<Item>& postfix, long box, Val* out);
  std::string Remainder(const Parsed& p);
  std::string Unknown(const std::vector<Item>& postfix, const Parsed& p);
  std::string PairsChangeTheValue(const Parsed& p, long box);
  // The value of `postfix` alone, no rule checked; nothing when a divisor
  // is zero or a value undefined.
  std::optional<Val> ValueOnly(const std::vector<Item>& postfix, long box);

  const std::string& level_;
  const RecipeSection& s_;
  bool whole_;
  IntRange results_;
  std::vector<Operand> operands_;
  long box_ = 0;  // the one solution of an unknown, once found
};

std::string Oracle::Leaf(const Operand& o, int place, bool divisor) {
  const bool high = level_ != "primary";
  if (o.kind == "n" || o.kind == "box") {
    if (o.kind == "box") return "";
    const IntRange r =
        divisor && s_.divisor ? *s_.divisor : s_.OperandAt(place).Whole();
    if (o.n < r.min || o.n > r.max) return "number out of range";
    return "";
  }
  if (o.kind == "sq") {
    return high && s_.squares && o.n >= 1 && o.n <= 20 ? "" : "bad square";
  }
  if (o.kind == "sqrt") {
    const long r = std::lround(std::sqrt(static_cast<double>(o.n)));
    const bool perfect = r * r == o.n;
    return high && o.n <= 400 &&
                   (s_.roots == RootRule::kAny ||
                    (s_.roots == RootRule::kPerfect && perfect))
               ? ""
               : "bad root";
  }
  const bool special =
      o.n == 0 || o.n == 30 || o.n == 45 || o.n == 60 || o.n == 90;
  if (level_ != "senior" || s_.angles == AngleRule::kNone || o.n > 90 ||
      (s_.angles == AngleRule::kSpecial && !special)) {
    return "bad angle";
  }
  if (o.kind == "tan" && o.n == 90) return "tan 90";
  return "";
}

std::string Oracle::Evaluate(const std::vector<Item>& postfix, long box,
                             Val* out) {
  std::vector<Val> stack;
  for (const Item& item : postfix) {
    if (item.op == 0) {
      const Operand& o = operands_[item.leaf];
      if (o.kind == "tan" && o.n == 90) return "tan 90";
      Val v = ValueOf(o, box);
      v.leaf = item.leaf;
      stack.push_back(v);
      continue;
    }
    if (stack.size() < 2) return "malformed";
    Val b = stack.back();
    stack.pop_back();
    Val a = stack.back();
    stack.pop_back();
    const char op = item.op;
    if (a.leaf >= 0) {
      if (std::string e = Leaf(operands_[a.leaf], a.leaf, false); !e.empty()) {
        return e;
      }
    }
    if (b.leaf >= 0) {
      if (std::string e = Leaf(operands_[b.leaf], b.leaf, op == '/');
          !e.empty()) {
        return e;
      }
    }
    if (op == '/' && Zero(b)) return "division by zero";
    if (op == '/' && s_.divisor &&
        (!b.rational || b.q.get_den() != 1 || b.q < s_.divisor->min ||
         b.q > s_.divisor->max)) {
      return "divisor out of divisor range";
    }
    if (!s_.trivial) {
      // Trivial parts are plain numbers or computed values; a single root,
      // square or angle never is one.
      auto plain = [&](const Val& v) {
        return v.leaf < 0 || operands_[v.leaf].kind == "n" ||
               operands_[v.leaf].kind == "box";
      };
      const Val one = Rational(1);
      const bool a0 = plain(a) && Zero(a);
      const bool b0 = plain(b) && Zero(b);
      const bool a1 = plain(a) && Equal(a, one);
      const bool b1 = plain(b) && Equal(b, one);
      const bool same = plain(a) && plain(b) && Equal(a, b);
      if ((op == '+' && (a0 || b0)) || (op == '-' && (b0 || same)) ||
          (op == '*' && (a0 || b0 || a1 || b1)) ||
          (op == '/' && (b1 || same || a0))) {
        return "trivial step";
      }
    }
    if ((op == '+' || op == '-') && s_.carry != CarryRule::kAny) {
      if (!a.rational || !b.rational || a.q.get_den() != 1 ||
          b.q.get_den() != 1 || a.q < 0 || b.q < 0 ||
          (op == '-' && a.q < b.q)) {
        return "carry undecidable";
      }
      const bool carries =
          Carry(op, a.q.get_num().get_si(), b.q.get_num().get_si());
      if (carries != (s_.carry == CarryRule::kAll)) return "carry rule broken";
    }
    Val r;
    r.rational = a.rational && b.rational;
    switch (op) {
      case '+':
        r.q = a.q + b.q;
        r.d = a.d + b.d;
        break;
      case '-':
        r.q = a.q - b.q;
        r.d = a.d - b.d;
        break;
      case '*':
        r.q = a.q * b.q;
        r.d = a.d * b.d;
        break;
      case '/':
        if (r.rational) r.q = a.q / b.q;
        r.d = a.d / b.d;
        break;
    }
    if (!r.rational) r.q = 0;
    if (whole_ && (!r.rational || r.q.get_den() != 1 || r.q < results_.min ||
                   r.q > results_.max)) {
      return "value " +
             (r.rational ? r.q.get_str() : std::string("irrational")) +
             " not a whole number in the result range";
    }
    stack.push_back(r);
  }
  if (stack.size() != 1) return "malformed";
  *out = stack.back();
  return "";
}

std::string Oracle::Remainder(const Parsed& p) {
  if (p.right != "?……?") return "remainder without ?……?";
  if (p.tokens.size() != 3 || p.tokens[1] != "/" || p.operands[0].kind != "n" ||
      p.operands[1].kind != "n") {
    return "remainder not one division of numbers";
  }
  const long a = p.operands[0].n;
  const long b = p.operands[1].n;
  if (std::string e = Leaf(p.operands[0], 0, false); !e.empty()) return e;
  if (std::string e = Leaf(p.operands[1], 1, true); !e.empty()) return e;
  if (b == 0 || a % b == 0) return "no remainder";
  if (a / b < results_.min || a / b > results_.max)
    return "quotient out of range";
  if (!s_.trivial && a / b == 0) return "quotient 0";
  return "";
}

std::string Oracle::Unknown(const std::vector<Item>& postfix, const Parsed& p) {
  int boxes = 0;
  int place = 0;
  for (std::size_t i = 0; i < p.operands.size(); ++i) {
    if (p.operands[i].kind != "box") continue;
    ++boxes;
    place = static_cast<int>(i);
  }
  if (boxes != 1) return "not exactly one box";
  static const std::regex kNumber("(0|[1-9][0-9]*)");
  if (!std::regex_match(p.right, kNumber)) return "right side not a number";
  const mpq_class right(std::stol(p.right));
  // Every number the box's place allows, tried: exactly one must fit.
  bool divisor = false;
  for (std::size_t i = 1; i < p.tokens.size(); ++i) {
    if (p.tokens[i - 1] == "/" && p.tokens[i][0] == 'x' &&
        operands_[std::stoi(p.tokens[i].substr(1))].kind == "box") {
      divisor = true;
    }
  }
  const IntRange r =
      divisor && s_.divisor ? *s_.divisor : s_.OperandAt(place).Whole();
  int solutions = 0;
  std::string last_problem = "no solution";
  for (long x = r.min; x <= r.max; ++x) {
    Val v;
    const std::string e = Evaluate(postfix, x, &v);
    if (!e.empty()) {
      last_problem = e;
      continue;
    }
    if (v.rational && v.q == right) {
      ++solutions;
      box_ = x;
    }
  }
  if (solutions == 0) return "box: " + last_problem;
  if (solutions > 1) return "box has several solutions";
  return "";
}

std::string Oracle::Run(const std::string& question) {
  Parsed p;
  if (std::string e = Parse(question, &p); !e.empty()) return e;
  operands_ = p.operands;
  if (s_.form == QuestionForm::kRemainder) return Remainder(p);
  int ops = 0;
  int brackets = 0;
  for (const std::string& t : p.tokens) {
    if (t == "(") ++brackets;
    if (t == "+" || t == "-" || t == "*" || t == "/") {
      ++ops;
      bool allowed = false;
      for (char op : s_.operators) allowed |= t[0] == op;
      if (!allowed) return "operator " + t + " not allowed";
    }
  }
  if (ops < s_.steps.min || ops > s_.steps.max) return "wrong number of steps";
  if (brackets > 2) return "more than two pairs of brackets";
  if (s_.brackets == BracketRule::kNone && brackets) return "brackets";
  if (s_.brackets == BracketRule::kAll && !brackets) return "no brackets";
  const auto postfix = ToPostfix(p.tokens, true);
  if (!postfix) return "unbalanced brackets";
  if (s_.form == QuestionForm::kUnknown) {
    const std::string problem = Unknown(*postfix, p);
    if (!problem.empty()) return problem;
    return PairsChangeTheValue(p, box_);
  }
  for (const Operand& o : p.operands) {
    if (o.kind == "box") return "box in a result question";
  }
  if (p.right != "?") return "right side not ?";
  Val v;
  const std::string problem = Evaluate(*postfix, 0, &v);
  if (!problem.empty()) return problem;
  return PairsChangeTheValue(p, 0);
}

// Each pair of brackets left out in turn: the value, or the order when it
// is known only as a decimal, must differ.
std::string Oracle::PairsChangeTheValue(const Parsed& p, long box) {
  const std::optional<Val> value = ValueOnly(*ToPostfix(p.tokens, true), box);
  for (std::size_t open = 0; open < p.tokens.size(); ++open) {
    if (p.tokens[open] != "(") continue;
    // Its ")" is the one that brings the depth back.
    int depth = 0;
    std::size_t close = open;
    for (std::size_t i = open; i < p.tokens.size(); ++i) {
      depth += p.tokens[i] == "(" ? 1 : p.tokens[i] == ")" ? -1 : 0;
      if (depth == 0) {
        close = i;
        break;
      }
    }
    std::vector<std::string> without;
    for (std::size_t i = 0; i < p.tokens.size(); ++i) {
      if (i != open && i != close) without.push_back(p.tokens[i]);
    }
    const std::optional<Val> other = ValueOnly(*ToPostfix(without, true), box);
    if (value && other && Equal(*value, *other)) {
      return "brackets that change nothing";
    }
    if (Same(*ToPostfix(without, true), *ToPostfix(p.tokens, true))) {
      return "brackets that change nothing";
    }
  }
  return "";
}

std::optional<Val> Oracle::ValueOnly(const std::vector<Item>& postfix,
                                     long box) {
  std::vector<Val> stack;
  for (const Item& item : postfix) {
    if (item.op == 0) {
      const Operand& o = operands_[item.leaf];
      if (o.kind == "tan" && o.n == 90) return std::nullopt;
      stack.push_back(ValueOf(o, box));
      continue;
    }
    Val b = stack.back();
    stack.pop_back();
    Val a = stack.back();
    stack.pop_back();
    Val r;
    r.rational = a.rational && b.rational;
    switch (item.op) {
      case '+':
        r.q = a.q + b.q;
        r.d = a.d + b.d;
        break;
      case '-':
        r.q = a.q - b.q;
        r.d = a.d - b.d;
        break;
      case '*':
        r.q = a.q * b.q;
        r.d = a.d * b.d;
        break;
      case '/':
        if (Zero(b)) return std::nullopt;
        if (r.rational) r.q = a.q / b.q;
        r.d = a.d / b.d;
        break;
    }
    if (!r.rational) r.q = 0;
    stack.push_back(r);
  }
  return stack.back();
}

}  // namespace

std::string Problems(const std::string& level, const RecipeSection& section,
                     const std::string& question) {
  Oracle oracle(level, section);
  return oracle.Run(question);
}

std::optional<ExactValue> SpecialAngleValue(OperandKind kind, long angle) {
  if (kind == OperandKind::kCos) {
    kind = OperandKind::kSin;
    angle = 90 - angle;
  }
  auto term = [](long p, long q, long r) {
    return ExactValue::Term(mpq_class(p, q), mpz_class(r));
  };
  auto rational = [](long p, long q) { return ExactValue(mpq_class(p, q)); };
  // (sqrt(6) -+ sqrt(2)) / 4 for 15° and 75°; 2 -+ sqrt(3) for their tangent.
  auto pair = [&](ExactValue first, long sign, ExactValue second) {
    if (sign < 0) {
      first.Subtract(second);
    } else {
      first.Add(second);
    }
    return first;
  };
  if (kind == OperandKind::kSin) {
    switch (angle) {
      case 0:
        return rational(0, 1);
      case 15:
      case 75:
        return pair(term(1, 4, 6), angle == 15 ? -1 : 1, term(1, 4, 2));
      case 30:
        return rational(1, 2);
      case 45:
        return term(1, 2, 2);
      case 60:
        return term(1, 2, 3);
      case 90:
        return rational(1, 1);
    }
    return std::nullopt;
  }
  switch (angle) {
    case 0:
      return rational(0, 1);
    case 30:
      return term(1, 3, 3);
    case 45:
      return rational(1, 1);
    case 60:
      return term(1, 1, 3);
    case 15:
    case 75:
      return pair(rational(2, 1), angle == 15 ? -1 : 1, term(1, 1, 3));
  }
  return std::nullopt;
}

// Applies no section rule; answers of other kinds than exact or integer become "".
std::string ExactAnswer(const std::string& question) {
  const Answer answer = AnswerEvaluator::Evaluate(question);
  return answer.kind == Answer::Kind::kExact ||
                 answer.kind == Answer::Kind::kInteger
             ? answer.exact_form
             : "";
}

std::optional<ExactValue> ExactValueOf(const std::string& question) {
  const Answer answer = AnswerEvaluator::Evaluate(question);
  if (answer.kind != Answer::Kind::kExact &&
      answer.kind != Answer::Kind::kInteger) {
    return std::nullopt;
  }
  ExactValue value;
  for (const AnswerTerm& term : answer.terms) {
    mpq_class coefficient(mpz_class(term.numerator),
                          mpz_class(term.denominator));
    if (term.negative) coefficient = -coefficient;
    value.Add(term.radicand.empty()
                  ? ExactValue(coefficient)
                  : ExactValue::Term(coefficient, mpz_class(term.radicand)));
  }
  return value;
}

}  // namespace compose_oracle
