#include "accounts/username_text.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "text/unicode_text.h"

namespace {

constexpr std::string_view kNotUtf8 = "用户名不是有效的 UTF-8 文本";
constexpr std::string_view kSpaceOrControl = "用户名不能含有空白或控制字符";
constexpr std::string_view kInvisible =
    "用户名不能含有不可见的字符（如零宽空格、方向控制符、字节顺序标记、"
    "变体选择符、填充符）：";
constexpr std::string_view kBlank =
    "用户名不能含有显示为空白的字符（如盲文空白）：";
constexpr std::string_view kNoGlyph = "用户名不能含有未分配或私用区的字符：";

// The checker that computes skeletons, opened once; null when ICU cannot
// open one.
const USpoofChecker* SpoofChecker() {
  static const USpoofChecker* const checker = [] {
    UErrorCode status = U_ZERO_ERROR;
    USpoofChecker* opened = uspoof_open(&status);
    if (U_FAILURE(status)) {
      uspoof_close(opened);
      return static_cast<USpoofChecker*>(nullptr);
    }
    return opened;
  }();
  return checker;
}

// `text` with its width and compatibility forms folded (NFKC): fullwidth
// "１" and the superscript "²" become "1" and "2", which the confusable
// data leaves apart. The text itself when ICU cannot fold it.
std::string CompatibilityFolded(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  const icu::UnicodeString folded =
      nfkc->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(
                          text.data(), static_cast<int32_t>(text.size()))),
                      status);
  if (U_FAILURE(status)) return std::string(text);
  std::string utf8;
  folded.toUTF8String(utf8);
  return utf8;
}

// The skeleton ICU gives `text`, or the text itself when it gives none.
std::string IcuSkeletonOf(const std::string& text) {
  const USpoofChecker* checker = SpoofChecker();
  if (checker == nullptr) return text;
  const auto length = static_cast<int32_t>(text.size());
  std::string skeleton(text.size() + 16, '\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t needed =
        uspoof_getSkeletonUTF8(checker, 0, text.data(), length, skeleton.data(),
                               static_cast<int32_t>(skeleton.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      skeleton.assign(static_cast<size_t>(needed) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status)) return text;
    skeleton.resize(static_cast<size_t>(needed));
    return skeleton;
  }
}

// The skeleton of `username` with its compatibility forms folded first.
std::string IcuSkeleton(std::string_view username) {
  return IcuSkeletonOf(CompatibilityFolded(username));
}

// ICU's skeleton of each ASCII character whose skeleton is ASCII too, else
// empty. A name of such characters only has as its skeleton theirs one
// after another (normalisation leaves ASCII as it is), which spares ICU's
// conversions for the common case.
const std::vector<std::string>& AsciiSkeletons() {
  static const std::vector<std::string> skeletons = [] {
    std::vector<std::string> table(128);
    for (int c = 1; c < 128; ++c) {
      std::string skeleton = IcuSkeleton(std::string(1, static_cast<char>(c)));
      const bool ascii = std::all_of(
          skeleton.begin(), skeleton.end(),
          [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
      if (ascii) table[c] = std::move(skeleton);
    }
    return table;
  }();
  return skeletons;
}

}  // namespace

bool UsernameText::CheckCharacters(std::string_view username,
                                   std::string* reason) {
  for (std::size_t pos = 0; pos < username.size();) {
    // Printable ASCII, the common case, shows as itself.
    const auto byte = static_cast<unsigned char>(username[pos]);
    if (byte > 0x20 && byte < 0x7F) {
      ++pos;
      continue;
    }
    char32_t c;
    if (!UnicodeText::NextCodePoint(username, &pos, &c)) {
      *reason = kNotUtf8;
      return false;
    }
    // Line and paragraph separators are white space.
    if (UnicodeText::IsWhiteSpace(c) ||
        UnicodeText::KindOf(c) == UnicodeText::Kind::kControl) {
      *reason = kSpaceOrControl;
      return false;
    }
    std::string_view what;
    if (!UnicodeText::IsShown(c)) {
      what = kInvisible;  // a direction control or an invisible character
    } else if (UnicodeText::LooksBlank(c)) {
      what = kBlank;
    } else if (!UnicodeText::HasAgreedGlyph(c)) {
      what = kNoGlyph;
    } else {
      continue;
    }
    *reason = std::string(what) + UnicodeText::CodePointName(c);
    return false;
  }
  return true;
}

std::string UsernameText::Skeleton(std::string_view username) {
  const std::vector<std::string>& ascii = AsciiSkeletons();
  std::string skeleton;
  skeleton.reserve(username.size());
  for (char byte : username) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x80 || ascii[c].empty()) return IcuSkeleton(username);
    skeleton += ascii[c];
  }
  return skeleton;
}
