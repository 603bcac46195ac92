#ifndef COMPOSE_QUESTION_LAYOUT_H_
#define COMPOSE_QUESTION_LAYOUT_H_

#include <array>
#include <string_view>

#include "compose/recipe.h"

// The layout of a composed question of the result form as the quick checks
// read it: "a op b op c = ?", with operands of at most five, one blank on
// either side of each operator, and a "(" directly before an operand and a
// ")" directly after one now and then. Reads the layout for a reader of
// operands of its caller's kind, tells whether its steps and brackets obey
// a section, and works its operands out with the usual precedence,
// brackets first, for a caller's kind of value and steps. A value type of a
// few words, filled by Read.
struct QuestionLayout {
  static constexpr int kMaxOperands = 5;
  static constexpr int kMaxDigits = 6;  // of a number a question writes

  int count = 0;                   // operands
  int opens = 0;                   // "(" read
  int closes = 0;                  // ")" read
  int open = -1;                   // the operand after the last "("
  int close = -1;                  // the operand before the last ")"
  int ops[kMaxOperands - 1] = {};  // ops[i] joins operands i and i + 1

  // The bit of operator `op` in a set of operators; 0 for any other byte.
  // Looked up, not switched on: the operators of composed questions come
  // in random order, and a branch on them would be mispredicted often.
  static unsigned OperatorBit(char op) {
    static constexpr auto kBits = [] {
      std::array<unsigned char, 256> bits{};
      bits['+'] = 1;
      bits['-'] = 2;
      bits['*'] = 4;
      bits['/'] = 8;
      return bits;
    }();
    return kBits[static_cast<unsigned char>(op)];
  }
  static bool JoinsTerms(int op) { return op == '+' || op == '-'; }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  // Reads a number of one to kMaxDigits digits without a leading zero (but
  // "0" itself) from `at` on; returns where it ends, or null.
  static const char* TakeNumber(const char* at, const char* end, long* number) {
    // Numbers of one to four digits, the most common, are read without a
    // loop whose end would vary from number to number, where five bytes
    // can be looked at: the digits' values are worked out for each length
    // and the one of the length found is taken.
    if (end - at >= 5 && IsDigit(at[0]) &&
        !(IsDigit(at[1]) && IsDigit(at[2]) && IsDigit(at[3]) &&
          IsDigit(at[4]))) {
      const bool two = IsDigit(at[1]);
      const bool three = two && IsDigit(at[2]);
      const int length = 1 + two + three + (three && IsDigit(at[3]));
      if (length > 1 && at[0] == '0') return nullptr;
      const long one_digit = at[0] - '0';
      const long two_digits = one_digit * 10 + (at[1] - '0');
      const long three_digits = two_digits * 10 + (at[2] - '0');
      const long four_digits = three_digits * 10 + (at[3] - '0');
      *number = length == 1   ? one_digit
                : length == 2 ? two_digits
                : length == 3 ? three_digits
                              : four_digits;
      return at + length;
    }
    const char* p = at;
    long value = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
      if (p - at == kMaxDigits) return nullptr;
      value = value * 10 + (*p - '0');
    }
    if (p == at || (p - at > 1 && *at == '0')) return nullptr;
    *number = value;
    return p;
  }

  // True when the one pair of brackets around operands first..last of
  // `operands` operands (ops[i] joining operands i and i + 1) changes the
  // order in which they are worked out.
  static bool BracketsMatter(const int* ops, int operands, int first, int last);

  // Reads `question`, each operand by read(at, end, index), which returns
  // where the operand ends or null; every operator must be among the bits
  // of `allowed`. False for anything else, or for more than kMaxOperands
  // operands.
  template <typename ReadOperand>
  bool Read(std::string_view question, unsigned allowed, ReadOperand&& read) {
    const char* at = question.data();
    const char* const end = at + question.size();
    for (;;) {
      if (at != end && *at == '(') {
        ++at;
        ++opens;
        open = count;
      }
      at = read(at, end, count);
      if (at == nullptr) return false;
      if (at != end && *at == ')') {
        ++at;
        ++closes;
        close = count;
      }
      ++count;
      if (end - at < 3 || at[0] != ' ' || at[2] != ' ') return false;
      const char op = at[1];
      at += 3;
      if (op == '=') break;
      if ((allowed & OperatorBit(op)) == 0) return false;  // also no operator
      // Another operand past the room: more steps than a section takes.
      if (count == kMaxOperands) return false;
      ops[count - 1] = op;
    }
    return end - at == 1 && *at == '?';
  }

  // Read, with read_operand(at, end, &values[i], &special) for operand i,
  // noting in *specials (bit i) which operands are special.
  template <typename Value, typename ReadOperand>
  bool ReadOperands(std::string_view question, unsigned allowed,
                    ReadOperand&& read_operand, Value* values,
                    unsigned* specials) {
    *specials = 0;
    return Read(question, allowed, [&](const char* at, const char* end, int i) {
      bool special = false;
      at = read_operand(at, end, &values[i], &special);
      *specials |= special ? 1u << i : 0;
      return at;
    });
  }

  // True when every operand not special (bit i of `specials`), of the
  // number plain_of(i), lies in `divisor` where it alone divides and in
  // `operand` elsewhere.
  template <typename PlainOf>
  bool PlainInRange(unsigned specials, IntRange operand, IntRange divisor,
                    PlainOf&& plain_of) const {
    // Told for every operand and joined without branches; a special one is
    // allowed as read.
    bool in_range = true;
    for (int i = 0; i < count; ++i) {
      const bool divides = Divides(i);
      const long lo = divides ? divisor.min : operand.min;
      const long hi = divides ? divisor.max : operand.max;
      const long n = plain_of(i);
      in_range &= ((specials >> i) & 1) != 0 || (n >= lo && n <= hi);
    }
    return in_range;
  }

  // True when the steps lie in `steps` and there is at most one pair of
  // brackets, in its place, as `brackets` asks, changing the order.
  bool Obeys(IntRange steps, BracketRule brackets) const {
    const int operators = count - 1;
    if (operators < steps.min || operators > steps.max) return false;
    if (opens != closes || opens > 1 || (opens == 1 && close <= open)) {
      return false;
    }
    return !((brackets == BracketRule::kNone && opens != 0) ||
             (brackets == BracketRule::kAll && opens == 0) ||
             (opens == 1 && !BracketsMatter(ops, count, open, close)));
  }

  // True when operand i alone is the right side of a "/": the operand after
  // it, unless a bracket opens there.
  bool Divides(int i) const {
    return i > 0 && ops[i - 1] == '/' && !(i == open && close > i);
  }

  // Works out the operands of values[] into *value with
  // step(op, a, a_special, b, b_special, &out), which checks a step and
  // stores its value; a single operand i counts as special where bit i of
  // `specials` is set and kSpecials. *special tells whether the whole is a
  // single special operand.
  template <bool kSpecials, typename Value, typename Step>
  bool Evaluate(const Value* values, unsigned specials, Step&& step,
                Value* value, bool* special) const {
    return EvaluatePart<kSpecials>(values, specials, 0, count - 1, open, close,
                                   step, value, special);
  }

 private:
  // Evaluate for operands first..last, those from `inner_open` to
  // `inner_close` as one when they lie strictly inside (-1: none).
  template <bool kSpecials, typename Value, typename Step>
  bool EvaluatePart(const Value* values, unsigned specials, int first, int last,
                    int inner_open, int inner_close, Step& step, Value* value,
                    bool* special) const {
    Value sum{};
    Value product{};
    // Whether the sum and the product so far are a single special operand.
    bool sum_special = false;
    bool product_special = false;
    int sum_op = 0;  // 0 while there is no sum yet
    int product_op = 0;
    for (int i = first; i <= last; ++i) {
      Value operand = values[i];
      bool operand_special = kSpecials && ((specials >> i) & 1) != 0;
      if (i == inner_open && (first != inner_open || last != inner_close)) {
        if (!EvaluatePart<kSpecials>(values, specials, inner_open, inner_close,
                                     -1, -1, step, &operand,
                                     &operand_special)) {
          return false;
        }
        i = inner_close;
      }
      if (product_op == 0) {
        product = operand;
        product_special = operand_special;
      } else if (!step(product_op, product, product_special, operand,
                       operand_special, &product)) {
        return false;
      } else {
        product_special = false;
      }
      const int next = i < last ? ops[i] : '+';
      if (next == '*' || next == '/') {
        product_op = next;
        continue;
      }
      if (sum_op == 0) {
        sum = product;
        sum_special = product_special;
      } else if (!step(sum_op, sum, sum_special, product, product_special,
                       &sum)) {
        return false;
      } else {
        sum_special = false;
      }
      sum_op = next;
      product_op = 0;
    }
    *value = sum;
    *special = sum_special;
    return true;
  }
};

#endif  // COMPOSE_QUESTION_LAYOUT_H_
