#ifndef PRINT_TYPESETTER_H_
#define PRINT_TYPESETTER_H_

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "notation/notation_layout.h"

// Owners of the Cairo and Pango objects the printer makes.
template <typename T, void (*Free)(T*)>
struct FreeWith {
  void operator()(T* p) const { Free(p); }
};
struct UnrefGObject {
  void operator()(gpointer p) const { g_object_unref(p); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, UnrefGObject>;
using ContextPtr = std::unique_ptr<PangoContext, UnrefGObject>;

// A colour of ink.
struct Ink {
  double red = 0;
  double green = 0;
  double blue = 0;
};
inline constexpr Ink kBlackInk{0, 0, 0};
inline constexpr Ink kRedInk{0.8, 0, 0};  // answers in the teacher's edition

// The printers' one font: a weight and face of its own would embed a second
// subset of a CJK font, which costs about as much as all the rest of a paper.
inline constexpr std::string_view kFontFamily = "Noto Serif CJK SC";

// A paragraph as laid out, with what Pango does not draw itself: the bars
// of radicals and fractions, and the blocks set inside it (the parts of a
// stacked fraction, an exponent that is more than text), placed relative to
// the paragraph's top left corner.
struct TextBlock {
  struct Bar {
    double x0 = 0;
    double x1 = 0;
    double y = 0;
    double stroke = 0;
    Ink ink;
  };
  // A line drawn through points: the strokes of a radical sign that grows.
  struct Stroke {
    std::vector<std::pair<double, double>> points;
    double width = 0;
    Ink ink;
  };
  struct Part {
    std::unique_ptr<TextBlock> block;
    double x = 0;  // of its top left corner
    double y = 0;
  };
  LayoutPtr layout;
  double x_offset = 0;  // where the layout is drawn, left of the block's edge
  double width = 0;
  double height = 0;
  double baseline = 0;  // of the first line, from the top
  // Where the ink of the layout begins and ends, from the top.
  double ink_top = 0;
  double ink_bottom = 0;
  std::vector<Bar> bars;
  std::vector<Stroke> strokes;
  std::vector<Part> parts;
};

class Typesetter;

// A paragraph being put together in school notation: rows of notation,
// blanks and plain text, each in an ink. Build lays it out. Made by
// Typesetter::Text. Items of a row that Pango can set as text (digits,
// signs, a radical over text, an exponent of text) are set in the
// paragraph's one layout, so that its text reads in order; a stacked
// fraction, and an exponent or subscript that holds more than text, are
// blocks of their own set in its place, at any depth. Brackets, bars and
// radicals around a stacked fraction grow with it.
class RichText {
 public:
  // How the blanks of a row are set: what an empty line blank shows, and
  // the ink of answers, which on a line are underlined when
  // `underline_answers`.
  struct Blanks {
    std::string_view line;
    Ink answer_ink = kBlackInk;
    bool underline_answers = false;
    // False on the pupils' paper: the blanks stay empty, but a bracket is
    // as wide as its answer would make it.
    bool show_answers = true;
  };

  RichText(RichText&&);
  ~RichText();

  void AddRow(const NotationRow& row, Ink ink, const Blanks& blanks);
  void AddPlain(std::string_view text, Ink ink, bool underline = false);

  // The paragraph laid out in lines of at most `width` points (< 0: one
  // line), or nullptr when nothing was added.
  std::unique_ptr<TextBlock> Build(double width);
  // The width of the paragraph set on one line.
  double NaturalWidth();

 private:
  friend class Typesetter;
  struct Pending;
  // How far what was added reaches above and below the baseline, in
  // points: the ink of blocks, text as high as a bracket.
  struct Extent {
    double above = 0;
    double below = 0;
  };
  // A radical sign at byte `sign` of the text, whose bar reaches over the
  // bytes [start, end): from `left` right of the sign's left edge, its top
  // `top` above the baseline.
  struct Radicand {
    int sign = 0;
    int start = 0;
    int end = 0;
    double left = 0;
    double top = 0;
    double stroke = 0;
    Ink ink;
  };
  // A block in the text, at the placeholder at byte `index`: its parts and
  // bars relative to the placeholder's left edge and the baseline.
  struct PendingObject {
    int index = 0;
    std::vector<TextBlock::Part> parts;
    std::vector<TextBlock::Bar> bars;
    std::vector<TextBlock::Stroke> strokes;
  };

  RichText(Typesetter* typesetter, double size);
  LayoutPtr MakeLayout(double width);

  Extent AddItems(const NotationRow& row, Ink ink, bool underline);
  Extent AddItem(const NotationItem& item, Ink ink, bool underline);
  Extent AddText(std::string_view text, NotationItem::Style style, Ink ink,
                 bool underline, double scale = 1, double rise = 0);
  Extent AddFraction(const NotationRow& numerator,
                     const NotationRow& denominator, Ink ink);
  Extent AddRadical(const NotationItem& item, Ink ink, bool underline);
  Extent AddScript(const NotationItem& item, Ink ink, bool underline);
  Extent AddFence(const NotationRow& inside, std::string_view open,
                  std::string_view close, Ink ink, bool underline);
  Extent AddBlank(const NotationItem& item);
  // A bracket blank holding `answer` (null: none).
  Extent AddBracket(const NotationRow* answer);
  // Sets `row` at `size` as a block of its own; nullptr when it is empty.
  std::unique_ptr<TextBlock> Block(const NotationRow& row, double size,
                                   Ink ink);
  // Puts a placeholder `width` wide for `object` into the text, its line
  // box reaching `logical` above and below the baseline and its ink `ink`.
  void AddObject(PendingObject object, double width, Extent logical,
                 Extent ink);
  // Gives the placeholder at byte `index` its box.
  void Shape(std::size_t index, double width, Extent logical, Extent ink);
  // The higher and deeper of two extents.
  static Extent Highest(Extent a, Extent b) {
    return {std::max(a.above, b.above), std::max(a.below, b.below)};
  }
  // Sets the bytes [start, end) at `size` points, raised by `rise`.
  void Resize(std::size_t start, std::size_t end, double size, double rise);

  Typesetter* typesetter_;
  double size_;
  Blanks blanks_;
  std::string text_;
  std::unique_ptr<Pending> pending_;  // the attributes gathered so far
  std::vector<Radicand> radicands_;
  std::vector<PendingObject> objects_;
};

// Lays out and draws text on one Cairo context: every layout shares one
// Pango context, so fonts are loaded once. Does not own the context.
class Typesetter {
 public:
  explicit Typesetter(cairo_t* cr);

  // A layout of `text` in the font at `size` points, wrapped at `width`
  // (< 0: not wrapped), aligned within that width.
  LayoutPtr Layout(std::string_view text, double size, PangoAlignment alignment,
                   double width);
  RichText Text(double size) { return RichText(this, size); }

  static double Height(PangoLayout* layout);
  static double Width(PangoLayout* layout);

  void Show(PangoLayout* layout, double x, double y, Ink ink = kBlackInk);
  // Shows `layout` turned a quarter to the left, its top left corner at
  // (x, y): it then reads from the bottom up, its top facing left.
  void ShowTurned(PangoLayout* layout, double x, double y);
  void Draw(const TextBlock& block, double x, double y);
  void Rule(double x0, double y0, double x1, double y1, double width,
            Ink ink = kBlackInk);
  void DashedRule(double x0, double y0, double x1, double y1, double width,
                  double dash);
  // A curve from (x0, y0) to (x1, y1) bent towards the control points
  // (cx0, cy0) and (cx1, cy1), as Cairo's Bézier curves are.
  void Curve(double x0, double y0, double cx0, double cy0, double cx1,
             double cy1, double x1, double y1, double width,
             Ink ink = kBlackInk);

 private:
  friend class RichText;
  Typesetter(const Typesetter&) = delete;
  Typesetter& operator=(const Typesetter&) = delete;

  // Where the ink of a sign lies in the font at one size, relative to its
  // logical box and the baseline.
  struct SignInk {
    double left = 0;   // of the ink, from the left of the logical box
    double right = 0;  // of the ink, from the left of the logical box
    double above = 0;  // height of the ink's top above the baseline
    double below = 0;  // depth of the ink's bottom below the baseline
  };
  const SignInk& InkOf(std::string_view sign, double size);

  cairo_t* cr_;
  ContextPtr context_;
  std::map<std::pair<std::string, double>, SignInk> signs_;
};

// `text` with every byte sequence that is not UTF-8 replaced by U+FFFD, as
// Pango takes only valid UTF-8 (a paper file edited by hand may hold any
// bytes).
std::string ValidUtf8(std::string_view text);

#endif  // PRINT_TYPESETTER_H_
