#include "paper_printer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "difficulty_level.h"
#include "school_notation.h"

namespace {

// Page geometry, in points.
constexpr double kPageWidth = 595.28;  // A4: 210 mm x 297 mm
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 20.0 / 25.4 * 72.0;  // 20 mm on every side
constexpr double kContentWidth = kPageWidth - 2 * kMargin;
constexpr double kContentBottom = kPageHeight - kMargin;

// The question column: the number right-aligned in a column of its own, the
// text beside it, so that a long question wraps under its own first word.
constexpr double kNumberWidth = 28.0;
constexpr double kNumberGap = 6.0;
constexpr double kTextLeft = kMargin + kNumberWidth + kNumberGap;
constexpr double kTextWidth = kContentWidth - kNumberWidth - kNumberGap;

// Vertical space below each question: room to work on the pupils' paper,
// a little air on the answer sheet.
constexpr double kPupilRowGap = 15.0;
constexpr double kKeyRowGap = 9.0;
constexpr double kHeaderGap = 10.0;      // between the header's lines
constexpr double kHeaderRuleGap = 14.0;  // around the rule below the header
constexpr double kFooterGap = 12.0;      // between questions and the footer
constexpr double kRuleWidth = 0.6;

// A superscript is set smaller and raised by this part of the body size.
constexpr double kSuperscriptScale = 0.68;
constexpr double kSuperscriptRise = 0.42;

constexpr double kBodySize = 12.0;
// How much narrower the blanks beside the full-width signs × ÷ (both sides)
// and √ (before it) are set: about the side bearing the glyph brings.
constexpr double kWideSignBearing = 1.5;
constexpr double kRadicalBearing = 2.5;
constexpr std::string_view kBodyFont = "Noto Serif CJK SC 12";
// One weight for everything: a second weight would embed a second subset of
// a CJK font, which costs about as much as all the rest of the paper.
constexpr std::string_view kTitleFont = "Noto Serif CJK SC 20";
constexpr std::string_view kInfoFont = "Noto Serif CJK SC 11";
constexpr std::string_view kSmallFont = "Noto Serif CJK SC 10";

// Characters of the fixed texts of every paper: the font must have them.
constexpr std::string_view kChineseSample =
    "练习班级姓名学号得分共题第页参考答案";

constexpr std::string_view kMissingFont =
    "错误：没有可用的中文字体（Noto Serif CJK SC），无法打印试卷。"
    "请安装软件包 fonts-noto-cjk（例如 apt-get install fonts-noto-cjk）。";
constexpr std::string_view kCairoFailed = "错误：无法生成 PDF：";
constexpr std::string_view kTooLong = "题太长，一页纸放不下，无法打印：";
// How much of a question too long for a page its message quotes.
constexpr std::size_t kQuotedChars = 40;

constexpr std::string_view kInfoLine =
    "班级：________  姓名：________  学号：________  得分：________";
constexpr std::string_view kKeySuffix = "（参考答案）";
constexpr std::string_view kEquals = " = ";
constexpr std::string_view kApproximately =
    "≈ ";  // opens a decimal-only answer

template <typename T, void (*Free)(T*)>
struct FreeWith {
  void operator()(T* p) const { Free(p); }
};
struct UnrefGObject {
  void operator()(gpointer p) const { g_object_unref(p); }
};
using SurfacePtr =
    std::unique_ptr<cairo_surface_t,
                    FreeWith<cairo_surface_t, cairo_surface_destroy>>;
using CairoPtr = std::unique_ptr<cairo_t, FreeWith<cairo_t, cairo_destroy>>;
using FontPtr = std::unique_ptr<
    PangoFontDescription,
    FreeWith<PangoFontDescription, pango_font_description_free>>;
using LayoutPtr = std::unique_ptr<PangoLayout, UnrefGObject>;
using ContextPtr = std::unique_ptr<PangoContext, UnrefGObject>;
using LoadedFontPtr = std::unique_ptr<PangoFont, UnrefGObject>;
using IterPtr =
    std::unique_ptr<PangoLayoutIter,
                    FreeWith<PangoLayoutIter, pango_layout_iter_free>>;
using AttrListPtr =
    std::unique_ptr<PangoAttrList,
                    FreeWith<PangoAttrList, pango_attr_list_unref>>;

double ToPoints(int pango_units) {
  return static_cast<double>(pango_units) / PANGO_SCALE;
}

FontPtr Font(std::string_view description) {
  return FontPtr(
      pango_font_description_from_string(std::string(description).c_str()));
}

std::string TitleOf(const PrintedPaper& paper) {
  std::string title = paper.level_name;
  // Only a level's own name goes into the title.
  if (FindLevelByName(title) == nullptr) title.clear();
  title += "数学练习";
  if (paper.answer_sheet) title += kKeySuffix;
  return title;
}

// `text` with every byte sequence that is not UTF-8 replaced by U+FFFD, as
// Pango takes only valid UTF-8 (a paper file edited by hand may hold any
// bytes).
std::string ValidUtf8(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return text;
  }
  gchar* valid =
      g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

// "错误：第4题太长，一页纸放不下，无法打印：sqrt(99) * sqrt(99) * …", the
// question quoted up to kQuotedChars characters.
std::string TooLongMessage(std::size_t number, const std::string& question) {
  std::string quoted = ValidUtf8(question);
  const char* end = quoted.c_str();
  std::size_t chars = 0;
  while (*end != '\0' && chars < kQuotedChars) {
    end = g_utf8_next_char(end);
    ++chars;
  }
  const bool cut = *end != '\0';
  quoted.resize(static_cast<std::size_t>(end - quoted.c_str()));
  if (cut) quoted += "…";
  return "错误：第" + std::to_string(number) + std::string(kTooLong) + quoted;
}

// False when `question` has more characters that show than a page could
// hold, however narrow: glyphs at least kNarrowestGlyph wide, lines at
// least kBodySize high. Such a question is refused before it is typeset, as
// Pango lays out one paragraph in time that grows with the square of its
// attributes; every question it is given is thus of bounded length.
bool MightFitAPage(std::string_view question) {
  constexpr double kNarrowestGlyph = 2.0;
  constexpr auto kMostPerPage = static_cast<std::size_t>(
      (kTextWidth / kNarrowestGlyph) * (kContentBottom - kMargin) / kBodySize);
  std::size_t shown = 0;
  for (char c : question) {
    // Count each character by its first byte; blanks may be set narrower.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && c != ' ') ++shown;
  }
  return shown <= kMostPerPage;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "2026年12月22日" for the time stamp 20261222_024024; empty for a stamp
// that does not start with eight digits.
std::string DateOf(std::string_view stamp) {
  if (stamp.size() < 8) return "";
  for (std::size_t i = 0; i < 8; ++i) {
    if (!IsDigit(stamp[i])) return "";
  }
  auto without_zero = [](std::string_view two) {
    return std::string(two[0] == '0' ? two.substr(1) : two);
  };
  return std::string(stamp.substr(0, 4)) + "年" +
         without_zero(stamp.substr(4, 2)) + "月" +
         without_zero(stamp.substr(6, 2)) + "日";
}

// "2026-12-22T02:40:24" for the same stamp, the creation date in the PDF, so
// that printing one paper twice gives the same file; empty when malformed.
std::string IsoDateOf(std::string_view stamp) {
  if (stamp.size() != 15 || stamp[8] != '_') return "";
  for (std::size_t i = 0; i < 15; ++i) {
    if (i != 8 && !IsDigit(stamp[i])) return "";
  }
  const std::string s(stamp);
  return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + "T" +
         s.substr(9, 2) + ":" + s.substr(11, 2) + ":" + s.substr(13, 2);
}

// Papers are Simplified Chinese: fonts are chosen, and fall back, for that
// language and its forms of the characters.
PangoLanguage* ChineseLanguage() { return pango_language_from_string("zh-cn"); }

// Cairo's write callback; `closure` is the string that collects the PDF. An exception must not
// travel through Cairo's C code, so running out of memory is turned into a status, which Finish
// finds on the surface.
cairo_status_t AppendToString(void* closure, const unsigned char* data,
                              unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(
        reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

// Where the radical sign's ink lies in the body font, relative to the sign's
// logical box and the baseline: the bar over a radicand continues the sign's
// top stroke.
struct RadicalGeometry {
  double ink_right = 0;  // from the left of the logical box
  double ink_top = 0;    // height of the ink's top above the baseline
  double stroke = 0;     // thickness of the bar
};

// A blank that binds what stands on either side of it: no line breaks
// there. Pango's break attributes would do the same at a cost linear in the
// text for each of them.
constexpr std::string_view kBindingBlank = "\u00A0";

bool IsBlank(std::string_view text, std::size_t at) {
  return text.substr(at, 1) == " " ||
         text.substr(at, kBindingBlank.size()) == kBindingBlank;
}

// Appends `piece` to `text` with each blank that directly follows a sign
// (= ≈ + − × ÷) turned into kBindingBlank, so that a long line never breaks
// between a sign and what follows it ("≈ 8.68" or "− 45√93" stays together);
// it breaks before the sign instead.
void AppendBound(std::string& text, std::string_view piece) {
  static constexpr std::array<std::string_view, 6> kSigns = {"=", "≈", "+",
                                                             "−", "×", "÷"};
  for (char c : piece) {
    bool after_sign = false;
    if (c == ' ') {
      for (std::string_view sign : kSigns) after_sign |= text.ends_with(sign);
    }
    if (after_sign) {
      text += kBindingBlank;
    } else {
      text += c;
    }
  }
}

// Where one character of a layout stands: its logical box's left edge and
// width, and the baseline of its line, in points from the layout's origin.
struct CharBox {
  double x = 0;
  double width = 0;
  double baseline = 0;
};

// The boxes of the characters at byte `indices` of `layout` (ascending), in
// one walk through the layout, so that finding any number of them costs time
// linear in the text (a look-up per index would walk from the start again).
std::vector<CharBox> CharBoxes(PangoLayout* layout,
                               const std::vector<int>& indices) {
  std::vector<CharBox> boxes;
  boxes.reserve(indices.size());
  IterPtr iter(pango_layout_get_iter(layout));
  std::size_t next = 0;
  while (next < indices.size()) {
    const int index = pango_layout_iter_get_index(iter.get());
    while (next < indices.size() && indices[next] <= index) {
      PangoRectangle box;
      pango_layout_iter_get_char_extents(iter.get(), &box);
      boxes.push_back({ToPoints(box.x), ToPoints(box.width),
                       ToPoints(pango_layout_iter_get_baseline(iter.get()))});
      ++next;
    }
    if (!pango_layout_iter_next_char(iter.get())) break;
  }
  return boxes;
}

// Text attributes gathered in any order and handed to Pango sorted by where
// they start: Pango's list finds each one's place by a walk from its end, so
// only attributes in order are added in constant time.
class Attributes {
 public:
  Attributes() = default;
  ~Attributes() {
    for (PangoAttribute* attribute : pending_) {
      pango_attribute_destroy(attribute);
    }
  }

  // Takes `attribute` for the bytes [start, end).
  void Add(PangoAttribute* attribute, std::size_t start, std::size_t end) {
    attribute->start_index = static_cast<guint>(start);
    attribute->end_index = static_cast<guint>(end);
    pending_.push_back(attribute);
  }

  // The list of every attribute added, which it now owns.
  AttrListPtr Take() {
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const PangoAttribute* a, const PangoAttribute* b) {
                       return a->start_index < b->start_index;
                     });
    AttrListPtr list(pango_attr_list_new());
    for (PangoAttribute* attribute : pending_) {
      pango_attr_list_insert(list.get(), attribute);
    }
    pending_.clear();
    return list;
  }

 private:
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;

  std::vector<PangoAttribute*> pending_;
};

// One question as laid out: its number and its text, the byte ranges of the
// text that stand under a radical bar, and its height.
struct QuestionBlock {
  LayoutPtr number;
  LayoutPtr text;
  std::vector<std::pair<int, int>> radicands;
  double height = 0;
  int page = 0;
};

class Typesetter {
 public:
  // Every layout shares one Pango context, and with it the fonts it has
  // loaded and its caches.
  explicit Typesetter(cairo_t* cr)
      : cr_(cr), context_(pango_cairo_create_context(cr)) {
    pango_context_set_language(context_.get(), ChineseLanguage());
  }

  LayoutPtr Layout(std::string_view font, std::string_view text,
                   PangoAlignment alignment, double width) {
    LayoutPtr layout(pango_layout_new(context_.get()));
    FontPtr description = Font(font);
    pango_layout_set_font_description(layout.get(), description.get());
    pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout.get(), alignment);
    pango_layout_set_text(layout.get(), text.data(),
                          static_cast<int>(text.size()));
    return layout;
  }

  static double Height(PangoLayout* layout) {
    int width = 0;
    int height = 0;
    pango_layout_get_size(layout, &width, &height);
    return ToPoints(height);
  }

  void Show(PangoLayout* layout, double x, double y) {
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, layout);
  }

