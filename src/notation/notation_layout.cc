#include "notation/notation_layout.h"

#include <algorithm>
#include <utility>

#include "notation/school_signs.h"

namespace {

using Kind = NotationItem::Kind;
using Style = NotationItem::Style;

constexpr std::string_view kCubeDegree = "3";
constexpr std::string_view kDegree = "°";

// The signs of the binary operators.
std::string_view SignOf(NodeKind kind) {
  switch (kind) {
    case NodeKind::kAdd:
      return "+";
    case NodeKind::kSubtract:
      return kMinusSign;
    case NodeKind::kMultiply:
      return kTimesSign;
    case NodeKind::kDivide:
      return kDivisionSign;
    default:
      return {};
  }
}

// An operator's sign with a blank on each side.
void AddOperator(NotationRow& row, NodeKind kind) {
  NotationLayout::AddText(row, " ");
  NotationLayout::AddText(row, SignOf(kind));
  NotationLayout::AddText(row, " ");
}

// The names of functions as printed, before their argument.
std::string_view NameOf(NodeKind kind) {
  switch (kind) {
    case NodeKind::kSin:
      return "sin";
    case NodeKind::kCos:
      return "cos";
    case NodeKind::kTan:
      return "tan";
    case NodeKind::kLg:
      return "lg";
    case NodeKind::kLog:
      return "log";
    default:
      return {};
  }
}

bool IsTrig(NodeKind kind) {
  return kind == NodeKind::kSin || kind == NodeKind::kCos ||
         kind == NodeKind::kTan;
}

NotationItem Holding(Kind kind, std::vector<NotationRow> rows,
                     std::string text = {}) {
  NotationItem item;
  item.kind = kind;
  item.text = std::move(text);
  item.rows = std::move(rows);
  return item;
}

NotationRow TextRow(std::string_view text) {
  NotationRow row;
  NotationLayout::AddText(row, text);
  return row;
}

// Marks the brackets of `row` as school nests them: a pair that holds a
// pair (in it, or in the base of a power in it) becomes [ ], one that
// holds [ ] becomes { }; what a fraction, root, exponent or absolute value
// holds is nested on its own. Returns the depth of the brackets of `row`,
// 0 when it has none.
int NestBrackets(NotationRow& row) {
  int depth = 0;
  for (NotationItem& item : row) {
    for (std::size_t i = 0; i < item.rows.size(); ++i) {
      const int inner = NestBrackets(item.rows[i]);
      if (item.kind == Kind::kBrackets) {
        item.text = inner == 0 ? "" : inner == 1 ? "[" : "{";
        depth = std::max(depth, inner + 1);
      } else if (item.kind == Kind::kSuperscript && i == 0) {
        depth = std::max(depth, inner);
      }
    }
  }
  return depth;
}

// Sets the nodes of one question tree.
class TreeSetter {
 public:
  explicit TreeSetter(const QuestionTree& tree) : tree_(tree) {}

  NotationRow Row(int index) {
    NotationRow row;
    Set(index, row);
    return row;
  }

  void Set(int index, NotationRow& row) {
    const QuestionNode& node = tree_.node(index);
    switch (node.kind) {
      case NodeKind::kNumber:
        NotationLayout::AddText(row, node.digits[0]);
        return;
      case NodeKind::kFraction:
        row.push_back(Holding(Kind::kFraction, {TextRow(node.digits[0]),
                                                TextRow(node.digits[1])}));
        return;
      case NodeKind::kMixed:
        NotationLayout::AddText(row, node.digits[0]);
        row.push_back(Holding(Kind::kFraction, {TextRow(node.digits[1]),
                                                TextRow(node.digits[2])}));
        return;
      case NodeKind::kBox:
        row.push_back(Holding(Kind::kBox, {}, std::string(kBoxText)));
        return;
      case NodeKind::kX:
        NotationLayout::AddText(row, kUnknownText, Style::kVariable);
        return;
      case NodeKind::kNegate:
        NotationLayout::AddText(row, kMinusSign);
        Set(node.left, row);
        return;
      case NodeKind::kAdd:
      case NodeKind::kSubtract:
      case NodeKind::kDivide:
        Set(node.left, row);
        AddOperator(row, node.kind);
        Set(node.right, row);
        return;
      case NodeKind::kMultiply:
        Set(node.left, row);
        if (!node.juxtaposed && !DropsTimes(node.left, node.right)) {
          AddOperator(row, node.kind);
        }
        Set(node.right, row);
        return;
      case NodeKind::kPower:
        SetPower(node, row);
        return;
      case NodeKind::kSqrt:
        row.push_back(Holding(Kind::kRadical, {Row(node.left)}));
        return;
      case NodeKind::kCbrt:
        row.push_back(Holding(Kind::kRadical, {Row(node.left)},
                              std::string(kCubeDegree)));
        return;
      case NodeKind::kAbs:
        row.push_back(Holding(Kind::kAbs, {Row(node.left)}));
        return;
      case NodeKind::kSin:
      case NodeKind::kCos:
      case NodeKind::kTan:
        NotationLayout::AddText(row, NameOf(node.kind));
        SetAngleArgument(node.left, row);
        return;
      case NodeKind::kAngle:
        SetAngle(node, row);
        return;
      case NodeKind::kLog:
        row.push_back(Holding(Kind::kSubscript,
                              {TextRow(NameOf(node.kind)), Row(node.left)}));
        SetArgument(node.right, row, false);
        return;
      case NodeKind::kLg:
        NotationLayout::AddText(row, NameOf(node.kind));
        SetArgument(node.left, row, true);
        return;
      case NodeKind::kBracket:
        row.push_back(Holding(Kind::kBrackets, {Row(node.left)}));
        return;
    }
  }

