#include "print/vertical_working.h"

#include <algorithm>
#include <cstddef>

#include "notation/school_signs.h"

namespace {

constexpr std::string_view kAsked = " = ?";
constexpr std::string_view kRemainderAsked = "……?";
constexpr std::string_view kRemainderMark = "……";

// Reads a whole number at the front of *text: digits without a leading
// zero (but "0" itself), at most VerticalWorking::kMostDigits of them.
bool TakeNumber(std::string_view* text, long long* number) {
  std::size_t digits = 0;
  while (digits < text->size() && (*text)[digits] >= '0' &&
         (*text)[digits] <= '9') {
    ++digits;
  }
  if (digits == 0 || digits > VerticalWorking::kMostDigits ||
      (digits > 1 && (*text)[0] == '0')) {
    return false;
  }
  *number = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    *number = *number * 10 + ((*text)[i] - '0');
  }
  text->remove_prefix(digits);
  return true;
}

int Width(const std::string& digits) { return static_cast<int>(digits.size()); }

// A row of `digits` whose last digit stands in column `last`.
WorkedRow EndingAt(std::string digits, int last) {
  WorkedRow row;
  row.column = last - Width(digits) + 1;
  row.digits = std::move(digits);
  return row;
}

// + and −: the two numbers right-aligned, the sign left of the wider, the
// result under the rule.
void WorkSum(WorkedVertical* worked, long long result) {
  const std::string top = std::to_string(worked->left);
  const std::string bottom = std::to_string(worked->right);
  const std::string sum = std::to_string(result);
  const int widest = std::max(Width(top), Width(bottom));
  const int columns = std::max(widest + 1, Width(sum));
  const int last = columns - 1;
  worked->columns = columns;
  worked->rows.push_back(EndingAt(top, last));
  WorkedRow lower = EndingAt(bottom, last);
  lower.lead = std::string(1, worked->op);
  lower.lead_column = columns - widest - 1;
  lower.rule_from = 0;
  lower.rule_to = last;
  worked->rows.push_back(std::move(lower));
  worked->rows.push_back(EndingAt(sum, last));
}

// ×: the factors, the one of more digits on top as schools write it
// (67 × 335 is worked as 335 over 67), one partial product per nonzero
// digit of the lower factor shifted to its place, and their sum; the
// product alone when there is one partial product.
void WorkProduct(WorkedVertical* worked) {
  const bool swapped = std::to_string(worked->right).size() >
                       std::to_string(worked->left).size();
  const long long upper = swapped ? worked->right : worked->left;
  const long long lower_factor = swapped ? worked->left : worked->right;
  const std::string top = std::to_string(upper);
  const std::string bottom = std::to_string(lower_factor);
  const std::string product = std::to_string(upper * lower_factor);
  struct Partial {
    std::string digits;
    int shift;  // columns left of the last
  };
  std::vector<Partial> partials;
  for (int place = 0; place < Width(bottom); ++place) {
    const int digit = bottom[bottom.size() - 1 - place] - '0';
    if (digit == 0) continue;
    partials.push_back({std::to_string(upper * digit), place});
  }
  const int widest = std::max(Width(top), Width(bottom));
  int columns = std::max(widest + 1, Width(product));
  for (const Partial& partial : partials) {
    columns = std::max(columns, Width(partial.digits) + partial.shift);
  }
  const int last = columns - 1;
  worked->columns = columns;
  worked->rows.push_back(EndingAt(top, last));
  WorkedRow lower = EndingAt(bottom, last);
  lower.lead = "*";
  lower.lead_column = columns - widest - 1;
  lower.rule_from = 0;
  lower.rule_to = last;
  worked->rows.push_back(std::move(lower));
  if (partials.size() > 1) {
    for (const Partial& partial : partials) {
      worked->rows.push_back(EndingAt(partial.digits, last - partial.shift));
    }
    worked->rows.back().rule_from = 0;
    worked->rows.back().rule_to = last;
  }
  worked->rows.push_back(EndingAt(product, last));
}

