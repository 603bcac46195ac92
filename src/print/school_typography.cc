#include "print/school_typography.h"

#include <cstddef>
#include <utility>

#include "notation/question_tree.h"

namespace {

using Style = NotationRun::Style;
using Kind = QuestionPiece::Kind;

constexpr std::string_view kRemainderEnd = "?……?";
constexpr std::string_view kUnknownBox = "□";
constexpr std::string_view kAsked = "?";
constexpr std::string_view kRemainderSeparator = "……";
constexpr std::string_view kApproximately = "≈ ";  // opens a decimal alone
constexpr std::string_view kEquals = " = ";
constexpr std::string_view kMinusSign = "−";
// Between an equation and the line of its solution.
constexpr std::string_view kEquationGap = "　　";
constexpr std::string_view kSolutionStart = "x = ";
constexpr std::string_view kUnknownName = "x";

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

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

void AddText(std::vector<QuestionPiece>& pieces, const NotationRun& run) {
  if (run.text.empty()) return;
  if (pieces.empty() || pieces.back().kind != Kind::kText) {
    pieces.push_back({Kind::kText, {}, ""});
  }
  std::vector<NotationRun>& runs = pieces.back().runs;
  if (!runs.empty() && runs.back().style == run.style) {
    runs.back().text += run.text;
  } else {
    runs.push_back(run);
  }
}

// Appends `runs` to `pieces`, every `mark` in their plain text made a
// bracket blank that takes the next of `answers` (empty once none is left).
void AddWithBrackets(std::vector<QuestionPiece>& pieces,
                     const std::vector<NotationRun>& runs,
                     std::string_view mark,
                     const std::vector<std::string>& answers) {
  std::size_t next_answer = 0;
  for (const NotationRun& run : runs) {
    if (run.style != Style::kPlain) {
      AddText(pieces, run);
      continue;
    }
    std::string_view rest = run.text;
    for (std::size_t at = rest.find(mark); at != std::string_view::npos;
         at = rest.find(mark)) {
      AddText(pieces, {Style::kPlain, std::string(rest.substr(0, at))});
      pieces.push_back(
          {Kind::kBracketBlank,
           {},
           next_answer < answers.size() ? answers[next_answer] : ""});
      ++next_answer;
      rest.remove_prefix(at + mark.size());
    }
    AddText(pieces, {Style::kPlain, std::string(rest)});
  }
}

// "3……2" as {"3", "2"}; an answer of another form goes whole into the
// first blank.
std::vector<std::string> RemainderAnswers(std::string_view answer) {
  if (answer.empty()) return {};
  const std::size_t at = answer.find(kRemainderSeparator);
  if (at == std::string_view::npos) return {std::string(answer)};
  return {std::string(answer.substr(0, at)),
          std::string(answer.substr(at + kRemainderSeparator.size()))};
}

void AddRuns(std::vector<AnswerPart>& terms, std::vector<NotationRun> runs) {
  if (terms.empty() || terms.back().stacked) terms.push_back({});
  std::vector<NotationRun>& line = terms.back().runs;
  for (NotationRun& run : runs) {
    if (!line.empty() && line.back().style == run.style) {
      line.back().text += run.text;
    } else {
      line.push_back(std::move(run));
    }
  }
}

void AddPlain(std::vector<AnswerPart>& terms, std::string_view text) {
  AddRuns(terms, {{Style::kPlain, std::string(text)}});
}

void AddFraction(std::vector<AnswerPart>& terms, std::string_view numerator,
                 std::string_view denominator) {
  AnswerPart term;
  term.stacked = true;
  term.numerator = SchoolNotation::FromAnswer(numerator);
  term.denominator = std::string(denominator);
  terms.push_back(std::move(term));
}

// Adds one blank-free word of an answer: "-73/76", "2√3/3", "≈", "3.50".
void AddWord(std::vector<AnswerPart>& terms, std::string_view word,
             bool mixed_numbers) {
  const std::size_t slash = word.find('/');
  const bool negative = word.starts_with("-");
  const std::string_view numerator =
      slash == std::string_view::npos
          ? std::string_view()
          : word.substr(negative ? 1 : 0, slash - (negative ? 1 : 0));
  const std::string_view denominator = slash == std::string_view::npos
                                           ? std::string_view()
                                           : word.substr(slash + 1);
  if (numerator.empty() || !AllDigits(denominator) ||
      numerator.find('/') != std::string_view::npos) {
    AddRuns(terms, SchoolNotation::FromAnswer(word));
    return;
  }
  if (negative) AddPlain(terms, kMinusSign);
  AddFraction(terms, numerator, denominator);
  if (!mixed_numbers || !AllDigits(numerator) || numerator.size() > 9 ||
      denominator.size() > 9) {
    return;
  }
  const long n = std::stol(std::string(numerator));
  const long d = std::stol(std::string(denominator));
  if (d <= 1 || n <= d) return;
  AddPlain(terms, kEquals);
  if (negative) AddPlain(terms, kMinusSign);
  AddPlain(terms, std::to_string(n / d));
  if (n % d != 0) {
    AddFraction(terms, std::to_string(n % d), std::to_string(d));
  }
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
    if (form == QuestionForm::kUnknown) MarkBlanks(row, kUnknownBox);
    if (form == QuestionForm::kRemainder) MarkBlanks(row, kAsked);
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
          row, answer.starts_with(kApproximately) ? " " : kEquals);
      row.push_back(Blank(ItemKind::kLine, "", answer, mixed_numbers));
      break;
    case QuestionForm::kEquation: {
      // The pupil's "x = ____"; a solution of another form goes whole
      // onto the line.
      NotationLayout::AddText(row, kEquationGap);
      const bool solved = answer.empty() || answer.starts_with(kSolutionStart);
      row.push_back(Blank(ItemKind::kLine, solved ? kUnknownName : "",
                          solved && !answer.empty()
                              ? answer.substr(kSolutionStart.size())
                              : answer,
                          mixed_numbers));
      break;
    }
  }
  return row;
}