 private:
  NodeKind KindOf(int index) const { return tree_.node(index).kind; }

  // The first of the factors at `index` is x, or a bracket that holds x.
  bool StartsWithUnknown(int index, bool* bare) const {
    const QuestionNode& node = tree_.node(index);
    switch (node.kind) {
      case NodeKind::kX:
        *bare = true;
        return true;
      case NodeKind::kBracket:
        *bare = false;
        return tree_.Holds(index, NodeKind::kX);
      case NodeKind::kPower:
        return StartsWithUnknown(node.left, bare);
      default:
        return false;
    }
  }

  // The last of the factors at `index` is a number, a fraction or, where
  // `bare` is false (a bracket follows), x, a bracket or a power.
  bool EndsAsCoefficient(int index, bool bare) const {
    const QuestionNode& node = tree_.node(index);
    switch (node.kind) {
      case NodeKind::kNumber:
      case NodeKind::kFraction:
        return true;
      case NodeKind::kX:
      case NodeKind::kBracket:
      case NodeKind::kPower:
        return !bare;
      case NodeKind::kMultiply:
        return EndsAsCoefficient(node.right, bare);
      case NodeKind::kNegate:
        return EndsAsCoefficient(node.left, bare);
      default:
        return false;
    }
  }

  // True when a school paper writes left * right without ×: 2x, 3(x − 2),
  // x(x + 1), (x + 1)(x − 1); never before a number or a bracket of
  // numbers, nor between x and x.
  bool DropsTimes(int left, int right) const {
    bool bare = false;
    return StartsWithUnknown(right, &bare) && EndsAsCoefficient(left, bare);
  }

  // An exponent's own brackets go, as the raised row groups it; a base
  // that is a fraction, a root or a logarithm gets brackets, so that the
  // exponent is read as the whole base's; sin(a)^n is sin^n a.
  void SetPower(const QuestionNode& node, NotationRow& row) {
    const QuestionNode& exponent = tree_.node(node.right);
    NotationRow raised =
        Row(exponent.kind == NodeKind::kBracket ? exponent.left : node.right);
    const NodeKind base = KindOf(node.left);
    if (IsTrig(base)) {
      row.push_back(Holding(Kind::kSuperscript,
                            {TextRow(NameOf(base)), std::move(raised)}));
      SetAngleArgument(tree_.node(node.left).left, row);
      return;
    }
    NotationRow lowered = Row(node.left);
    if (base == NodeKind::kFraction || base == NodeKind::kMixed ||
        base == NodeKind::kSqrt || base == NodeKind::kCbrt ||
        base == NodeKind::kLog || base == NodeKind::kLg) {
      lowered = {Holding(Kind::kBrackets, {std::move(lowered)})};
    }
    row.push_back(
        Holding(Kind::kSuperscript, {std::move(lowered), std::move(raised)}));
  }

  // After sin, cos or tan: " 30°", " π/6" stacked, or "(−60°)" bracketed.
  void SetAngleArgument(int index, NotationRow& row) {
    if (tree_.node(index).negative) {
      row.push_back(Holding(Kind::kBrackets, {Row(index)}));
      return;
    }
    NotationLayout::AddText(row, " ");
    Set(index, row);
  }

