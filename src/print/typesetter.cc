#include "print/typesetter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "notation/school_signs.h"
#include "print/paper_texts.h"

namespace {

using IterPtr =
    std::unique_ptr<PangoLayoutIter,
                    FreeWith<PangoLayoutIter, pango_layout_iter_free>>;
using AttrListPtr =
    std::unique_ptr<PangoAttrList,
                    FreeWith<PangoAttrList, pango_attr_list_unref>>;
using FontPtr = std::unique_ptr<
    PangoFontDescription,
    FreeWith<PangoFontDescription, pango_font_description_free>>;

// A superscript is set smaller and raised by this part of the body size,
// or higher, to stand this far below the top of a taller base; a subscript
// is lowered by this part.
constexpr double kSuperscriptScale = 0.68;
constexpr double kSuperscriptRise = 0.42;
// A raised block (a stacked exponent) keeps its ink at least this far
// above the baseline.
constexpr double kSuperscriptClearance = 0.25;
constexpr double kSubscriptDrop = 0.2;
// How much narrower the blanks beside the full-width signs × ÷ (both sides)
// and √ (before it) are set, per point of body size: about the side bearing
// the glyph brings.
constexpr double kWideSignBearing = 1.5 / 12;
constexpr double kRadicalBearing = 2.5 / 12;
constexpr double kRadicalStroke = 0.055;  // the bar, per point of size
// A bracket or bar that grows reaches this far beyond what it holds, above
// and below, and the bar of a radical over more than text stands this far
// above it, per point of body size.
constexpr double kGrowthRoom = 0.12;
constexpr double kRadicalRoom = 0.2;
// A radical over a stacked fraction is drawn, not set: a short tick up to
// its middle, a thick stroke down to the bottom of what it holds and a thin
// one up to its bar, at these distances from its left edge per point of
// body size; the sign is as wide as its bar's start.
constexpr double kTickStartX = 0.02;
constexpr double kTickTopX = 0.14;
constexpr double kTickRise = 0.1;
constexpr double kStrokeBottomX = 0.32;
constexpr double kDrawnRadicalWidth = 0.62;
// The small 3 of ∛: its size, the height of its foot above the baseline
// as a part of the sign's height, and how far the sign's tick reaches
// under it, per point of the sign's size.
constexpr double kDegreeScale = 0.5;
constexpr double kDegreeFoot = 0.48;
constexpr double kDegreeOverTick = 0.2;

// A stacked fraction: its parts set this much smaller than the line, its bar
// this high above the baseline (the height of the bar of =), and this much
// longer than the wider part on each side. Each part's ink stands at least
// this far from the bar, and as far from it as the other's, and their line
// boxes do not overlap, so that a reader selects them as two lines.
constexpr double kFractionScale = 0.78;
constexpr double kFractionAxis = 0.30;
constexpr double kFractionGap = 0.12;
constexpr double kFractionOverhang = 0.12;
constexpr double kFractionStroke = 0.05;

// Where a block stands in the text: the object replacement character,
// which Pango gives the block's box.
constexpr std::string_view kPlaceholder = "\uFFFC";
// A blank that binds what stands on either side of it: no line breaks
// there. Pango's break attributes would do the same at a cost linear in the
// text for each of them.
constexpr std::string_view kBindingBlank = "\u00A0";
// The sign whose ink text is taken to reach, in the extent of text.
constexpr std::string_view kTallestText = "(";

double ToPoints(int pango_units) {
  return static_cast<double>(pango_units) / PANGO_SCALE;
}
int ToUnits(double points) { return static_cast<int>(points * PANGO_SCALE); }

// Papers are Simplified Chinese: fonts are chosen, and fall back, for that
// language and its forms of the characters.
PangoLanguage* ChineseLanguage() { return pango_language_from_string("zh-cn"); }

// Noto's CJK faces give the digits and letters of a Latin run (the 2 of
// "x2", the 30 of "sin 30") copies of their own through the feature locl:
// drawn alike, but absent from the font's character map, so that the PDF
// surface reads the whole map to find each copy's character. With locl off a
// digit is the one glyph wherever it stands.
constexpr char kFontFeatures[] = "locl=0";

// Gives `layout` the attributes of `list` and the font features of every
// printed text. REQUIRES: `list` is not shared with another layout.
void SetAttributes(PangoLayout* layout, PangoAttrList* list) {
  pango_attr_list_insert_before(list,
                                pango_attr_font_features_new(kFontFeatures));
  pango_layout_set_attributes(layout, list);
}

FontPtr Font(double size) {
  FontPtr font(pango_font_description_new());
  pango_font_description_set_family(font.get(),
                                    std::string(kFontFamily).c_str());
  pango_font_description_set_size(font.get(), ToUnits(size));
  return font;
}

bool IsBlankAt(std::string_view text, std::size_t at, std::size_t* size) {
  if (text.substr(at, 1) == " ") {
    *size = 1;
    return true;
  }
  if (text.substr(at, kBindingBlank.size()) == kBindingBlank) {
    *size = kBindingBlank.size();
    return true;
  }
  return false;
}

// Appends `piece` to `text` with each blank that directly follows a sign
// (= ≈ + − × ÷) turned into kBindingBlank, so that a long line never breaks
// between a sign and what follows it ("≈ 8.68" or "− 45√93" stays together);
// it breaks before the sign instead.
void AppendBound(std::string& text, std::string_view piece) {
  static constexpr std::array<std::string_view, 6> kSigns = {
      "=", "≈", "+", kMinusSign, kTimesSign, kDivisionSign};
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
  while (boxes.size() < indices.size()) boxes.push_back({});
  return boxes;
}

guint16 Channel(double value) {
  return static_cast<guint16>(std::clamp(value, 0.0, 1.0) * 65535);
}

// Row `i` of `item`, or an empty row where it has none.
const NotationRow& RowOf(const NotationItem& item, std::size_t i) {
  static const NotationRow kNone;
  return i < item.rows.size() ? item.rows[i] : kNone;
}

NotationRow TextRow(std::string_view text) {
  NotationRow row;
  NotationLayout::AddText(row, text);
  return row;
}

std::unique_ptr<TextBlock> CopyOf(const TextBlock& from) {
  auto to = std::make_unique<TextBlock>();
  to->layout.reset(pango_layout_copy(from.layout.get()));
  to->x_offset = from.x_offset;
  to->width = from.width;
  to->height = from.height;
  to->baseline = from.baseline;
  to->ink_top = from.ink_top;
  to->ink_bottom = from.ink_bottom;
  to->bars = from.bars;
  to->strokes = from.strokes;
  for (const TextBlock::Part& part : from.parts) {
    to->parts.push_back({CopyOf(*part.block), part.x, part.y});
  }
  return to;
}

}  // namespace

