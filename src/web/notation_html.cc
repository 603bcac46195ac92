#include "web/notation_html.h"

#include <string_view>

#include "notation/school_signs.h"

namespace {

using Kind = NotationItem::Kind;

void Escape(std::string_view text, std::string* html) {
  for (char c : text) {
    switch (c) {
      case '&':
        *html += "&amp;";
        break;
      case '<':
        *html += "&lt;";
        break;
      case '>':
        *html += "&gt;";
        break;
      case '"':
        *html += "&quot;";
        break;
      case '\'':
        *html += "&#39;";
        break;
      default:
        *html += c;
    }
  }
}

const NotationRow& RowOf(const NotationItem& item, std::size_t i) {
  static const NotationRow kNone;
  return i < item.rows.size() ? item.rows[i] : kNone;
}

void AddRow(const NotationRow& row, std::string* html);

// `open` and `close` around `inside`, grown where it stacks.
void AddFence(const NotationRow& inside, std::string_view open,
              std::string_view close, std::string* html) {
  const bool tall = NotationLayout::Stacks(inside);
  auto sign = [&](std::string_view text) {
    if (tall) *html += "<span class=\"tall\">";
    Escape(text, html);
    if (tall) *html += "</span>";
  };
  sign(open);
  AddRow(inside, html);
  sign(close);
}

void AddItem(const NotationItem& item, std::string* html) {
  switch (item.kind) {
    case Kind::kText:
      if (item.style == NotationItem::Style::kVariable) *html += "<var>";
      Escape(item.text, html);
      if (item.style == NotationItem::Style::kVariable) *html += "</var>";
      return;
    case Kind::kFraction:
      *html += "<span class=\"frac\"><span class=\"num\">";
      AddRow(RowOf(item, 0), html);
      *html += "</span><span class=\"den\">";
      AddRow(RowOf(item, 1), html);
      *html += "</span></span>";
      return;
    case Kind::kRadical: {
      const bool tall = NotationLayout::Stacks(RowOf(item, 0));
      if (!item.text.empty()) {
        *html += "<span class=\"degree\">";
        Escape(item.text, html);
        *html += "</span>";
      }
      if (tall) *html += "<span class=\"tall\">";
      *html += kRadicalSign;
      if (tall) *html += "</span>";
      *html += "<span class=\"radicand\">";
      AddRow(RowOf(item, 0), html);
      *html += "</span>";
      return;
    }
    case Kind::kSuperscript:
    case Kind::kSubscript: {
      const char* tag = item.kind == Kind::kSuperscript ? "sup" : "sub";
      AddRow(RowOf(item, 0), html);
      *html += std::string("<") + tag + ">";
      AddRow(RowOf(item, 1), html);
      *html += std::string("</") + tag + ">";
      return;
    }
    case Kind::kBrackets: {
      const auto [open, close] = NotationLayout::BracketSigns(item);
      AddFence(RowOf(item, 0), open, close, html);
      return;
    }
    case Kind::kAbs:
      AddFence(RowOf(item, 0), "|", "|", html);
      return;
    case Kind::kBox:
      if (item.rows.empty() && !item.text.empty()) {
        Escape(item.text, html);
        return;
      }
      *html += "<span class=\"box\">";
      if (!item.rows.empty()) AddRow(item.rows[0], html);
      *html += "</span>";
      return;
    case Kind::kLine:
      if (!item.text.empty()) {
        *html += "<var>";
        Escape(item.text, html);
        *html += "</var> = ";
      }
      if (item.rows.empty()) {
        *html += "<span class=\"blank\"></span>";
      } else {
        AddRow(item.rows[0], html);
      }
      return;
  }
}

void AddRow(const NotationRow& row, std::string* html) {
  for (const NotationItem& item : row) AddItem(item, html);
}

}  // namespace

std::string NotationHtml::Of(const NotationRow& row) {
  std::string html;
  AddRow(row, &html);
  return html;
}