  void SetAngle(const QuestionNode& angle, NotationRow& row) {
    if (angle.negative) NotationLayout::AddText(row, kMinusSign);
    if (!angle.radians) {
      NotationLayout::AddText(row, angle.digits[0]);
      NotationLayout::AddText(row, kDegree);
      return;
    }
    const std::string turns = angle.digits[0] + std::string(kPiSign);
    if (angle.digits[1].empty()) {
      NotationLayout::AddText(row, turns);
      return;
    }
    row.push_back(
        Holding(Kind::kFraction, {TextRow(turns), TextRow(angle.digits[1])}));
  }

  // The argument of lg or of log's subscript: a number, fraction, x, power
  // or root as it is ("lg 100", "log₂8"), anything else in brackets; after
  // lg a blank parts the name from a bare argument.
  void SetArgument(int index, NotationRow& row, bool blank) {
    switch (KindOf(index)) {
      case NodeKind::kNumber:
      case NodeKind::kFraction:
      case NodeKind::kMixed:
      case NodeKind::kX:
      case NodeKind::kPower:
      case NodeKind::kSqrt:
      case NodeKind::kCbrt:
      case NodeKind::kAbs:
        if (blank) NotationLayout::AddText(row, " ");
        Set(index, row);
        return;
      case NodeKind::kBracket:
        Set(index, row);
        return;
      default:
        row.push_back(Holding(Kind::kBrackets, {Row(index)}));
        return;
    }
  }

  const QuestionTree& tree_;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

std::size_t DigitsAt(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && IsDigit(text[n])) ++n;
  return n;
}

// Appends one term of an answer: "-25", "12√42", "∛3", "x", "3……2": every
// - the minus sign, the digits after a radical sign its radicand, an x
// that stands apart from other letters the unknown.
void AddAnswerTerm(NotationRow& row, std::string_view term) {
  std::size_t i = 0;
  while (i < term.size()) {
    const std::string_view rest = term.substr(i);
    const bool cube = rest.starts_with(kCubeRootSign);
    if (cube || rest.starts_with(kRadicalSign)) {
      const std::size_t sign =
          cube ? kCubeRootSign.size() : kRadicalSign.size();
      const std::size_t digits = DigitsAt(rest.substr(sign));
      if (digits > 0) {
        row.push_back(Holding(Kind::kRadical,
                              {TextRow(rest.substr(sign, digits))},
                              cube ? std::string(kCubeDegree) : ""));
        i += sign + digits;
        continue;
      }
    }
    if (rest[0] == '-') {
      NotationLayout::AddText(row, kMinusSign);
    } else if (rest[0] == 'x' && (i == 0 || !IsLetter(term[i - 1])) &&
               (rest.size() == 1 || !IsLetter(rest[1]))) {
      NotationLayout::AddText(row, kUnknownText, Style::kVariable);
    } else {
      NotationLayout::AddText(row, rest.substr(0, 1));
    }
    ++i;
  }
}

void AddFraction(NotationRow& row, std::string_view numerator,
                 std::string_view denominator) {
  NotationRow top;
  AddAnswerTerm(top, numerator);
  row.push_back(
      Holding(Kind::kFraction, {std::move(top), TextRow(denominator)}));
}

// Appends one blank-free word of an answer: "-73/76", "2√3/3", "≈", "3.50".
void AddAnswerWord(NotationRow& row, std::string_view word,
                   bool mixed_numbers) {
  const std::size_t slash = word.find('/');
  const bool negative = word.starts_with("-");
  const std::size_t start = negative ? 1 : 0;
  const std::string_view numerator =
      slash == std::string_view::npos || slash < start
          ? std::string_view()
          : word.substr(start, slash - start);
  const std::string_view denominator = slash == std::string_view::npos
                                           ? std::string_view()
                                           : word.substr(slash + 1);
  if (numerator.empty() || !AllDigits(denominator) ||
      numerator.find('/') != std::string_view::npos) {
    AddAnswerTerm(row, word);
    return;
  }
  if (negative) NotationLayout::AddText(row, kMinusSign);
  AddFraction(row, numerator, denominator);
  if (!mixed_numbers || !AllDigits(numerator) || numerator.size() > 9 ||
      denominator.size() > 9) {
    return;
  }
  const long n = std::stol(std::string(numerator));
  const long d = std::stol(std::string(denominator));
  if (d <= 1 || n <= d) return;
  NotationLayout::AddText(row, kEqualsText);
  if (negative) NotationLayout::AddText(row, kMinusSign);
  NotationLayout::AddText(row, std::to_string(n / d));
  if (n % d != 0) {
    AddFraction(row, std::to_string(n % d), std::to_string(d));
  }
}

}  // namespace

