#include "print/omml_writer.h"

#include <string>
#include <string_view>

#include "notation/school_signs.h"
#include "print/paper_texts.h"

namespace {

using Kind = NotationItem::Kind;
using Style = NotationItem::Style;

// What an empty line blank inside an equation shows.
constexpr std::string_view kLineInEquation = "____";

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The length of the name at the start of `text`: its letters, or π.
std::size_t NameAt(std::string_view text) {
  if (text.starts_with(kPiSign)) return kPiSign.size();
  std::size_t n = 0;
  while (n < text.size() && IsLetter(text[n])) ++n;
  return n;
}

// <w:rPr><w:color/></w:rPr> when a colour is given.
void Colour(XmlWriter& xml, const char* color) {
  if (color == nullptr) return;
  xml.Start("w:rPr");
  xml.Empty("w:color", "w:val", color);
  xml.End();
}

// <m:r><m:t>text</m:t></m:r>, blanks kept, in `color` when given; as
// normal text when `upright`, which math sets upright where math text would
// set letters in italics.
void Run(XmlWriter& xml, std::string_view text, const char* color,
         bool upright) {
  if (text.empty()) return;
  xml.Start("m:r");
  if (upright) {
    xml.Start("m:rPr");
    xml.Empty("m:nor");
    xml.End();
  }
  Colour(xml, color);
  xml.Start("m:t");
  xml.Attribute("xml:space", "preserve");
  xml.Text(text);
  xml.End();
  xml.End();
}

// Text of `style` as math text: the unknown x as it is, in Word's
// italics; in other text every name (sin, lg, π) a run of normal text of
// its own, so that it stands upright.
void MathText(XmlWriter& xml, std::string_view text, const char* color,
              Style style = Style::kPlain) {
  if (style == Style::kVariable) {
    Run(xml, text, color, false);
    return;
  }
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t name = NameAt(text.substr(at));
    if (name == 0) {
      ++at;
      continue;
    }
    Run(xml, text.substr(start, at - start), color, false);
    Run(xml, text.substr(at, name), color, true);
    at += name;
    start = at;
  }
  Run(xml, text.substr(start), color, false);
}

// The control properties of a structure, which colour its bar or sign.
void Control(XmlWriter& xml, const char* color) {
  if (color == nullptr) return;
  xml.Start("m:ctrlPr");
  Colour(xml, color);
  xml.End();
}

// True when `row` holds, at any depth, a blank with its answer.
bool HasAnswer(const NotationRow& row) {
  for (const NotationItem& item : row) {
    if ((item.kind == Kind::kBox || item.kind == Kind::kLine) &&
        !item.rows.empty()) {
      return true;
    }
    for (const NotationRow& inner : item.rows) {
      if (HasAnswer(inner)) return true;
    }
  }
  return false;
}

// How a row's colour is written: as Word reads it (w:color in the runs'
// and the structures' properties), or for LibreOffice, whose import of
// Office Math (7.4, for one) reads no colour there but passes the
// characters of a delimiter into its formula as they are written: the
// coloured part stands in delimiters of no sign whose opening carries the
// formula's colour command, "color hex C00000 left none ", w:color kept
// for releases that read it.
enum class ColourMarkup { kWord, kLibreOffice };

class RowWriter {
 public:
  RowWriter(XmlWriter& xml, const char* answer_color, ColourMarkup markup)
      : xml_(xml), answer_color_(answer_color), markup_(markup) {}

  void Items(const NotationRow& row, const char* color) {
    const bool group =
        markup_ == ColourMarkup::kLibreOffice && color != nullptr && !coloured_;
    if (group) {
      coloured_ = true;
      xml_.Start("m:d");
      xml_.Start("m:dPr");
      xml_.Empty("m:begChr", "m:val",
                 std::string("color hex ") + color + " left none ");
      xml_.Empty("m:endChr", "m:val", " right none");
      Control(xml_, color);
      xml_.End();
      xml_.Start("m:e");
    }
    for (const NotationItem& item : row) Item(item, color);
    if (group) {
      xml_.End();
      xml_.End();
      coloured_ = false;
    }
  }

 private:
  const NotationRow& RowOf(const NotationItem& item, std::size_t i) {
    static const NotationRow kNone;
    return i < item.rows.size() ? item.rows[i] : kNone;
  }

  // <name>row</name>
  void Holding(const char* name, const NotationRow& row, const char* color) {
    xml_.Start(name);
    Items(row, color);
    xml_.End();
  }

