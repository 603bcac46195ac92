#include "print/school_typography.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "notation/question_tree.h"
#include "notation/school_notation.h"

namespace {

constexpr std::string_view kApproximately = "≈ ";  // opens a decimal alone
// Between an equation and the line of its solution.
constexpr std::string_view kEquationGap = "　　";

using ItemKind = NotationItem::Kind;

NotationItem Blank(ItemKind kind, std::string_view text,
                   std::string_view answer, bool mixed_numbers) {
  NotationItem item;
  item.kind = kind;
  item.text = std::string(text);
  if (!answer.empty()) {
    item.rows.push_back(NotationLayout::OfAnswer(answer, mixed_numbers));
  }
  return item;
}

// Makes every `mark` in the text items of `row` a bracket blank.
void MarkBlanks(NotationRow& row, std::string_view mark) {
  NotationRow marked;
  for (NotationItem& item : row) {
    if (item.kind != ItemKind::kText) {
      marked.push_back(std::move(item));
      continue;
    }
    std::string_view rest = item.text;
    for (std::size_t at = rest.find(mark); at != std::string_view::npos;
         at = rest.find(mark)) {
      NotationLayout::AddText(marked, rest.substr(0, at), item.style);
      marked.push_back(Blank(ItemKind::kBox, mark, "", false));
      rest.remove_prefix(at + mark.size());
    }
    NotationLayout::AddText(marked, rest, item.style);
  }
  row = std::move(marked);
}

// Puts the next of `answers` into each bracket blank of `row`, at any
// depth, in order.
void FillBoxes(NotationRow& row, const std::vector<std::string>& answers,
               std::size_t* next, bool mixed_numbers) {
  for (NotationItem& item : row) {
    if (item.kind == ItemKind::kBox) {
      if (*next < answers.size() && !answers[*next].empty()) {
        item.rows = {NotationLayout::OfAnswer(answers[*next], mixed_numbers)};
      }
      ++*next;
      continue;
    }
    for (NotationRow& inner : item.rows) {
      FillBoxes(inner, answers, next, mixed_numbers);
    }
  }
}

// "3……2" as {"3", "2"}; an answer of another form goes whole into the
// first blank.
std::vector<std::string> RemainderAnswers(std::string_view answer) {
  if (answer.empty()) return {};
  // Splits at the first separator, which is several bytes long in UTF-8, hence the skip by its
  // size.
  const std::size_t at = answer.find(kRemainderSeparator);
  if (at == std::string_view::npos) return {std::string(answer)};
  return {std::string(answer.substr(0, at)),
          std::string(answer.substr(at + kRemainderSeparator.size()))};
}

}  // namespace

NotationRow SchoolTypography::Question(std::string_view question,
                                       QuestionForm form,
                                       std::string_view answer,
                                       bool mixed_numbers) {
  QuestionTree tree;
  NotationRow row;
  if (QuestionReader::Read(question, &tree)) {
    row = NotationLayout::OfTree(tree);
    form = tree.form;
  } else {
    row = NotationLayout::OfRuns(SchoolNotation::FromQuestion(question));
    if (form == QuestionForm::kUnknown) MarkBlanks(row, kBoxText);
    if (form == QuestionForm::kRemainder) MarkBlanks(row, kAskedText);
  }
  std::size_t next = 0;
  switch (form) {
    case QuestionForm::kUnknown:
      FillBoxes(row, {std::string(answer)}, &next, mixed_numbers);
      break;
    case QuestionForm::kRemainder:
      FillBoxes(row, RemainderAnswers(answer), &next, mixed_numbers);
      break;
    case QuestionForm::kResult:
      NotationLayout::AddText(
          row, answer.starts_with(kApproximately) ? " " : kEqualsText);
      row.push_back(Blank(ItemKind::kLine, "", answer, mixed_numbers));
      break;
    case QuestionForm::kEquation: {
      // The pupil's "x = ____"; a solution of another form goes whole
      // onto the line.
      NotationLayout::AddText(row, kEquationGap);
      const std::string solution =
          std::string(kUnknownText) + std::string(kEqualsText);
      const bool solved = answer.empty() || answer.starts_with(solution);
      row.push_back(Blank(
          ItemKind::kLine, solved ? kUnknownText : "",
          solved && !answer.empty() ? answer.substr(solution.size()) : answer,
          mixed_numbers));
      break;
    }
  }
  return row;
}

NotationRow SchoolTypography::Expression(std::string_view question,
                                         QuestionForm form) {
  NotationRow row = Question(question, form, "", false);
  // A result's row ends in " = " and its line blank.
  if (!row.empty() && row.back().kind == ItemKind::kLine &&
      row.back().text.empty()) {
    row.pop_back();
    if (!row.empty() && row.back().kind == ItemKind::kText &&
        row.back().text.ends_with(kEqualsText)) {
      NotationItem& last = row.back();
      last.text.resize(last.text.size() - kEqualsText.size());
      if (last.text.empty()) row.pop_back();
    }
  }
  return row;
}

NotationRow SchoolTypography::Result(std::string_view answer,
                                     bool mixed_numbers) {
  NotationRow row;
  NotationLayout::AddText(
      row, answer.starts_with(kApproximately) ? "" : kEqualsText.substr(1));
  row.push_back(Blank(ItemKind::kLine, "", answer, mixed_numbers));
  return row;
}

QuestionForm SchoolTypography::FormOf(std::string_view question) {
  QuestionTree tree;
  if (QuestionReader::Read(question, &tree)) return tree.form;
  if (question.find(kBoxText) != std::string_view::npos) {
    return QuestionForm::kUnknown;
  }
  if (question.ends_with(std::string(kAskedText) +
                         std::string(kRemainderSeparator) +
                         std::string(kAskedText))) {
    return QuestionForm::kRemainder;
  }
  return QuestionForm::kResult;
}