  void Rule(double x0, double x1, double y, double width) {
    cairo_set_line_width(cr_, width);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(cr_, x0, y);
    cairo_line_to(cr_, x1, y);
    cairo_stroke(cr_);
  }

  RadicalGeometry MeasureRadical() {
    LayoutPtr sign = Layout(kBodyFont, "√", PANGO_ALIGN_LEFT, kTextWidth);
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_get_extents(sign.get(), &ink, &logical);
    const int baseline = pango_layout_get_baseline(sign.get());
    RadicalGeometry geometry;
    geometry.ink_right = ToPoints(ink.x + ink.width - logical.x);
    geometry.ink_top = ToPoints(baseline - ink.y);
    geometry.stroke = 0.055 * kBodySize;
    return geometry;
  }

  QuestionBlock Question(int number, const std::string& question,
                         const std::string* answer) {
    QuestionBlock block;
    block.number = Layout(kBodyFont, std::to_string(number) + ".",
                          PANGO_ALIGN_RIGHT, kNumberWidth);
    std::string text;
    Attributes attributes;
    AppendRuns(SchoolNotation::FromQuestion(ValidUtf8(question)), text,
               attributes, block.radicands);
    // An answer that is only a decimal ("≈ 0.17") follows the question as
    // "≈ 0.17" itself, not as "= ≈ 0.17".
    const bool approximate_only =
        answer != nullptr && answer->starts_with(kApproximately);
    AppendBound(text, approximate_only ? " " : kEquals);
    if (answer != nullptr) {
      AppendRuns(SchoolNotation::FromAnswer(ValidUtf8(*answer)), text,
                 attributes, block.radicands);
    }
    TightenAroundWideSigns(text, attributes);
    block.text = Layout(kBodyFont, text, PANGO_ALIGN_LEFT, kTextWidth);
    pango_layout_set_attributes(block.text.get(), attributes.Take().get());
    block.height = Height(block.text.get());
    return block;
  }