  void Item(const NotationItem& item, const char* color) {
    switch (item.kind) {
      case Kind::kText:
        MathText(xml_, item.text, color, item.style);
        return;
      case Kind::kFraction:
        xml_.Start("m:f");
        if (color != nullptr) {
          xml_.Start("m:fPr");
          Control(xml_, color);
          xml_.End();
        }
        Holding("m:num", RowOf(item, 0), color);
        Holding("m:den", RowOf(item, 1), color);
        xml_.End();
        return;
      case Kind::kRadical:
        xml_.Start("m:rad");
        xml_.Start("m:radPr");
        if (item.text.empty()) xml_.Empty("m:degHide", "m:val", "1");
        Control(xml_, color);
        xml_.End();
        if (item.text.empty()) {
          xml_.Empty("m:deg");
        } else {
          xml_.Start("m:deg");
          MathText(xml_, item.text, color);
          xml_.End();
        }
        Holding("m:e", RowOf(item, 0), color);
        xml_.End();
        return;
      case Kind::kSuperscript:
      case Kind::kSubscript: {
        const bool raised = item.kind == Kind::kSuperscript;
        xml_.Start(raised ? "m:sSup" : "m:sSub");
        if (color != nullptr) {
          xml_.Start(raised ? "m:sSupPr" : "m:sSubPr");
          Control(xml_, color);
          xml_.End();
        }
        Holding("m:e", RowOf(item, 0), color);
        Holding(raised ? "m:sup" : "m:sub", RowOf(item, 1), color);
        xml_.End();
        return;
      }
      case Kind::kBrackets: {
        const auto [open, close] = NotationLayout::BracketSigns(item);
        if (!NotationLayout::Stacks(RowOf(item, 0))) {
          MathText(xml_, open, color);
          Items(RowOf(item, 0), color);
          MathText(xml_, close, color);
          return;
        }
        Delimiters(RowOf(item, 0), open, close, color);
        return;
      }
      case Kind::kAbs:
        Delimiters(RowOf(item, 0), "|", "|", color);
        return;
      case Kind::kBox:
      case Kind::kLine:
        Blank(item, color);
        return;
    }
  }

  // m:d around `inside`: round brackets, or `sign` on both sides.
  // `inside` between `open` and `close`, which grow with it; round
  // brackets are Word's own and need no sign.
  void Delimiters(const NotationRow& inside, std::string_view open,
                  std::string_view close, const char* color) {
    xml_.Start("m:d");
    const bool round = open == "(" && close == ")";
    if (!round || color != nullptr) {
      xml_.Start("m:dPr");
      if (!round) {
        xml_.Empty("m:begChr", "m:val", std::string(open).c_str());
        xml_.Empty("m:endChr", "m:val", std::string(close).c_str());
      }
      Control(xml_, color);
      xml_.End();
    }
    Holding("m:e", inside, color);
    xml_.End();
  }

  void Blank(const NotationItem& item, const char* color) {
    const bool line = item.kind == Kind::kLine;
    if (line && !item.text.empty()) {
      MathText(xml_, item.text, color, Style::kVariable);
      MathText(xml_, " = ", color);
    }
    if (item.rows.empty()) {
      MathText(xml_, line ? kLineInEquation : kEmptyBracket, color);
      return;
    }
    if (!line) MathText(xml_, kBracketOpen, color);
    Items(item.rows[0], answer_color_ != nullptr ? answer_color_ : color);
    if (!line) MathText(xml_, kBracketClose, color);
  }

  XmlWriter& xml_;
  const char* answer_color_;
  const ColourMarkup markup_;
  bool coloured_ = false;  // within a group of LibreOffice's colour
};

void MathOf(XmlWriter& xml, const NotationRow& row, const char* color,
            const char* answer_color, ColourMarkup markup) {
  xml.Start("m:oMath");
  RowWriter(xml, answer_color, markup).Items(row, color);
  xml.End();
}

}  // namespace

void OmmlWriter::WriteRow(XmlWriter& xml, const NotationRow& row,
                          const char* color, const char* answer_color) {
  if (row.empty()) return;
  const bool coloured =
      color != nullptr || (answer_color != nullptr && HasAnswer(row));
  if (!coloured) {
    MathOf(xml, row, color, answer_color, ColourMarkup::kWord);
    return;
  }
  // A reader of Office Math takes the Choice; LibreOffice, which names no
  // understanding of it in markup compatibility, takes the Fallback.
  xml.Start("mc:AlternateContent");
  xml.Start("mc:Choice");
  xml.Attribute("Requires", "m");
  MathOf(xml, row, color, answer_color, ColourMarkup::kWord);
  xml.End();
  xml.Start("mc:Fallback");
  MathOf(xml, row, color, answer_color, ColourMarkup::kLibreOffice);
  xml.End();
  xml.End();
}
