#include "web/web_log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// A logged text keeps what shows as itself and writes every byte of what
// does not (and '\') as \xNN, so that no request can break, forge or
// disguise a line of the log.
TEST(WebLogTest, EscapesWhatDoesNotShowAsItself) {
  const std::pair<std::string, std::string> cases[] = {
      {"GET /papers", "GET /papers"},
      {"登录成功 用户 张三1 地址 10.1.1.2",
       "登录成功 用户 张三1 地址 10.1.1.2"},
      {"张\u3000三 e\u0301", "张\u3000三 e\u0301"},  // visible blanks and marks
      {"a\\b", "a\\x5Cb"},
      {"a\nb\r", "a\\x0Ab\\x0D"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1B[2J\x7F", "\\x1B[2J\\x7F"},
      {"a\xC2\x9B"
       "b",
       "a\\xC2\\x9Bb"},                                     // C1 CSI
      {"a\u2028b", "a\\xE2\\x80\\xA8b"},                    // line separator
      {"user\u202Egpj.exe", "user\\xE2\\x80\\xAEgpj.exe"},  // right-to-left
      {"张三\u200B1", "张三\\xE2\\x80\\x8B1"},              // zero width space
      {"张三\u3164", "张三\\xE3\\x85\\xA4"},                // Hangul filler
      {"\uFEFFa", "\\xEF\\xBB\\xBFa"},
      {"a\xFF"
       "b",
       "a\\xFFb"},
      {"a\xC0\xAF", "a\\xC0\\xAF"},  // an overlong '/'
      {"\xE5\xBC"
       "a",
       "\\xE5\\xBCa"},  // cut short
  };
  for (const auto& [text, logged] : cases) {
    EXPECT_EQ(WebLog::Clean(text), logged) << text;
  }
}

}  // namespace
