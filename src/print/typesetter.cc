#include "print/typesetter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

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

// A superscript is set smaller and raised by this part of the body size.
constexpr double kSuperscriptScale = 0.68;
constexpr double kSuperscriptRise = 0.42;
// How much narrower the blanks beside the full-width signs × ÷ (both sides)
// and √ (before it) are set, per point of body size: about the side bearing
// the glyph brings.
constexpr double kWideSignBearing = 1.5 / 12;
constexpr double kRadicalBearing = 2.5 / 12;
constexpr double kRadicalStroke = 0.055;  // the bar, per point of size

// A stacked fraction: its parts set this much smaller than the line, its bar
// this high above the baseline (the height of the bar of =), this far from
// each part and this much longer than the wider part on each side.
constexpr double kFractionScale = 0.78;
constexpr double kFractionAxis = 0.30;
constexpr double kFractionGap = 0.12;
constexpr double kFractionOverhang = 0.12;
constexpr double kFractionStroke = 0.05;

// Where a stacked fraction stands in the text: the object replacement
// character, which Pango gives the fraction's box.
constexpr std::string_view kPlaceholder = "\uFFFC";
// A blank that binds what stands on either side of it: no line breaks
// there. Pango's break attributes would do the same at a cost linear in the
// text for each of them.
constexpr std::string_view kBindingBlank = "\u00A0";
constexpr std::string_view kRadicalSign = "√";

double ToPoints(int pango_units) {
  return static_cast<double>(pango_units) / PANGO_SCALE;
}
int ToUnits(double points) { return static_cast<int>(points * PANGO_SCALE); }

// Papers are Simplified Chinese: fonts are chosen, and fall back, for that
// language and its forms of the characters.
PangoLanguage* ChineseLanguage() { return pango_language_from_string("zh-cn"); }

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
  while (boxes.size() < indices.size()) boxes.push_back({});
  return boxes;
}

guint16 Channel(double value) {
  return static_cast<guint16>(std::clamp(value, 0.0, 1.0) * 65535);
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

void RichText::AddRuns(const std::vector<NotationRun>& runs, Ink ink,
                       bool underline) {
  const std::size_t first = text_.size();
  for (const NotationRun& run : runs) {
    const std::size_t start = text_.size();
    AppendBound(text_, ValidUtf8(run.text));
    const std::size_t end = text_.size();
    if (run.style == NotationRun::Style::kSuperscript) {
      pending_->Add(pango_attr_scale_new(kSuperscriptScale), start, end);
      pending_->Add(pango_attr_rise_new(ToUnits(kSuperscriptRise * size_)),
                    start, end);
    } else if (run.style == NotationRun::Style::kRadicand && end > start &&
               std::string_view(text_).substr(0, start).ends_with(
                   kRadicalSign)) {
      radicands_.push_back(
          {static_cast<int>(start), static_cast<int>(end), ink});
    }
  }
  const std::size_t last = text_.size();
  if (last == first) return;
  if (ink.red != 0 || ink.green != 0 || ink.blue != 0) {
    pending_->Add(pango_attr_foreground_new(
                      Channel(ink.red), Channel(ink.green), Channel(ink.blue)),
                  first, last);
  }
  if (underline) {
    pending_->Add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), first,
                  last);
    pending_->Add(pango_attr_underline_color_new(
                      Channel(ink.red), Channel(ink.green), Channel(ink.blue)),
                  first, last);
  }
}

void RichText::AddPlain(std::string_view text, Ink ink, bool underline) {
  AddRuns({{NotationRun::Style::kPlain, std::string(text)}}, ink, underline);
}

void RichText::AddParts(const std::vector<AnswerPart>& terms, Ink ink,
                        bool underline) {
  for (const AnswerPart& term : terms) {
    if (term.stacked) {
      AddFraction(term.numerator, term.denominator, ink);
    } else {
      AddRuns(term.runs, ink, underline);
    }
  }
}