std::vector<QuestionPiece> SchoolTypography::Pieces(std::string_view question,
                                                    QuestionForm form,
                                                    std::string_view answer) {
  std::vector<QuestionPiece> pieces;
  const std::vector<NotationRun> runs = SchoolNotation::FromQuestion(question);
  switch (form) {
    case QuestionForm::kUnknown:
      AddWithBrackets(pieces, runs, kUnknownBox,
                      answer.empty()
                          ? std::vector<std::string>{}
                          : std::vector<std::string>{std::string(answer)});
      break;
    case QuestionForm::kRemainder:
      AddWithBrackets(pieces, runs, kAsked, RemainderAnswers(answer));
      break;
    case QuestionForm::kResult:
      for (const NotationRun& run : runs) AddText(pieces, run);
      AddText(pieces, {Style::kPlain, answer.starts_with(kApproximately)
                                          ? std::string(" ")
                                          : std::string(kEquals)});
      pieces.push_back({Kind::kLineBlank, {}, std::string(answer)});
      break;
    case QuestionForm::kEquation:
      // The whole equation, then room for its solution "x = …".
      for (const NotationRun& run : runs) AddText(pieces, run);
      AddText(pieces, {Style::kPlain, std::string("  ")});
      pieces.push_back({Kind::kLineBlank, {}, std::string(answer)});
      break;
  }
  return pieces;
}

std::vector<AnswerPart> SchoolTypography::AnswerParts(std::string_view answer,
                                                      bool mixed_numbers) {
  std::vector<AnswerPart> terms;
  std::size_t start = 0;
  while (start <= answer.size()) {
    const std::size_t blank = answer.find(' ', start);
    const std::size_t end =
        blank == std::string_view::npos ? answer.size() : blank;
    AddWord(terms, answer.substr(start, end - start), mixed_numbers);
    if (blank == std::string_view::npos) break;
    AddPlain(terms, " ");
    start = blank + 1;
  }
  return terms;
}

QuestionForm SchoolTypography::FormOf(std::string_view question) {
  QuestionTree tree;
  if (QuestionReader::Read(question, &tree)) return tree.form;
  if (question.find(kUnknownBox) != std::string_view::npos) {
    return QuestionForm::kUnknown;
  }
  if (question.ends_with(kRemainderEnd)) return QuestionForm::kRemainder;
  return QuestionForm::kResult;
}