// Text attributes gathered in any order and handed to Pango sorted by where
// they start: Pango's list finds each one's place by a walk from its end, so
// only attributes in order are added in constant time.
struct RichText::Pending {
  Pending() = default;
  ~Pending() {
    for (PangoAttribute* attribute : attributes) {
      pango_attribute_destroy(attribute);
    }
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  // Takes `attribute` for the bytes [start, end).
  void Add(PangoAttribute* attribute, std::size_t start, std::size_t end) {
    attribute->start_index = static_cast<guint>(start);
    attribute->end_index = static_cast<guint>(end);
    attributes.push_back(attribute);
  }

  // A list of copies of every attribute added here and in `more`.
  AttrListPtr List(const Pending& more) const {
    std::vector<const PangoAttribute*> all(attributes.begin(),
                                           attributes.end());
    all.insert(all.end(), more.attributes.begin(), more.attributes.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const PangoAttribute* a, const PangoAttribute* b) {
                       return a->start_index < b->start_index;
                     });
    AttrListPtr list(pango_attr_list_new());
    for (const PangoAttribute* attribute : all) {
      pango_attr_list_insert(list.get(), pango_attribute_copy(attribute));
    }
    return list;
  }

  std::vector<PangoAttribute*> attributes;
};

RichText::RichText(Typesetter* typesetter, double size)
    : typesetter_(typesetter),
      size_(size),
      pending_(std::make_unique<Pending>()) {}

RichText::RichText(RichText&&) = default;
RichText::~RichText() = default;

