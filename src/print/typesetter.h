#ifndef PRINT_TYPESETTER_H_
#define PRINT_TYPESETTER_H_

#include <cairo.h>
#include <pango/pangocairo.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "notation/school_notation.h"
#include "print/school_typography.h"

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
// over radicands and the stacked fractions, placed relative to the
// paragraph's top left corner.
struct TextBlock {
  struct Bar {
    double x0 = 0;
    double x1 = 0;
    double y = 0;
    double stroke = 0;
    Ink ink;
  };
  struct Fraction {
    std::unique_ptr<TextBlock> numerator;
    std::unique_ptr<TextBlock> denominator;
    double numerator_x = 0;
    double numerator_y = 0;
    double denominator_x = 0;
    double denominator_y = 0;
    Bar bar;
  };
  LayoutPtr layout;
  double x_offset = 0;  // where the layout is drawn, left of the block's edge
  double width = 0;
  double height = 0;
  std::vector<Bar> bars;
  std::vector<Fraction> fractions;
};

class Typesetter;

// A paragraph being put together in school notation: runs, blanks, stacked
// fractions, each in an ink. Build lays it out. Made by Typesetter::Text.
class RichText {
 public:
  RichText(RichText&&);
  ~RichText();

  void AddRuns(const std::vector<NotationRun>& runs, Ink ink,
               bool underline = false);
  void AddPlain(std::string_view text, Ink ink, bool underline = false);
  void AddParts(const std::vector<AnswerPart>& terms, Ink ink,
                bool underline = false);
  void AddFraction(const std::vector<NotationRun>& numerator,
                   std::string_view denominator, Ink ink);

  // The paragraph laid out in lines of at most `width` points (< 0: one
  // line), or nullptr when nothing was added.
  std::unique_ptr<TextBlock> Build(double width);
  // The width of the paragraph set on one line.
  double NaturalWidth();

 private:
  friend class Typesetter;
  struct Pending;
  struct Radicand {
    int start = 0;
    int end = 0;
    Ink ink;
  };
  struct PendingFraction {
    int index = 0;  // of its placeholder in the text
    std::unique_ptr<TextBlock> numerator;
    std::unique_ptr<TextBlock> denominator;
    Ink ink;
  };

  RichText(Typesetter* typesetter, double size);
  LayoutPtr MakeLayout(double width);

  Typesetter* typesetter_;
  double size_;
  std::string text_;
  std::unique_ptr<Pending> pending_;  // the attributes gathered so far
  std::vector<Radicand> radicands_;
  std::vector<PendingFraction> fractions_;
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

 private:
  friend class RichText;
  Typesetter(const Typesetter&) = delete;
  Typesetter& operator=(const Typesetter&) = delete;

  // Where the radical sign's ink lies in the font at one size, relative to
  // the sign's logical box and the baseline.
  struct Radical {
    double ink_right = 0;  // from the left of the logical box
    double ink_top = 0;    // height of the ink's top above the baseline
    double stroke = 0;     // thickness of the bar
  };
  const Radical& RadicalAt(double size);

  cairo_t* cr_;
  ContextPtr context_;
  std::map<double, Radical> radicals_;
};

// `text` with every byte sequence that is not UTF-8 replaced by U+FFFD, as
// Pango takes only valid UTF-8 (a paper file edited by hand may hold any
// bytes).
std::string ValidUtf8(std::string_view text);

#endif  // PRINT_TYPESETTER_H_
