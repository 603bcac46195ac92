#include "notation_show.h"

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
        shown += "(" + row_at(0) + ")";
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
        text += "(" + row_at(0) + ")";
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
