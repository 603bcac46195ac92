#ifndef TEXT_UNICODE_TEXT_H_
#define TEXT_UNICODE_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

// What the characters of a UTF-8 text are: the one place where Varneth
// decodes UTF-8 and decides what a character is, so that user names,
// recipe texts, web forms and the web log all judge a character alike.
// Decoding follows Unicode's definition of well-formed UTF-8 (no overlong
// forms, no surrogates, nothing beyond U+10FFFF, no cut-off sequence), and
// an ill-formed stretch is taken as one maximal ill-formed subpart at a
// time, as a U+FFFD would replace it. Character properties (general
// category, default ignorable, bidi control, white space, East Asian width)
// come from ICU. Holds no state; safe to call from any thread.
class UnicodeText {
 public:
  // What a code point is to a reader. Every kind but kShown is something
  // that does not show as itself, or changes how the rest shows.
  enum class Kind {
    kShown,      // shows as itself (letters, marks, symbols, blanks)
    kControl,    // a C0 or C1 control or DEL (category Cc)
    kLineBreak,  // U+2028 LINE SEPARATOR, U+2029 PARAGRAPH SEPARATOR
    kDirection,  // a control of text direction (Bidi_Control: U+202E, ...)
    kInvisible,  // other default ignorable code points and format
                 // characters (U+200B, U+3164, U+FEFF, U+FE0F, ...)
  };

  // Decodes the UTF-8 sequence that starts at text[*pos]. When it is
  // well-formed, stores its code point in *c, moves *pos past it and
  // returns true. Otherwise returns false with *pos moved past the maximal
  // ill-formed subpart there (at least one byte) and *c unspecified.
  // REQUIRES: *pos < text.size().
  static bool NextCodePoint(std::string_view text, std::size_t* pos,
                            char32_t* c);

  // True when all of `text` is well-formed UTF-8 (an empty text is).
  static bool IsWellFormed(std::string_view text);

  // The number of characters (code points) of `text`; each maximal
  // ill-formed subpart counts as one.
  static std::size_t CountCharacters(std::string_view text);

  // What `c` is to a reader. REQUIRES: c <= U+10FFFF.
  static Kind KindOf(char32_t c);

  // True when KindOf(c) is kShown.
  static bool IsShown(char32_t c) { return KindOf(c) == Kind::kShown; }

  // True for Unicode's white space (White_Space): blanks of every width,
  // the line ends, U+0085 and the separators.
  static bool IsWhiteSpace(char32_t c);

  // True for the characters of a visible category that show as an empty
  // cell: the Braille blank, the Hangul fillers, the Khitan filler and the
  // musical null notehead.
  static bool LooksBlank(char32_t c);

  // False for the code points without a glyph that every reader shares:
  // unassigned ones (noncharacters among them), private use ones and
  // surrogates.
  static bool HasAgreedGlyph(char32_t c);

  // The columns a terminal gives `c`: 0 for controls, format characters,
  // combining marks and the Hangul vowel and final jamo that join the
  // syllable before them; 2 for East Asian wide and fullwidth characters;
  // 1 for every other. REQUIRES: c <= U+10FFFF.
  static int Columns(char32_t c);

  // The columns a terminal gives `text`: the sum of Columns over its code
  // points, each maximal ill-formed subpart taking one (as its U+FFFD).
  static std::size_t DisplayWidth(std::string_view text);

  // The name of `c` in messages: "U+" and at least four upper-case hex
  // digits ("U+3164", "U+1F600").
  static std::string CodePointName(char32_t c);

 private:
  UnicodeText() = delete;
  UnicodeText(const UnicodeText&) = delete;
  UnicodeText& operator=(const UnicodeText&) = delete;
};

#endif  // TEXT_UNICODE_TEXT_H_