NotationRow NotationLayout::OfQuestion(std::string_view text) {
  QuestionTree tree;
  if (QuestionReader::Read(text, &tree)) return OfTree(tree);
  return OfRuns(SchoolNotation::FromQuestion(text));
}

NotationRow NotationLayout::OfTree(const QuestionTree& tree) {
  TreeSetter setter(tree);
  NotationRow row = setter.Row(tree.left);
  switch (tree.form) {
    case QuestionForm::kResult:
      break;
    case QuestionForm::kUnknown:
    case QuestionForm::kEquation:
      AddText(row, kEqualsText);
      setter.Set(tree.right, row);
      break;
    case QuestionForm::kRemainder:
      AddText(row, kEqualsText);
      row.push_back(Holding(Kind::kBox, {}, std::string(kAskedText)));
      AddText(row, kRemainderSeparator);
      row.push_back(Holding(Kind::kBox, {}, std::string(kAskedText)));
      break;
  }
  NestBrackets(row);
  return row;
}

NotationRow NotationLayout::OfRuns(const std::vector<NotationRun>& runs) {
  NotationRow row;
  for (const NotationRun& run : runs) {
    switch (run.style) {
      case NotationRun::Style::kPlain:
        AddText(row, run.text);
        break;
      case NotationRun::Style::kRadicand:
        // The sign before the radicand becomes the radical itself.
        if (!row.empty() && row.back().kind == Kind::kText &&
            std::string_view(row.back().text).ends_with(kRadicalSign)) {
          std::string& before = row.back().text;
          before.resize(before.size() - kRadicalSign.size());
          if (before.empty()) row.pop_back();
        }
        row.push_back(Holding(Kind::kRadical, {TextRow(run.text)}));
        break;
      case NotationRun::Style::kSuperscript: {
        // The base is the last word of the text before, or the item
        // before when that is no text: the 5 of "3 × 5", the √2 of "√2".
        NotationRow base;
        if (!row.empty() && row.back().kind != Kind::kText) {
          base.push_back(std::move(row.back()));
          row.pop_back();
        } else if (!row.empty()) {
          std::string& before = row.back().text;
          const std::size_t blank = before.find_last_of(' ');
          const std::size_t at = blank == std::string::npos ? 0 : blank + 1;
          AddText(base, std::string_view(before).substr(at));
          before.resize(at);
          if (before.empty()) row.pop_back();
        }
        row.push_back(
            Holding(Kind::kSuperscript, {std::move(base), TextRow(run.text)}));
        break;
      }
    }
  }
  return row;
}

NotationRow NotationLayout::OfAnswer(std::string_view answer,
                                     bool mixed_numbers) {
  NotationRow row;
  std::size_t start = 0;
  while (start <= answer.size()) {
    const std::size_t blank = answer.find(' ', start);
    const std::size_t end =
        blank == std::string_view::npos ? answer.size() : blank;
    AddAnswerWord(row, answer.substr(start, end - start), mixed_numbers);
    if (blank == std::string_view::npos) break;
    AddText(row, " ");
    start = blank + 1;
  }
  return row;
}

void NotationLayout::AddText(NotationRow& row, std::string_view text,
                             NotationItem::Style style) {
  if (text.empty()) return;
  if (!row.empty() && row.back().kind == Kind::kText &&
      row.back().style == style) {
    row.back().text += text;
    return;
  }
  NotationItem item;
  item.style = style;
  item.text = std::string(text);
  row.push_back(std::move(item));
}

bool NotationLayout::Stacks(const NotationRow& row) {
  for (const NotationItem& item : row) {
    if (item.kind == Kind::kFraction) return true;
    for (const NotationRow& inner : item.rows) {
      if (Stacks(inner)) return true;
    }
  }
  return false;
}

bool NotationLayout::IsFlat(const NotationRow& row) {
  for (const NotationItem& item : row) {
    if (item.kind != Kind::kText) return false;
  }
  return true;
}

std::pair<std::string_view, std::string_view> NotationLayout::BracketSigns(
    const NotationItem& item) {
  if (item.text == "[") return {"[", "]"};
  if (item.text == "{") return {"{", "}"};
  return {"(", ")"};
}