  // Draws `block` with its top at `y`, with a bar over every radicand.
  void ShowQuestion(const QuestionBlock& block, const RadicalGeometry& radical,
                    double y) {
    Show(block.number.get(), kMargin, y);
    // A text that opens with the radical sign starts by its side bearing
    // further left, so that it stands as close to its number as any other.
    const double left =
        std::string_view(pango_layout_get_text(block.text.get()))
                .starts_with("√")
            ? kTextLeft - kRadicalBearing
            : kTextLeft;
    Show(block.text.get(), left, y);
    PangoLayout* layout = block.text.get();
    const char* text = pango_layout_get_text(layout);
    std::vector<int> indices;
    indices.reserve(2 * block.radicands.size());
    for (const auto& [start, end] : block.radicands) {
      // The sign "√" (3 bytes) stands right before its radicand.
      indices.push_back(start - 3);
      indices.push_back(static_cast<int>(g_utf8_prev_char(text + end) - text));
    }
    const std::vector<CharBox> boxes = CharBoxes(layout, indices);
    for (std::size_t i = 0; i + 1 < boxes.size(); i += 2) {
      const CharBox& sign = boxes[i];
      const CharBox& last = boxes[i + 1];
      const double bar_y =
          y + sign.baseline - radical.ink_top + radical.stroke / 2;
      const double x0 = left + sign.x + radical.ink_right - radical.stroke / 2;
      const double x1 = left + last.x + last.width;
      Rule(x0, x1, bar_y, radical.stroke);
    }
  }

