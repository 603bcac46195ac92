// Tests of the one place that decodes UTF-8 and says what a character is:
// well-formed and ill-formed sequences, the kinds of characters that do not
// show as themselves, and the columns a terminal gives a text.

#include "text/unicode_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using Kind = UnicodeText::Kind;

// Stands in a decoding for one maximal ill-formed subpart.
constexpr char32_t kBad = 0xFFFFFFFF;

// The code points NextCodePoint reads from `text` one after another, kBad
// for each ill-formed subpart; every call must move on by at least a byte.
std::vector<char32_t> Decode(std::string_view text) {
  std::vector<char32_t> decoded;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t before = pos;
    char32_t c = 0;
    const bool well_formed = UnicodeText::NextCodePoint(text, &pos, &c);
    EXPECT_GT(pos, before) << "stuck in " << text;
    if (pos <= before) break;
    decoded.push_back(well_formed ? c : kBad);
  }
  return decoded;
}

struct DecodeCase {
  std::string what;
  std::string bytes;
  std::vector<char32_t> decoded;
};

TEST(UnicodeTextTest, DecodesWellFormedUtf8AndSplitsIllFormedSequences) {
  const DecodeCase cases[] = {
      {"empty", "", {}},
      {"ASCII", "a1 ", {'a', '1', ' '}},
      {"NUL is a character", std::string("a\0b", 3), {'a', 0, 'b'}},
      {"Chinese", "张三", {0x5F20, 0x4E09}},
      {"two-byte ends", "\xC2\x80\xDF\xBF", {0x80, 0x7FF}},
      {"three-byte ends", "\xE0\xA0\x80\xEF\xBF\xBF", {0x800, 0xFFFF}},
      {"four-byte ends",
       "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       {0x10000, 0x10FFFF}},
      {"beside the surrogates", "\xED\x9F\xBF\xEE\x80\x80", {0xD7FF, 0xE000}},
      // Overlong forms: every byte on its own.
      {"overlong slash", "\xC0\xAF", {kBad, kBad}},
      {"overlong two-byte", "\xC1\xBF", {kBad, kBad}},
      {"overlong three-byte", "\xE0\x80\xAF", {kBad, kBad, kBad}},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", {kBad, kBad, kBad, kBad}},
      // Surrogates, and what lies beyond U+10FFFF.
      {"high surrogate", "\xED\xA0\x80", {kBad, kBad, kBad}},
      {"low surrogate", "a\xED\xBF\xBF", {'a', kBad, kBad, kBad}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}},
      {"lead byte F5", "\xF5\x80\x80\x80", {kBad, kBad, kBad, kBad}},
      {"byte FF",
       "a\xFF"
       "b",
       {'a', kBad, 'b'}},
      // Cut short: what was begun well counts as one.
      {"three-byte cut short", "\xE5\xBC", {kBad}},
      {"four-byte cut short",
       "\xF0\x9F\x98"
       "a",
       {kBad, 'a'}},
      {"cut short at the end", "张\xE5", {0x5F20, kBad}},
      {"cut short by a lead byte", "\xE5\xBC\xE5\xBC\xA0", {kBad, 0x5F20}},
      {"stray continuation bytes",
       "a\x80\xBF"
       "b",
       {'a', kBad, kBad, 'b'}},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.decoded) << c.what;
    bool well_formed = true;
    for (char32_t decoded : c.decoded) well_formed &= decoded != kBad;
    EXPECT_EQ(UnicodeText::IsWellFormed(c.bytes), well_formed) << c.what;
    EXPECT_EQ(UnicodeText::CountCharacters(c.bytes), c.decoded.size())
        << c.what;
  }
}

struct KindCase {
  char32_t c;
  Kind kind;
};

