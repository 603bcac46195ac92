#ifndef ACCOUNTS_USERNAME_TEXT_H_
#define ACCOUNTS_USERNAME_TEXT_H_

#include <string>
#include <string_view>

// The characters a user name may hold, and when two names look alike. A
// teacher reads a name on screen and types it at the login prompt, so a name
// is well-formed UTF-8 and holds only characters that show as themselves:
// no whitespace or control character, nothing invisible (Unicode's default
// ignorable code points and format characters), nothing that shows as a
// blank, and no code point without an agreed glyph (unassigned or private
// use). Two names look alike when their confusable skeletons (Unicode's
// UTS #39, as ICU computes them, of the names with their width and
// compatibility forms folded by NFKC) are equal, as "zhangsanl" and
// "zhangsan1" are, or the fullwidth "张三１" and "张三1". What cannot be
// seen is judged by UnicodeText, as for every other text; folding and
// skeletons come from ICU. Holds no state; safe to call from any thread.
class UsernameText {
 public:
  // True when every character of `username` may stand in a user name (an
  // empty name passes). Otherwise *reason says what is wrong and, for a
  // character that cannot be seen, names its code point ("U+3164").
  static bool CheckCharacters(std::string_view username, std::string* reason);

  // The confusable skeleton of `username`: two names look alike exactly
  // when their skeletons are equal. REQUIRES: CheckCharacters(username).
  static std::string Skeleton(std::string_view username);

 private:
  UsernameText() = delete;
  UsernameText(const UsernameText&) = delete;
  UsernameText& operator=(const UsernameText&) = delete;
};

#endif  // ACCOUNTS_USERNAME_TEXT_H_