void RichText::AddRow(const NotationRow& row, Ink ink, const Blanks& blanks) {
  blanks_ = blanks;
  AddItems(row, ink, false);
}

void RichText::AddPlain(std::string_view text, Ink ink, bool underline) {
  AddText(text, NotationItem::Style::kPlain, ink, underline);
}

RichText::Extent RichText::AddItems(const NotationRow& row, Ink ink,
                                    bool underline) {
  Extent extent;
  for (const NotationItem& item : row) {
    extent = Highest(extent, AddItem(item, ink, underline));
  }
  return extent;
}

RichText::Extent RichText::AddItem(const NotationItem& item, Ink ink,
                                   bool underline) {
  using Kind = NotationItem::Kind;
  switch (item.kind) {
    case Kind::kText:
      return AddText(item.text, item.style, ink, underline);
    case Kind::kFraction:
      return AddFraction(RowOf(item, 0), RowOf(item, 1), ink);
    case Kind::kRadical:
      return AddRadical(item, ink, underline);
    case Kind::kSuperscript:
    case Kind::kSubscript:
      return AddScript(item, ink, underline);
    case Kind::kBrackets: {
      const auto [open, close] = NotationLayout::BracketSigns(item);
      return AddFence(RowOf(item, 0), open, close, ink, underline);
    }
    case Kind::kAbs:
      return AddFence(RowOf(item, 0), "|", "|", ink, underline);
    case Kind::kBox:
    case Kind::kLine:
      return AddBlank(item);
  }
  return {};
}

RichText::Extent RichText::AddText(std::string_view text,
                                   NotationItem::Style style, Ink ink,
                                   bool underline, double scale, double rise) {
  const std::size_t start = text_.size();
  AppendBound(text_, ValidUtf8(text));
  const std::size_t end = text_.size();
  if (end == start) return {};
  if (scale != 1) pending_->Add(pango_attr_scale_new(scale), start, end);
  if (rise != 0) pending_->Add(pango_attr_rise_new(ToUnits(rise)), start, end);
  if (style == NotationItem::Style::kVariable) {
    pending_->Add(pango_attr_style_new(PANGO_STYLE_ITALIC), start, end);
  }
  if (ink.red != 0 || ink.green != 0 || ink.blue != 0) {
    pending_->Add(pango_attr_foreground_new(
                      Channel(ink.red), Channel(ink.green), Channel(ink.blue)),
                  start, end);
  }
  if (underline) {
    pending_->Add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
    pending_->Add(pango_attr_underline_color_new(
                      Channel(ink.red), Channel(ink.green), Channel(ink.blue)),
                  start, end);
  }
  const Typesetter::SignInk& tallest = typesetter_->InkOf(kTallestText, size_);
  return {rise + scale * tallest.above, scale * tallest.below - rise};
}

RichText::Extent RichText::AddFraction(const NotationRow& numerator,
                                       const NotationRow& denominator,
                                       Ink ink) {
  const double part_size = size_ * kFractionScale;
  std::unique_ptr<TextBlock> top = Block(numerator, part_size, ink);
  std::unique_ptr<TextBlock> bottom = Block(denominator, part_size, ink);
  if (top == nullptr || bottom == nullptr) return {};
  const double axis = kFractionAxis * size_;
  const double overhang = kFractionOverhang * size_;
  const double width = std::max(top->width, bottom->width) + 2 * overhang;
  // The ink of each part as far from the bar as the other's: at least the
  // gap, and enough that their line boxes meet at most.
  const double gap =
      std::max(kFractionGap * size_,
               (top->height - top->ink_bottom + bottom->ink_top) / 2);
  const double top_y = -axis - gap - top->ink_bottom;
  const double bottom_y = -axis + gap - bottom->ink_top;
  const Extent logical{-top_y, bottom_y + bottom->height};
  const Extent ink_extent{axis + gap + top->ink_bottom - top->ink_top,
                          gap - axis + bottom->ink_bottom - bottom->ink_top};
  PendingObject object;
  object.bars.push_back({overhang / 2, width - overhang / 2, -axis,
                         kFractionStroke * size_, ink});
  const double top_x = (width - top->width) / 2 - top->x_offset;
  const double bottom_x = (width - bottom->width) / 2 - bottom->x_offset;
  object.parts.push_back({std::move(top), top_x, top_y});
  object.parts.push_back({std::move(bottom), bottom_x, bottom_y});
  AddObject(std::move(object), width, logical, ink_extent);
  return ink_extent;
}

