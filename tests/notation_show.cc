#include "notation_show.h"

#include <string_view>

namespace notation_show {

namespace {

using Kind = NotationItem::Kind;

}  // namespace

std::string Dump(const NotationRow& row) {
  std::string shown;
  for (const NotationItem& item : row) {
    auto row_at = [&](std::size_t i) {
      return i < item.rows.size() ? Dump(item.rows[i]) : std::string("?");
    };
    switch (item.kind) {
      case Kind::kText:
        shown += item.style == NotationItem::Style::kVariable
                     ? "{" + item.text + "}"
                     : item.text;
        break;
      case Kind::kFraction:
        shown += "frac[" + row_at(0) + "|" + row_at(1) + "]";
        break;
      case Kind::kRadical:
        shown += (item.text == "3" ? "∛[" : "√[") + row_at(0) + "]";
        break;
      case Kind::kSuperscript:
        shown += "sup[" + row_at(0) + "|" + row_at(1) + "]";
        break;
      case Kind::kSubscript:
        shown += "sub[" + row_at(0) + "|" + row_at(1) + "]";
        break;
      case Kind::kBrackets:
        shown += std::string(NotationLayout::BracketSigns(item).first) +
                 row_at(0) +
                 std::string(NotationLayout::BracketSigns(item).second);
        break;
      case Kind::kAbs:
        shown += "|" + row_at(0) + "|";
        break;
      case Kind::kBox:
        shown += "[" + (item.rows.empty() ? item.text : row_at(0)) + "]";
        break;
      case Kind::kLine:
        if (!item.text.empty()) shown += "{" + item.text + "} = ";
        shown +=
            "[" + (item.rows.empty() ? std::string("____") : row_at(0)) + "]";
        break;
    }
  }
  return shown;
}

std::string Text(const NotationRow& row, bool scripts) {
  std::string text;
  for (const NotationItem& item : row) {
    auto row_at = [&](std::size_t i) {
      return i < item.rows.size() ? Text(item.rows[i], scripts) : std::string();
    };
    switch (item.kind) {
      case Kind::kText:
        text += item.text;
        break;
      case Kind::kFraction:
        text += row_at(0) + row_at(1);
        break;
      case Kind::kRadical:
        text += (item.text == "3" ? "3√" : "√") + row_at(0);
        break;
      case Kind::kSuperscript:
      case Kind::kSubscript:
        text += row_at(0);
        if (scripts) text += row_at(1);
        break;
      case Kind::kBrackets:
        text += std::string(NotationLayout::BracketSigns(item).first) +
                row_at(0) +
                std::string(NotationLayout::BracketSigns(item).second);
        break;
      case Kind::kAbs:
        text += "|" + row_at(0) + "|";
        break;
      case Kind::kBox:
      case Kind::kLine:
        if (!item.text.empty() && item.kind == Kind::kLine) {
          text += item.text + " = ";
        }
        text += item.rows.empty() ? std::string() : row_at(0);
        break;
    }
  }
  return text;
}

namespace {

// `text` without its blanks, each character that a pattern gives a meaning
// escaped.
std::string Literal(const std::string& text) {
  std::string literal;
  for (const char c : text) {
    if (c == ' ') continue;
    if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) {
      literal += '\\';
    }
    literal += c;
  }
  return literal;
}

// The pattern of `row` as Text(row) reads it, every script optional.
std::string Pattern(const NotationRow& row) {
  std::string pattern;
  for (const NotationItem& item : row) {
    auto row_at = [&](std::size_t i) {
      return i < item.rows.size() ? Pattern(item.rows[i]) : std::string();
    };
    switch (item.kind) {
      case Kind::kSuperscript:
      case Kind::kSubscript:
        pattern += row_at(0) + "(?:" + row_at(1) + ")?";
        break;
      case Kind::kText:
      case Kind::kBox:
      case Kind::kLine:
        pattern += Literal(Text({item}));
        break;
      case Kind::kFraction:
        pattern += row_at(0) + row_at(1);
        break;
      case Kind::kRadical:
        pattern += Literal(item.text == "3" ? "3√" : "√") + row_at(0);
        break;
      case Kind::kBrackets:
        pattern +=
            Literal(std::string(NotationLayout::BracketSigns(item).first)) +
            row_at(0) +
            Literal(std::string(NotationLayout::BracketSigns(item).second));
        break;
      case Kind::kAbs:
        pattern += Literal("|") + row_at(0) + Literal("|");
        break;
    }
  }
  return pattern;
}

}  // namespace

std::vector<std::string> PatternsBetweenBlanks(const NotationRow& row) {
  std::vector<std::string> patterns(1);
  for (const NotationItem& item : row) {
    if (item.kind == Kind::kBox || item.kind == Kind::kLine) {
      patterns.emplace_back();
    } else {
      patterns.back() += Pattern({item});
    }
  }
  std::erase(patterns, std::string());
  return patterns;
}

std::vector<std::string> TextsBetweenBlanks(const NotationRow& row,
                                            bool scripts) {
  std::vector<std::string> texts(1);
  for (const NotationItem& item : row) {
    if (item.kind == Kind::kBox || item.kind == Kind::kLine) {
      texts.emplace_back();
    } else {
      texts.back() += Text({item}, scripts);
    }
  }
  std::erase(texts, std::string());
  return texts;
}

}  // namespace notation_show