 private:
  static void AppendRuns(const std::vector<NotationRun>& runs,
                         std::string& text, Attributes& attributes,
                         std::vector<std::pair<int, int>>& radicands) {
    for (const NotationRun& run : runs) {
      const auto start = static_cast<guint>(text.size());
      AppendBound(text, run.text);
      const auto end = static_cast<guint>(text.size());
      if (run.style == NotationRun::Style::kSuperscript) {
        PangoAttribute* scale = pango_attr_scale_new(kSuperscriptScale);
        PangoAttribute* rise = pango_attr_rise_new(
            static_cast<int>(kSuperscriptRise * kBodySize * PANGO_SCALE));
        attributes.Add(scale, start, end);
        attributes.Add(rise, start, end);
      } else if (run.style == NotationRun::Style::kRadicand && end > start) {
        radicands.emplace_back(static_cast<int>(start), static_cast<int>(end));
      }
    }
  }

  // The signs × ÷ and √ of the font are full-width glyphs that bring their
  // own side bearings; the blanks beside them are narrowed so that they stand
  // about as far from their neighbours as + and − do.
  static void TightenAroundWideSigns(const std::string& text,
                                     Attributes& attributes) {
    // The blank that ends at byte `end`, a plain or a binding one.
    auto blank_before = [&](std::size_t end, std::size_t* start) {
      for (std::size_t size : {std::size_t{1}, kBindingBlank.size()}) {
        if (end >= size && IsBlank(text, end - size) &&
            (size == 1) == (text[end - size] == ' ')) {
          *start = end - size;
          return true;
        }
      }
      return false;
    };
    auto tighten = [&](std::size_t start, std::size_t end, double by) {
      PangoAttribute* spacing =
          pango_attr_letter_spacing_new(static_cast<int>(-by * PANGO_SCALE));
      attributes.Add(spacing, start, end);
    };
    std::size_t start = 0;
    for (std::string_view sign : {"×", "÷"}) {
      for (std::size_t at = text.find(sign); at != std::string::npos;
           at = text.find(sign, at + 1)) {
        if (blank_before(at, &start)) tighten(start, at, kWideSignBearing);
        const std::size_t after = at + sign.size();
        if (IsBlank(text, after)) {
          const std::size_t size =
              text[after] == ' ' ? 1 : kBindingBlank.size();
          tighten(after, after + size, kWideSignBearing);
        }
      }
    }
    for (std::size_t at = text.find("√"); at != std::string::npos;
         at = text.find("√", at + 1)) {
      if (blank_before(at, &start)) tighten(start, at, kRadicalBearing);
    }
  }