RichText::Extent RichText::AddRadical(const NotationItem& item, Ink ink,
                                      bool underline) {
  const NotationRow& radicand = RowOf(item, 0);
  const bool drawn = NotationLayout::Stacks(radicand);
  // The degree of ∛ goes before the sign; its place waits for the sign's.
  std::size_t degree_at = std::string::npos;
  if (!item.text.empty()) {
    degree_at = text_.size();
    text_ += kPlaceholder;
  } else if (!drawn && !text_.empty() && text_.back() != ' ' &&
             !std::string_view(text_).ends_with(kBindingBlank)) {
    // After a coefficient or a bracket the sign's side bearing goes, as
    // it goes from a blank before it.
    Shape(text_.size(), -kRadicalBearing * size_, {}, {});
    text_ += kPlaceholder;
  }
  const std::size_t sign = text_.size();
  if (drawn) {
    text_ += kPlaceholder;
  } else {
    AddText(kRadicalSign, NotationItem::Style::kPlain, ink, underline);
  }
  const std::size_t start = text_.size();
  const Extent inside = AddItems(radicand, ink, underline);
  const std::size_t end = text_.size();
  Radicand bar;
  bar.sign = static_cast<int>(sign);
  bar.start = static_cast<int>(start);
  bar.end = static_cast<int>(end);
  bar.ink = ink;
  Extent extent = inside;
  // Where the degree's foot and right edge stand, from the baseline and the
  // sign's left edge.
  double foot = 0;
  double degree_right = 0;
  double degree_size = size_ * kDegreeScale;
  if (drawn) {
    const double stroke = kRadicalStroke * size_;
    const double top = inside.above + kRadicalRoom * size_;
    const double bottom = inside.below;
    const double tick = (top - bottom) / 2;
    PendingObject object;
    object.index = static_cast<int>(sign);
    const std::pair<double, double> points[] = {
        {kTickStartX * size_, -(tick - kTickRise * size_)},
        {kTickTopX * size_, -tick},
        {kStrokeBottomX * size_, bottom},
        {kDrawnRadicalWidth * size_, -top + stroke / 2}};
    object.strokes.push_back({{points[0], points[1]}, stroke, ink});
    object.strokes.push_back({{points[1], points[2]}, 2 * stroke, ink});
    object.strokes.push_back({{points[2], points[3]}, stroke, ink});
    extent = Highest(extent, {top, bottom + stroke});
    Shape(sign, kDrawnRadicalWidth * size_, extent, extent);
    objects_.push_back(std::move(object));
    bar.left = kDrawnRadicalWidth * size_ - stroke / 2;
    bar.top = top;
    bar.stroke = stroke;
    foot = tick + kTickRise * size_;
    degree_right = kTickTopX * size_;
  } else {
    // Over raised exponents the sign rises, and its bar with it, to stand
    // clear of them.
    const Typesetter::SignInk& glyph = typesetter_->InkOf(kRadicalSign, size_);
    double rise = 0;
    if (!NotationLayout::IsFlat(radicand)) {
      rise = std::max(0.0, inside.above + kRadicalRoom * size_ - glyph.above);
      if (rise > 0)
        pending_->Add(pango_attr_rise_new(ToUnits(rise)), sign, start);
    }
    bar.stroke = kRadicalStroke * size_;
    bar.left = glyph.right - bar.stroke / 2;
    bar.top = rise + glyph.above;
    extent = Highest(extent, {rise + glyph.above, glyph.below - rise});
    foot = rise + kDegreeFoot * glyph.above;
    degree_right = glyph.left + kDegreeOverTick * size_;
  }
  if (end > start) radicands_.push_back(bar);
  if (degree_at == std::string::npos) return extent;
  // The small degree stands over the sign's tick, which reaches under it.
  std::unique_ptr<TextBlock> degree =
      Block(TextRow(item.text), degree_size, ink);
  PendingObject object;
  object.index = static_cast<int>(degree_at);
  double width = 0;
  Extent logical;
  Extent ink_extent;
  if (degree != nullptr) {
    width = std::max(0.0, degree->width - degree_right);
    const double y = -foot - degree->ink_bottom;
    logical = {-y, std::max(0.0, y + degree->height)};
    ink_extent = {foot + degree->ink_bottom - degree->ink_top, -foot};
    const double x = width + degree_right - degree->width;
    object.parts.push_back({std::move(degree), x, y});
  }
  Shape(degree_at, width, logical, ink_extent);
  objects_.push_back(std::move(object));
  return Highest(extent, ink_extent);
}

