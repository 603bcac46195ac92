// The glyphs Typesetter's layouts are shaped with: a character is drawn by
// one glyph of the font wherever it stands, so that a PDF maps every glyph
// it embeds straight to its character.

#include "print/typesetter.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using SurfacePtr =
    std::unique_ptr<cairo_surface_t,
                    FreeWith<cairo_surface_t, cairo_surface_destroy>>;
using CairoPtr = std::unique_ptr<cairo_t, FreeWith<cairo_t, cairo_destroy>>;

// The glyphs of the first line of `layout`, in order.
std::vector<PangoGlyph> GlyphsOf(PangoLayout* layout) {
  std::vector<PangoGlyph> glyphs;
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  if (line == nullptr) return glyphs;
  for (GSList* run = line->runs; run != nullptr; run = run->next) {
    const auto* item = static_cast<const PangoGlyphItem*>(run->data);
    for (int i = 0; i < item->glyphs->num_glyphs; ++i) {
      glyphs.push_back(item->glyphs->glyphs[i].glyph);
    }
  }
  return glyphs;
}

class TypesetterTest : public testing::Test {
 protected:
  TypesetterTest()
      : surface_(
            cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr)),
        cr_(cairo_create(surface_.get())),
        typesetter_(cr_.get()) {}

  // The last glyph of `text` as a plain layout or, when `rich`, as a built
  // rich text; 0 when it has none.
  PangoGlyph LastGlyph(const std::string& text, bool rich) {
    std::vector<PangoGlyph> glyphs;
    if (rich) {
      RichText rich_text = typesetter_.Text(12);
      rich_text.AddPlain(text, kBlackInk);
      std::unique_ptr<TextBlock> block = rich_text.Build(-1);
      if (block != nullptr) glyphs = GlyphsOf(block->layout.get());
    } else {
      LayoutPtr layout = typesetter_.Layout(text, 12, PANGO_ALIGN_LEFT, -1);
      glyphs = GlyphsOf(layout.get());
    }
    return glyphs.empty() ? 0 : glyphs.back();
  }

  SurfacePtr surface_;
  CairoPtr cr_;
  Typesetter typesetter_;
};

TEST_F(TypesetterTest, DigitIsOneGlyphBesideLettersAndBesideChinese) {
  struct Case {
    std::string text;   // ends in `digit`, set in a run of Latin letters
    std::string digit;  // as it stands after a Chinese character
  };
  const std::vector<Case> cases = {
      {"x2", "2"},    {"3x + 7", "7"}, {"sin 30", "0"},
      {"log 8", "8"}, {"lg 5", "5"},   {"cos(60", "0"},
  };
  for (bool rich : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text + (rich ? " (rich text)" : " (layout)"));
      const PangoGlyph beside_chinese = LastGlyph("第" + c.digit, rich);
      ASSERT_NE(beside_chinese, 0u);
      EXPECT_EQ(LastGlyph(c.text, rich), beside_chinese);
    }
  }
}

}  // namespace
