#include "text/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>

namespace {

// Characters that ICU gives a visible category but that show as an empty
// cell: the Braille blank, the Hangul fillers, the Khitan filler and the
// musical null notehead. (The Hangul fillers are default ignorable too;
// they stand here so that LooksBlank does not hang on that.)
constexpr char32_t kBlankLooking[] = {0x115F, 0x1160,  0x2800, 0x3164,
                                      0xFFA0, 0x16FE4, 0x1D159};

UChar32 Icu(char32_t c) { return static_cast<UChar32>(c); }

}  // namespace

bool UnicodeText::NextCodePoint(std::string_view text, std::size_t* pos,
                                char32_t* c) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t length = text.size();
  std::size_t at = *pos;
  UChar32 decoded;
  U8_NEXT(bytes, at, length, decoded);
  *pos = at;
  if (decoded < 0) return false;
  *c = static_cast<char32_t>(decoded);
  return true;
}

bool UnicodeText::IsWellFormed(std::string_view text) {
  char32_t c;
  for (std::size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;  // ASCII, the common case
    } else if (!NextCodePoint(text, &pos, &c)) {
      return false;
    }
  }
  return true;
}

std::size_t UnicodeText::CountCharacters(std::string_view text) {
  std::size_t characters = 0;
  char32_t c;
  for (std::size_t pos = 0; pos < text.size(); ++characters) {
    NextCodePoint(text, &pos, &c);
  }
  return characters;
}

UnicodeText::Kind UnicodeText::KindOf(char32_t c) {
  if (c < 0x80) return c < 0x20 || c == 0x7F ? Kind::kControl : Kind::kShown;
  const auto type = static_cast<UCharCategory>(u_charType(Icu(c)));
  if (type == U_CONTROL_CHAR) return Kind::kControl;
  if (type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR) {
    return Kind::kLineBreak;
  }
  if (u_hasBinaryProperty(Icu(c), UCHAR_BIDI_CONTROL)) return Kind::kDirection;
  if (type == U_FORMAT_CHAR ||
      u_hasBinaryProperty(Icu(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
    return Kind::kInvisible;
  }
  return Kind::kShown;
}

bool UnicodeText::IsWhiteSpace(char32_t c) { return u_isUWhiteSpace(Icu(c)); }

bool UnicodeText::LooksBlank(char32_t c) {
  for (char32_t blank : kBlankLooking) {
    if (c == blank) return true;
  }
  return false;
}

bool UnicodeText::HasAgreedGlyph(char32_t c) {
  const auto type = static_cast<UCharCategory>(u_charType(Icu(c)));
  return type != U_UNASSIGNED && type != U_PRIVATE_USE_CHAR &&
         type != U_SURROGATE;
}

int UnicodeText::Columns(char32_t c) {
  if (c < 0x80) return c < 0x20 || c == 0x7F ? 0 : 1;
  const auto type = static_cast<UCharCategory>(u_charType(Icu(c)));
  if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR ||
      type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK) {
    return 0;
  }
  const auto jamo = static_cast<UHangulSyllableType>(
      u_getIntPropertyValue(Icu(c), UCHAR_HANGUL_SYLLABLE_TYPE));
  if (jamo == U_HST_VOWEL_JAMO || jamo == U_HST_TRAILING_JAMO) return 0;
  const auto width = static_cast<UEastAsianWidth>(
      u_getIntPropertyValue(Icu(c), UCHAR_EAST_ASIAN_WIDTH));
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

std::size_t UnicodeText::DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c;
    width += NextCodePoint(text, &pos, &c)
                 ? static_cast<std::size_t>(Columns(c))
                 : 1;
  }
  return width;
}

std::string UnicodeText::CodePointName(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}