RichText::Extent RichText::AddScript(const NotationItem& item, Ink ink,
                                     bool underline) {
  const Extent base = AddItems(RowOf(item, 0), ink, underline);
  const NotationRow& script = RowOf(item, 1);
  // A superscript rises by as much as its base stands higher than text.
  const Typesetter::SignInk& tallest = typesetter_->InkOf(kTallestText, size_);
  const double rise =
      item.kind == NotationItem::Kind::kSuperscript
          ? kSuperscriptRise * size_ + std::max(0.0, base.above - tallest.above)
          : -kSubscriptDrop * size_;
  if (NotationLayout::IsFlat(script)) {
    Extent extent = base;
    for (const NotationItem& text : script) {
      extent = Highest(extent, AddText(text.text, text.style, ink, underline,
                                       kSuperscriptScale, rise));
    }
    return extent;
  }
  std::unique_ptr<TextBlock> block =
      Block(script, size_ * kSuperscriptScale, ink);
  if (block == nullptr) return base;
  double lift = rise;
  if (item.kind == NotationItem::Kind::kSuperscript) {
    lift = std::max(rise, kSuperscriptClearance * size_ + block->ink_bottom -
                              block->baseline);
  }
  const double y = -lift - block->baseline;
  const Extent logical{-y, y + block->height};
  const Extent ink_extent{-y - block->ink_top, y + block->ink_bottom};
  const double width = block->width;
  PendingObject object;
  object.parts.push_back({std::move(block), 0, y});
  AddObject(std::move(object), width, logical, ink_extent);
  return Highest(base, ink_extent);
}

RichText::Extent RichText::AddFence(const NotationRow& inside,
                                    std::string_view open,
                                    std::string_view close, Ink ink,
                                    bool underline) {
  const std::size_t open_at = text_.size();
  AddText(open, NotationItem::Style::kPlain, ink, underline);
  const std::size_t open_end = text_.size();
  const Extent held = AddItems(inside, ink, underline);
  const std::size_t close_at = text_.size();
  AddText(close, NotationItem::Style::kPlain, ink, underline);
  const Typesetter::SignInk& glyph = typesetter_->InkOf(open, size_);
  const Extent extent = Highest(held, {glyph.above, glyph.below});
  if (!NotationLayout::Stacks(inside)) return extent;
  // Around a stacked fraction the signs grow, centred on what they hold.
  const double need = held.above + held.below + 2 * kGrowthRoom * size_;
  const double growth = std::max(1.0, need / (glyph.above + glyph.below));
  const double rise =
      (held.above - held.below) / 2 - growth * (glyph.above - glyph.below) / 2;
  Resize(open_at, open_end, size_ * growth, rise);
  Resize(close_at, text_.size(), size_ * growth, rise);
  return Highest(extent,
                 {growth * glyph.above + rise, growth * glyph.below - rise});
}

RichText::Extent RichText::AddBlank(const NotationItem& item) {
  const bool line = item.kind == NotationItem::Kind::kLine;
  const bool shown = !item.rows.empty() && blanks_.show_answers;
  if (!line) return AddBracket(item.rows.empty() ? nullptr : &item.rows[0]);
  if (!item.text.empty()) {
    AddText(item.text, NotationItem::Style::kVariable, kBlackInk, false);
    AddPlain(" = ", kBlackInk);
  }
  if (!shown) {
    return AddText(blanks_.line, NotationItem::Style::kPlain, kBlackInk, false);
  }
  // A stacked answer stands on no line: it would run through it.
  const NotationRow& answer = item.rows[0];
  return AddItems(answer, blanks_.answer_ink,
                  blanks_.underline_answers && !NotationLayout::Stacks(answer));
}