void RichText::AddFraction(const std::vector<NotationRun>& numerator,
                           std::string_view denominator, Ink ink) {
  const double part_size = size_ * kFractionScale;
  RichText top = typesetter_->Text(part_size);
  top.AddRuns(numerator, ink);
  RichText bottom = typesetter_->Text(part_size);
  bottom.AddPlain(denominator, ink);
  PendingFraction fraction;
  fraction.numerator = top.Build(-1);
  fraction.denominator = bottom.Build(-1);
  fraction.ink = ink;
  if (fraction.numerator == nullptr || fraction.denominator == nullptr) return;
  const double width =
      std::max(fraction.numerator->width, fraction.denominator->width) +
      2 * kFractionOverhang * size_;
  const double above =
      kFractionAxis * size_ + kFractionGap * size_ + fraction.numerator->height;
  const double height = fraction.numerator->height +
                        fraction.denominator->height + 2 * kFractionGap * size_;
  PangoRectangle box{0, ToUnits(-above), ToUnits(width), ToUnits(height)};
  fraction.index = static_cast<int>(text_.size());
  text_ += kPlaceholder;
  pending_->Add(pango_attr_shape_new(&box, &box),
                static_cast<std::size_t>(fraction.index), text_.size());
  fractions_.push_back(std::move(fraction));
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
  for (std::string_view sign : {"×", "÷", "√"}) {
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
  pango_layout_set_attributes(layout.get(), list.get());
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
  // A text that opens with the radical sign starts by its side bearing
  // further left, so that it stands as close to its neighbour as any other.
  if (std::string_view(text_).starts_with(kRadicalSign)) {
    block->x_offset = -kRadicalBearing * size_;
  }
  std::vector<int> indices;
  indices.reserve(2 * radicands_.size() + fractions_.size());
  for (const Radicand& radicand : radicands_) {
    indices.push_back(radicand.start - static_cast<int>(kRadicalSign.size()));
    indices.push_back(static_cast<int>(
        g_utf8_prev_char(text_.c_str() + radicand.end) - text_.c_str()));
  }
  for (const PendingFraction& fraction : fractions_) {
    indices.push_back(fraction.index);
  }
  std::vector<int> sorted = indices;
  std::sort(sorted.begin(), sorted.end());
  const std::vector<CharBox> boxes = CharBoxes(block->layout.get(), sorted);
  auto box_of = [&](int index) {
    return boxes[static_cast<std::size_t>(
        std::lower_bound(sorted.begin(), sorted.end(), index) -
        sorted.begin())];
  };
  const Typesetter::Radical& radical = typesetter_->RadicalAt(size_);
  const double x0 = block->x_offset;
  for (std::size_t i = 0; i < radicands_.size(); ++i) {
    const CharBox sign = box_of(indices[2 * i]);
    const CharBox last = box_of(indices[2 * i + 1]);
    TextBlock::Bar bar;
    bar.y = sign.baseline - radical.ink_top + radical.stroke / 2;
    bar.x0 = x0 + sign.x + radical.ink_right - radical.stroke / 2;
    bar.x1 = x0 + last.x + last.width;
    bar.stroke = radical.stroke;
    bar.ink = radicands_[i].ink;
    block->bars.push_back(bar);
  }
  for (PendingFraction& pending : fractions_) {
    const CharBox box = box_of(pending.index);
    TextBlock::Fraction fraction;
    const double axis = box.baseline - kFractionAxis * size_;
    const double gap = kFractionGap * size_;
    fraction.bar.x0 = x0 + box.x + kFractionOverhang * size_ / 2;
    fraction.bar.x1 = x0 + box.x + box.width - kFractionOverhang * size_ / 2;
    fraction.bar.y = axis;
    fraction.bar.stroke = kFractionStroke * size_;
    fraction.bar.ink = pending.ink;
    fraction.numerator_x = x0 + box.x +
                           (box.width - pending.numerator->width) / 2 -
                           pending.numerator->x_offset;
    fraction.numerator_y = axis - gap - pending.numerator->height;
    fraction.denominator_x =
        x0 + box.x + (box.width - pending.denominator->width) / 2;
    fraction.denominator_y = axis + gap;
    // Each build keeps its own copy of the parts, so that the text can be
    // built again at another width.
    fraction.numerator = std::make_unique<TextBlock>();
    fraction.denominator = std::make_unique<TextBlock>();
    for (auto [from, to] :
         {std::pair{pending.numerator.get(), fraction.numerator.get()},
          std::pair{pending.denominator.get(), fraction.denominator.get()}}) {
      to->layout.reset(pango_layout_copy(from->layout.get()));
      to->x_offset = from->x_offset;
      to->width = from->width;
      to->height = from->height;
      to->bars = from->bars;
    }
    block->fractions.push_back(std::move(fraction));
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
  for (const TextBlock::Fraction& fraction : block.fractions) {
    Draw(*fraction.numerator, x + fraction.numerator_x,
         y + fraction.numerator_y);
    Draw(*fraction.denominator, x + fraction.denominator_x,
         y + fraction.denominator_y);
    const TextBlock::Bar& bar = fraction.bar;
    Rule(x + bar.x0, y + bar.y, x + bar.x1, y + bar.y, bar.stroke, bar.ink);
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

void Typesetter::DashedRule(double x0, double y0, double x1, double y1,
                            double width, double dash) {
  cairo_save(cr_);
  cairo_set_dash(cr_, &dash, 1, 0);
  Rule(x0, y0, x1, y1, width);
  cairo_restore(cr_);
}

const Typesetter::Radical& Typesetter::RadicalAt(double size) {
  auto found = radicals_.find(size);
  if (found != radicals_.end()) return found->second;
  LayoutPtr sign = Layout(kRadicalSign, size, PANGO_ALIGN_LEFT, -1);
  PangoRectangle ink;
  PangoRectangle logical;
  pango_layout_get_extents(sign.get(), &ink, &logical);
  const int baseline = pango_layout_get_baseline(sign.get());
  Radical radical;
  radical.ink_right = ToPoints(ink.x + ink.width - logical.x);
  radical.ink_top = ToPoints(baseline - ink.y);
  radical.stroke = kRadicalStroke * size;
  return radicals_.emplace(size, radical).first->second;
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