TEST(UnicodeTextTest, TellsWhatDoesNotShowAsItself) {
  const KindCase cases[] = {
      // C0 controls, DEL and C1 controls (U+009B is the terminal's CSI).
      {0x0000, Kind::kControl},
      {0x0009, Kind::kControl},
      {0x000A, Kind::kControl},
      {0x001F, Kind::kControl},
      {0x007F, Kind::kControl},
      {0x0080, Kind::kControl},
      {0x0085, Kind::kControl},
      {0x009B, Kind::kControl},
      {0x009F, Kind::kControl},
      {0x2028, Kind::kLineBreak},
      {0x2029, Kind::kLineBreak},
      // The controls of text direction.
      {0x061C, Kind::kDirection},
      {0x200E, Kind::kDirection},
      {0x200F, Kind::kDirection},
      {0x202A, Kind::kDirection},
      {0x202E, Kind::kDirection},
      {0x2066, Kind::kDirection},
      {0x2069, Kind::kDirection},
      // Default ignorable code points and format characters.
      {0x00AD, Kind::kInvisible},
      {0x115F, Kind::kInvisible},
      {0x180E, Kind::kInvisible},
      {0x200B, Kind::kInvisible},
      {0x200D, Kind::kInvisible},
      {0x2060, Kind::kInvisible},
      {0x3164, Kind::kInvisible},
      {0xFE0F, Kind::kInvisible},
      {0xFEFF, Kind::kInvisible},
      {0xFFA0, Kind::kInvisible},
      {0xE0001, Kind::kInvisible},
      {0xE0100, Kind::kInvisible},
      // What shows: letters, blanks of every width, marks, symbols.
      {' ', Kind::kShown},
      {'a', Kind::kShown},
      {'~', Kind::kShown},
      {0x00A0, Kind::kShown},
      {0x00E9, Kind::kShown},
      {0x0301, Kind::kShown},
      {0x2800, Kind::kShown},
      {0x3000, Kind::kShown},
      {0x4E2D, Kind::kShown},
      {0xFF11, Kind::kShown},
      {0xFFFD, Kind::kShown},
      {0x1F600, Kind::kShown},
  };
  for (const KindCase& c : cases) {
    const std::string name = UnicodeText::CodePointName(c.c);
    EXPECT_EQ(UnicodeText::KindOf(c.c), c.kind) << name;
    EXPECT_EQ(UnicodeText::IsShown(c.c), c.kind == Kind::kShown) << name;
  }
}

struct PropertyCase {
  char32_t c;
  bool white_space;
  bool looks_blank;
  bool agreed_glyph;
};

TEST(UnicodeTextTest, TellsBlanksAndCodePointsWithoutAGlyph) {
  const PropertyCase cases[] = {
      {'a', false, false, true},       {' ', true, false, true},
      {'\t', true, false, true},       {0x0085, true, false, true},
      {0x00A0, true, false, true},     {0x2028, true, false, true},
      {0x3000, true, false, true},     {0x200B, false, false, true},
      {0x2800, false, true, true},     {0x3164, false, true, true},
      {0x1D159, false, true, true},    {0x4E2D, false, false, true},
      {0x0378, false, false, false},   {0xE000, false, false, false},
      {0xFDD0, false, false, false},   {0xFFFE, false, false, false},
      {0x10FFFF, false, false, false},
  };
  for (const PropertyCase& c : cases) {
    const std::string name = UnicodeText::CodePointName(c.c);
    EXPECT_EQ(UnicodeText::IsWhiteSpace(c.c), c.white_space) << name;
    EXPECT_EQ(UnicodeText::LooksBlank(c.c), c.looks_blank) << name;
    EXPECT_EQ(UnicodeText::HasAgreedGlyph(c.c), c.agreed_glyph) << name;
  }
}

TEST(UnicodeTextTest, MeasuresTheColumnsATerminalGives) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {"abc", 3},
      {"张三", 4},
      {"张三1", 5},
      {"\uFF21\uFF22", 4},        // fullwidth "ＡＢ"
      {"\u3000", 2},              // the ideographic space
      {"e\u0301", 1},             // a combining acute accent
      {"a\u20DD", 1},             // an enclosing circle
      {"\uAC00", 2},              // a Hangul syllable
      {"\u1100\u1161\u11A8", 2},  // the same kind of syllable as jamo
      {"a\u200Bb", 2},            // a zero width space
      {"a\tb", 2},                // a control takes no column
      {"\u00E9\u00B0", 2},        // East Asian ambiguous: narrow
      {"a\xFF"
       "b",
       3},  // an ill-formed byte shows as U+FFFD
      {"\xE5\xBC", 1},
  };
  for (const auto& [text, columns] : cases) {
    EXPECT_EQ(UnicodeText::DisplayWidth(text), columns) << text;
  }
}

TEST(UnicodeTextTest, NamesCodePointsInMessages) {
  EXPECT_EQ(UnicodeText::CodePointName('A'), "U+0041");
  EXPECT_EQ(UnicodeText::CodePointName(0x3164), "U+3164");
  EXPECT_EQ(UnicodeText::CodePointName(0xFEFF), "U+FEFF");
  EXPECT_EQ(UnicodeText::CodePointName(0x1F600), "U+1F600");
  EXPECT_EQ(UnicodeText::CodePointName(0x10FFFF), "U+10FFFF");
}

}  // namespace