RichText::Extent RichText::AddBracket(const NotationRow* answer) {
  Extent extent =
      AddText(kBracketOpen, NotationItem::Style::kPlain, kBlackInk, false);
  // As wide as the empty bracket or as its answer, whichever is wider, the
  // answer centred: what follows the bracket then stands alike whether the
  // answer is shown or not.
  LayoutPtr empty =
      typesetter_->Layout(kBracketRoom, size_, PANGO_ALIGN_LEFT, -1);
  std::unique_ptr<TextBlock> block =
      answer != nullptr ? Block(*answer, size_, blanks_.answer_ink) : nullptr;
  const double width = std::max(Typesetter::Width(empty.get()),
                                block != nullptr ? block->width : 0.0);
  PendingObject object;
  Extent logical;
  Extent ink;
  if (block != nullptr && blanks_.show_answers) {
    logical = {block->baseline, block->height - block->baseline};
    ink = {block->baseline - block->ink_top,
           block->ink_bottom - block->baseline};
    const double x = (width - block->width) / 2;
    const double y = -block->baseline;
    object.parts.push_back({std::move(block), x, y});
  }
  AddObject(std::move(object), width, logical, ink);
  extent = Highest(extent, ink);
  return Highest(extent, AddText(kBracketClose, NotationItem::Style::kPlain,
                                 kBlackInk, false));
}

std::unique_ptr<TextBlock> RichText::Block(const NotationRow& row, double size,
                                           Ink ink) {
  RichText part = typesetter_->Text(size);
  part.blanks_ = blanks_;
  part.AddItems(row, ink, false);
  return part.Build(-1);
}

void RichText::AddObject(PendingObject object, double width, Extent logical,
                         Extent ink) {
  object.index = static_cast<int>(text_.size());
  text_ += kPlaceholder;
  Shape(static_cast<std::size_t>(object.index), width, logical, ink);
  objects_.push_back(std::move(object));
}

void RichText::Shape(std::size_t index, double width, Extent logical,
                     Extent ink) {
  PangoRectangle logical_box{0, ToUnits(-logical.above), ToUnits(width),
                             ToUnits(logical.above + logical.below)};
  PangoRectangle ink_box{0, ToUnits(-ink.above), ToUnits(width),
                         ToUnits(ink.above + ink.below)};
  pending_->Add(pango_attr_shape_new(&ink_box, &logical_box), index,
                index + kPlaceholder.size());
}

void RichText::Resize(std::size_t start, std::size_t end, double size,
                      double rise) {
  pending_->Add(pango_attr_size_new(ToUnits(size)), start, end);
  if (rise != 0) pending_->Add(pango_attr_rise_new(ToUnits(rise)), start, end);
}

LayoutPtr RichText::MakeLayout(double width) {
  LayoutPtr layout = typesetter_->Layout(text_, size_, PANGO_ALIGN_LEFT, width);
  // The signs × ÷ and √ of the font are full-width glyphs that bring their
  // own side bearings; the blanks beside them are narrowed so that they stand
  // about as far from their neighbours as + and − do.
  Pending spacing;
  auto tighten = [&](std::size_t start, std::size_t size, double by) {
    spacing.Add(pango_attr_letter_spacing_new(ToUnits(-by * size_)), start,
                start + size);
  };
  const std::string_view text = text_;
  std::size_t size = 0;
  for (std::string_view sign : {kTimesSign, kDivisionSign, kRadicalSign}) {
    const bool radical = sign == kRadicalSign;
    for (std::size_t at = text.find(sign); at != std::string_view::npos;
         at = text.find(sign, at + 1)) {
      for (std::size_t before : {std::size_t{1}, kBindingBlank.size()}) {
        if (at >= before && IsBlankAt(text, at - before, &size) &&
            size == before) {
          tighten(at - before, size,
                  radical ? kRadicalBearing : kWideSignBearing);
        }
      }
      if (!radical && IsBlankAt(text, at + sign.size(), &size)) {
        tighten(at + sign.size(), size, kWideSignBearing);
      }
    }
  }
  AttrListPtr list = pending_->List(spacing);
  SetAttributes(layout.get(), list.get());
  return layout;
}