// ÷: long division under the bracket, the divisor left of it.
void WorkQuotient(WorkedVertical* worked, long long quotient) {
  const std::string dividend = std::to_string(worked->left);
  const std::string divisor = std::to_string(worked->right);
  const int base = Width(divisor);  // the dividend's first column
  const int count = Width(dividend);
  worked->columns = base + count;
  worked->rows.push_back(EndingAt(std::to_string(quotient), base + count - 1));
  WorkedRow top;
  top.lead = divisor;
  top.lead_column = 0;
  top.digits = dividend;
  top.column = base;
  worked->rows.push_back(std::move(top));
  worked->bracket_row = 1;
  worked->bracket_from = base;
  worked->bracket_to = base + count - 1;
  long long partial = 0;
  bool stepped = false;
  int last_step = base + count - 1;
  for (int i = 0; i < count; ++i) {
    partial = partial * 10 + (dividend[i] - '0');
    const long long digit = partial / worked->right;
    if (digit == 0) continue;
    const int at = base + i;
    // What the step is taken from: the dividend's own digits at first,
    // afterwards the rest of the last step with the digits brought down.
    const std::string from = std::to_string(partial);
    if (stepped) worked->rows.push_back(EndingAt(from, at));
    WorkedRow product = EndingAt(std::to_string(digit * worked->right), at);
    product.rule_from = std::min(product.column, at - Width(from) + 1);
    product.rule_to = at;
    worked->rows.push_back(std::move(product));
    partial -= digit * worked->right;
    stepped = true;
    last_step = at;
  }
  // Nothing left: the 0 stands under the last step, the dividend's zeros
  // after it not brought down; a remainder has every digit brought down.
  worked->rows.push_back(EndingAt(std::to_string(partial),
                                  partial == 0 ? last_step : base + count - 1));
}

}  // namespace

bool VerticalWorking::Work(std::string_view question, WorkedVertical* worked) {
  std::string_view text = question;
  WorkedVertical working;
  if (!TakeNumber(&text, &working.left) || text.size() < 3 || text[0] != ' ' ||
      text[2] != ' ') {
    return false;
  }
  working.op = text[1];
  text.remove_prefix(3);
  if (!TakeNumber(&text, &working.right) || !text.starts_with(kAsked)) {
    return false;
  }
  text.remove_prefix(kAsked.size());
  const bool remainder_asked = text == kRemainderAsked;
  if (!text.empty() && !remainder_asked) return false;
  if (remainder_asked && working.op != '/') return false;
  switch (working.op) {
    case '+':
      WorkSum(&working, working.left + working.right);
      working.answer = std::to_string(working.left + working.right);
      break;
    case '-':
      if (working.left < working.right) return false;
      WorkSum(&working, working.left - working.right);
      working.answer = std::to_string(working.left - working.right);
      break;
    case '*':
      WorkProduct(&working);
      working.answer = std::to_string(working.left * working.right);
      break;
    case '/': {
      if (working.right == 0) return false;
      const long long quotient = working.left / working.right;
      const long long rest = working.left % working.right;
      if (quotient == 0 || (rest != 0 && !remainder_asked)) return false;
      WorkQuotient(&working, quotient);
      working.answer = std::to_string(quotient);
      if (remainder_asked) {
        working.answer.append(kRemainderMark).append(std::to_string(rest));
      }
      break;
    }
    default:
      return false;
  }
  *worked = std::move(working);
  return true;
}

std::string_view VerticalWorking::SignOf(char op) {
  switch (op) {
    case '+':
      return "+";
    case '-':
      return kMinusSign;
    case '*':
      return kTimesSign;
    case '/':
      return kDivisionSign;
    default:
      return {};
  }
}

std::string VerticalWorking::ExpressionOf(const WorkedVertical& worked) {
  return std::to_string(worked.left) + " " + std::string(SignOf(worked.op)) +
         " " + std::to_string(worked.right);
}