  cairo_t* cr_;
  ContextPtr context_;
};

// The header of the first page, laid out; Show draws it and gives its height.
struct Header {
  LayoutPtr title;
  LayoutPtr info;
  LayoutPtr date;

  double Height() const {
    return Typesetter::Height(title.get()) + kHeaderGap +
           Typesetter::Height(info.get()) + kHeaderGap +
           Typesetter::Height(date.get()) + 2 * kHeaderRuleGap;
  }
};

}  // namespace

bool PaperPrinter::CheckFont(std::string* error) const {
  PangoFontMap* font_map = pango_cairo_font_map_get_default();
  ContextPtr context(pango_font_map_create_context(font_map));
  pango_context_set_language(context.get(), ChineseLanguage());
  FontPtr description = Font(kBodyFont);
  LoadedFontPtr font(
      pango_font_map_load_font(font_map, context.get(), description.get()));
  bool covered = font != nullptr;
  for (const char* p = kChineseSample.data();
       covered && p < kChineseSample.data() + kChineseSample.size();
       p = g_utf8_next_char(p)) {
    covered = pango_font_has_char(font.get(), g_utf8_get_char(p));
  }
  if (!covered) *error = kMissingFont;
  return covered;
}

bool PaperPrinter::Print(const PrintedPaper& paper, std::string* pdf,
                         std::string* error) const {
  pdf->clear();
  if (!CheckFont(error)) return false;

  std::string bytes;
  SurfacePtr surface(cairo_pdf_surface_create_for_stream(
      AppendToString, &bytes, kPageWidth, kPageHeight));
  const std::string title = TitleOf(paper);
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                 title.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR,
                                 "Varneth");
  const std::string created = IsoDateOf(paper.stamp);
  if (!created.empty()) {
    cairo_pdf_surface_set_metadata(
        surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, created.c_str());
  }
  CairoPtr cr(cairo_create(surface.get()));
  cairo_set_source_rgb(cr.get(), 0, 0, 0);
  Typesetter typesetter(cr.get());

  // First pass: lay everything out and give every question its page.
  Header header;
  header.title =
      typesetter.Layout(kTitleFont, title, PANGO_ALIGN_CENTER, kContentWidth);
  header.info = typesetter.Layout(kInfoFont, kInfoLine, PANGO_ALIGN_CENTER,
                                  kContentWidth);
  std::string date_line = DateOf(paper.stamp);
  if (!date_line.empty()) date_line += "    ";
  date_line += "共" + std::to_string(paper.questions.size()) + "题";
  header.date = typesetter.Layout(kBodyFont, date_line, PANGO_ALIGN_CENTER,
                                  kContentWidth);
  const double footer_height =
      Typesetter::Height(typesetter
                             .Layout(kSmallFont, "第 1 页 / 共 1 页",
                                     PANGO_ALIGN_CENTER, kContentWidth)
                             .get());
  const double questions_bottom = kContentBottom - footer_height - kFooterGap;
  const double row_gap = paper.answer_sheet ? kKeyRowGap : kPupilRowGap;

  std::vector<QuestionBlock> blocks;
  blocks.reserve(paper.questions.size());
  double y = kMargin + header.Height();
  int page = 0;
  for (std::size_t i = 0; i < paper.questions.size(); ++i) {
    const std::string* answer = paper.answer_sheet && i < paper.answers.size()
                                    ? &paper.answers[i]
                                    : nullptr;
    if (!MightFitAPage(paper.questions[i])) {
      *error = TooLongMessage(i + 1, paper.questions[i]);
      return false;
    }
    blocks.push_back(typesetter.Question(static_cast<int>(i + 1),
                                         paper.questions[i], answer));
    QuestionBlock& block = blocks.back();
    if (block.height > questions_bottom - kMargin) {
      *error = TooLongMessage(i + 1, paper.questions[i]);
      return false;
    }
    if (y + block.height > questions_bottom && y > kMargin) {
      ++page;
      y = kMargin;
    }
    block.page = page;
    y += block.height + row_gap;
  }
  const int page_count = page + 1;

  // Second pass: draw page by page.
  const RadicalGeometry radical = typesetter.MeasureRadical();
  std::size_t next = 0;
  for (int p = 0; p < page_count; ++p) {
    // Only a question taller than a page could reach past the bottom margin;
    // the clip cuts it there.
    cairo_reset_clip(cr.get());
    cairo_rectangle(cr.get(), kMargin, kMargin, kContentWidth,
                    kContentBottom - kMargin);
    cairo_clip(cr.get());
    y = kMargin;
    if (p == 0) {
      typesetter.Show(header.title.get(), kMargin, y);
      y += Typesetter::Height(header.title.get()) + kHeaderGap;
      typesetter.Show(header.info.get(), kMargin, y);
      y += Typesetter::Height(header.info.get()) + kHeaderGap;
      typesetter.Show(header.date.get(), kMargin, y);
      y += Typesetter::Height(header.date.get()) + kHeaderRuleGap;
      typesetter.Rule(kMargin, kMargin + kContentWidth, y, kRuleWidth);
      y += kHeaderRuleGap;
    }
    for (; next < blocks.size() && blocks[next].page == p; ++next) {
      typesetter.ShowQuestion(blocks[next], radical, y);
      y += blocks[next].height + row_gap;
    }
    const std::string footer = "第 " + std::to_string(p + 1) + " 页 / 共 " +
                               std::to_string(page_count) + " 页";
    typesetter.Show(
        typesetter.Layout(kSmallFont, footer, PANGO_ALIGN_CENTER, kContentWidth)
            .get(),
        kMargin, kContentBottom - footer_height);
    cairo_show_page(cr.get());
  }
  cr.reset();
  cairo_surface_finish(surface.get());
  const cairo_status_t status = cairo_surface_status(surface.get());
  if (status != CAIRO_STATUS_SUCCESS) {
    *error = std::string(kCairoFailed) + cairo_status_to_string(status);
    return false;
  }
  *pdf = std::move(bytes);
  return true;
}