double RichText::NaturalWidth() {
  if (text_.empty()) return 0;
  return Typesetter::Width(MakeLayout(-1).get());
}

std::unique_ptr<TextBlock> RichText::Build(double width) {
  if (text_.empty()) return nullptr;
  auto block = std::make_unique<TextBlock>();
  block->layout = MakeLayout(width);
  block->width = Typesetter::Width(block->layout.get());
  block->height = Typesetter::Height(block->layout.get());
  block->baseline = ToPoints(pango_layout_get_baseline(block->layout.get()));
  PangoRectangle ink;
  pango_layout_get_extents(block->layout.get(), &ink, nullptr);
  block->ink_top = ToPoints(ink.y);
  block->ink_bottom = ToPoints(ink.y + ink.height);
  // A text that opens with the radical sign starts by its side bearing
  // further left, so that it stands as close to its neighbour as any other.
  if (std::string_view(text_).starts_with(kRadicalSign)) {
    block->x_offset = -kRadicalBearing * size_;
  }
  std::vector<int> indices;
  indices.reserve(2 * radicands_.size() + objects_.size());
  for (const Radicand& radicand : radicands_) {
    indices.push_back(radicand.sign);
    indices.push_back(static_cast<int>(
        g_utf8_prev_char(text_.c_str() + radicand.end) - text_.c_str()));
  }
  for (const PendingObject& object : objects_) {
    indices.push_back(object.index);
  }
  std::vector<int> sorted = indices;
  std::sort(sorted.begin(), sorted.end());
  const std::vector<CharBox> boxes = CharBoxes(block->layout.get(), sorted);
  auto box_of = [&](int index) {
    return boxes[static_cast<std::size_t>(
        std::lower_bound(sorted.begin(), sorted.end(), index) -
        sorted.begin())];
  };
  const double x0 = block->x_offset;
  for (const Radicand& radicand : radicands_) {
    const CharBox sign = box_of(radicand.sign);
    const CharBox last = box_of(static_cast<int>(
        g_utf8_prev_char(text_.c_str() + radicand.end) - text_.c_str()));
    TextBlock::Bar bar;
    bar.stroke = radicand.stroke;
    bar.y = sign.baseline - radicand.top + bar.stroke / 2;
    bar.x0 = x0 + sign.x + radicand.left;
    bar.x1 = x0 + last.x + last.width;
    bar.ink = radicand.ink;
    block->bars.push_back(bar);
  }
  // Each build keeps its own copy of the parts, so that the text can be
  // built again at another width.
  for (const PendingObject& object : objects_) {
    const CharBox box = box_of(object.index);
    for (TextBlock::Bar bar : object.bars) {
      bar.x0 += x0 + box.x;
      bar.x1 += x0 + box.x;
      bar.y += box.baseline;
      block->bars.push_back(bar);
    }
    for (const TextBlock::Part& part : object.parts) {
      block->parts.push_back(
          {CopyOf(*part.block), x0 + box.x + part.x, box.baseline + part.y});
    }
    for (TextBlock::Stroke stroke : object.strokes) {
      for (auto& [x, y] : stroke.points) {
        x += x0 + box.x;
        y += box.baseline;
      }
      block->strokes.push_back(std::move(stroke));
    }
  }
  return block;
}

Typesetter::Typesetter(cairo_t* cr)
    : cr_(cr), context_(pango_cairo_create_context(cr)) {
  pango_context_set_language(context_.get(), ChineseLanguage());
}

LayoutPtr Typesetter::Layout(std::string_view text, double size,
                             PangoAlignment alignment, double width) {
  LayoutPtr layout(pango_layout_new(context_.get()));
  FontPtr font = Font(size);
  pango_layout_set_font_description(layout.get(), font.get());
  pango_layout_set_width(layout.get(), width < 0 ? -1 : ToUnits(width));
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout.get(), alignment);
  AttrListPtr list(pango_attr_list_new());
  SetAttributes(layout.get(), list.get());
  pango_layout_set_text(layout.get(), text.data(),
                        static_cast<int>(text.size()));
  return layout;
}

