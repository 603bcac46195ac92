#include "compose/question_contents.h"

QuestionContents QuestionContents::OfSteps(const std::vector<char>& ops,
                                           bool brackets) {
  QuestionContents contents;
  for (const char op : ops) contents.AddStep(op);
  contents.bracket = brackets;
  return contents;
}

void QuestionContents::AddStep(char op) {
  switch (op) {
    case '+':
      add = true;
      break;
    case '-':
      subtract = true;
      break;
    case '*':
      multiply = true;
      break;
    case '/':
      divide = true;
      break;
  }
}

bool QuestionContents::Meets(Requirement requirement) const {
  switch (requirement) {
    case Requirement::kAdd:
      return add;
    case Requirement::kSubtract:
      return subtract;
    case Requirement::kMultiply:
      return multiply;
    case Requirement::kDivide:
      return divide;
    case Requirement::kAddOrSubtract:
      return add || subtract;
    case Requirement::kMultiplyOrDivide:
      return multiply || divide;
    case Requirement::kMixed:
      return add + subtract + multiply + divide >= 2;
    case Requirement::kBracket:
      return bracket;
    case Requirement::kRoot:
      return root;
    case Requirement::kSquare:
      return square;
    case Requirement::kPower:
      return power;
    case Requirement::kTrig:
      return trig;
    case Requirement::kFraction:
      return fraction;
    case Requirement::kDecimal:
      return decimal;
    case Requirement::kNegative:
      return negative;
    case Requirement::kLog:
      return log;
    case Requirement::kX:
      return x;
  }
  return false;
}

bool QuestionContents::MeetsAll(const std::vector<Requirement>& requirements,
                                Requirement* missing) const {
  for (const Requirement requirement : requirements) {
    if (Meets(requirement)) continue;
    if (missing != nullptr) *missing = requirement;
    return false;
  }
  return true;
}
