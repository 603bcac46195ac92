/*
 * Table-driven checks of form decoding, cookie lookup and encoding in HttpForm. Each row feeds a
 * raw string in and compares the outcome with the expected one, printing the input on a mismatch.
 * A refused body must leave an empty field map and a non-empty error.
 */
#include "web/http_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FormCase {
  std::string encoded;
  bool valid;
  HttpForm::Fields fields;  // with `valid`
};

TEST(HttpFormTest, ReadsCraftedBodies) {
  const std::vector<FormCase> cases = {
      {"", true, {}},
      {"a=1", true, {{"a", "1"}}},
      {"a=1&b=2", true, {{"a", "1"}, {"b", "2"}}},
      {"&&a=1&&", true, {{"a", "1"}}},
      {"a=", true, {{"a", ""}}},
      {"a", true, {{"a", ""}}},
      {"=x", true, {{"", "x"}}},
      {"a=x+y%20z", true, {{"a", "x y z"}}},
      {"a=%2B%26%3D", true, {{"a", "+&="}}},
      {"a=1=2", true, {{"a", "1=2"}}},
      {"username=%E5%BC%A0%E4%B8%891", true, {{"username", "张三1"}}},
      {"a=%e5%bc%a0", true, {{"a", "张"}}},
      {"a=%00", true, {{"a", std::string(1, '\0')}}},
      {"a=%", false, {}},
      {"a=%4", false, {}},
      {"a=%G1", false, {}},
      {"a=%1G", false, {}},
      {"%=1", false, {}},
      {"a=1&a=2", false, {}},
      {"a=1&a=1", false, {}},
      {"a=%FF", false, {}},
      {"a=%C0%AF", false, {}},        // overlong '/'
      {"a=%ED%A0%80", false, {}},     // a surrogate
      {"a=%E5%BC", false, {}},        // cut short
      {"a=%F4%90%80%80", false, {}},  // past U+10FFFF
      {"%FF=1", false, {}},
  };
  for (const FormCase& c : cases) {
    // Starts with an entry no case expects, so a parser that only added to the map would fail: for
    // "" the result must be empty, not still hold "stale".
    HttpForm::Fields fields = {{"stale", "x"}};
    std::string error;
    EXPECT_EQ(HttpForm::ParseUrlEncoded(c.encoded, &fields, &error), c.valid)
        << c.encoded;
    if (c.valid) {
      EXPECT_EQ(fields, c.fields) << c.encoded;
    } else {
      EXPECT_TRUE(fields.empty()) << c.encoded;
      EXPECT_FALSE(error.empty()) << c.encoded;
    }
  }
}

TEST(HttpFormTest, RefusesMoreFieldsThanAnyPageHas) {
  std::string encoded;
  // Names differ (f0, f1, ...) because a repeated name is refused. The '&' after the last pair
  // must not count as a field.
  for (std::size_t i = 0; i < HttpForm::kMaxFields; ++i) {
    encoded += "f" + std::to_string(i) + "=1&";
  }
  HttpForm::Fields fields;
  std::string error;
  EXPECT_TRUE(HttpForm::ParseUrlEncoded(encoded, &fields, &error));
  EXPECT_EQ(fields.size(), HttpForm::kMaxFields);
  // That final '&' makes "one=more" a pair of its own, number kMaxFields + 1.
  EXPECT_FALSE(
      HttpForm::ParseUrlEncoded(encoded + "one=more", &fields, &error));
}

struct CookieCase {
  std::string header;
  // Empty for an absent or repeated cookie as well as for an empty value; the result does not tell
  // these apart.
  std::string value;  // of cookie "s"
};

TEST(HttpFormTest, FindsOneCookieInCraftedHeaders) {
  const std::vector<CookieCase> cases = {
      {"", ""},
      {"s=abc", "abc"},
      {"a=1; s=abc; b=2", "abc"},
      {"a=1;s=abc", "abc"},
      {"  s = abc  ", "abc"},
      {"s=\"abc\"", "abc"},
      {"s=", ""},
      {"ss=abc", ""},
      {"xs=abc; as=1", ""},
      {"s=abc; s=def", ""},  // twice: not trusted
      {"s", ""},
      {";;;", ""},
      {"a=s=abc", ""},
      {"s=a=b", "a=b"},
  };
  for (const CookieCase& c : cases) {
    EXPECT_EQ(HttpForm::Cookie(c.header, "s"), c.value) << c.header;
  }
}

TEST(HttpFormTest, EncodeRoundTripsThroughTheParser) {
  // Mixes multi-byte UTF-8 with characters that mean something in a body: left bare, the '&' would
  // end the value after "a+b".
  const std::string text = "张三 a+b&c=d/%?";
  HttpForm::Fields fields;
  std::string error;
  ASSERT_TRUE(HttpForm::ParseUrlEncoded("q=" + HttpForm::Encode(text), &fields,
                                        &error));
  EXPECT_EQ(fields.at("q"), text);
  // The round trip would not notice needless escaping, so unreserved characters are compared
  // directly.
  EXPECT_EQ(HttpForm::Encode("a-b_c.d~"), "a-b_c.d~");
}

}  // namespace