double Typesetter::Height(PangoLayout* layout) {
  int width = 0;
  int height = 0;
  pango_layout_get_size(layout, &width, &height);
  return ToPoints(height);
}

double Typesetter::Width(PangoLayout* layout) {
  int width = 0;
  int height = 0;
  pango_layout_get_size(layout, &width, &height);
  return ToPoints(width);
}

void Typesetter::Show(PangoLayout* layout, double x, double y, Ink ink) {
  cairo_set_source_rgb(cr_, ink.red, ink.green, ink.blue);
  cairo_move_to(cr_, x, y);
  pango_cairo_show_layout(cr_, layout);
}

void Typesetter::ShowTurned(PangoLayout* layout, double x, double y) {
  cairo_save(cr_);
  cairo_translate(cr_, x, y);
  cairo_rotate(cr_, -G_PI / 2);
  cairo_set_source_rgb(cr_, 0, 0, 0);
  cairo_move_to(cr_, 0, 0);
  pango_cairo_update_layout(cr_, layout);
  pango_cairo_show_layout(cr_, layout);
  cairo_restore(cr_);
}

void Typesetter::Draw(const TextBlock& block, double x, double y) {
  Show(block.layout.get(), x + block.x_offset, y);
  for (const TextBlock::Bar& bar : block.bars) {
    Rule(x + bar.x0, y + bar.y, x + bar.x1, y + bar.y, bar.stroke, bar.ink);
  }
  for (const TextBlock::Stroke& stroke : block.strokes) {
    cairo_set_source_rgb(cr_, stroke.ink.red, stroke.ink.green,
                         stroke.ink.blue);
    cairo_set_line_width(cr_, stroke.width);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    for (std::size_t i = 0; i < stroke.points.size(); ++i) {
      const auto [px, py] = stroke.points[i];
      if (i == 0) {
        cairo_move_to(cr_, x + px, y + py);
      } else {
        cairo_line_to(cr_, x + px, y + py);
      }
    }
    cairo_stroke(cr_);
  }
  for (const TextBlock::Part& part : block.parts) {
    Draw(*part.block, x + part.x, y + part.y);
  }
}

void Typesetter::Rule(double x0, double y0, double x1, double y1, double width,
                      Ink ink) {
  cairo_set_source_rgb(cr_, ink.red, ink.green, ink.blue);
  cairo_set_line_width(cr_, width);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(cr_, x0, y0);
  cairo_line_to(cr_, x1, y1);
  cairo_stroke(cr_);
}

void Typesetter::Curve(double x0, double y0, double cx0, double cy0, double cx1,
                       double cy1, double x1, double y1, double width,
                       Ink ink) {
  cairo_set_source_rgb(cr_, ink.red, ink.green, ink.blue);
  cairo_set_line_width(cr_, width);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr_, x0, y0);
  cairo_curve_to(cr_, cx0, cy0, cx1, cy1, x1, y1);
  cairo_stroke(cr_);
}

void Typesetter::DashedRule(double x0, double y0, double x1, double y1,
                            double width, double dash) {
  cairo_save(cr_);
  cairo_set_dash(cr_, &dash, 1, 0);
  Rule(x0, y0, x1, y1, width);
  cairo_restore(cr_);
}

const Typesetter::SignInk& Typesetter::InkOf(std::string_view sign,
                                             double size) {
  std::pair<std::string, double> key(sign, size);
  auto found = signs_.find(key);
  if (found != signs_.end()) return found->second;
  LayoutPtr layout = Layout(sign, size, PANGO_ALIGN_LEFT, -1);
  PangoRectangle ink;
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), &ink, &logical);
  const int baseline = pango_layout_get_baseline(layout.get());
  SignInk extents;
  extents.left = ToPoints(ink.x - logical.x);
  extents.right = ToPoints(ink.x + ink.width - logical.x);
  extents.above = ToPoints(baseline - ink.y);
  extents.below = ToPoints(ink.y + ink.height - baseline);
  return signs_.emplace(std::move(key), extents).first->second;
}

std::string ValidUtf8(std::string_view text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return std::string(text);
  }
  gchar* valid =
      g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}
