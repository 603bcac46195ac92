#include "print/vertical_working.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A worked row written out: the lead and the digits at their columns, dots
// for empty columns, and "=" under the columns of the rule beneath it.
std::vector<std::string> Picture(const WorkedVertical& worked) {
  std::vector<std::string> lines;
  for (const WorkedRow& row : worked.rows) {
    std::string line(static_cast<std::size_t>(worked.columns), '.');
    const auto put = [&](const std::string& text, int column) {
      for (std::size_t i = 0; i < text.size(); ++i) {
        const int at = column + static_cast<int>(i);
        ASSERT_GE(at, 0);
        ASSERT_LT(at, worked.columns);
        ASSERT_EQ(line[static_cast<std::size_t>(at)], '.') << "overlap";
        line[static_cast<std::size_t>(at)] = text[i];
      }
    };
    put(row.lead, row.lead_column);
    put(row.digits, row.column);
    lines.push_back(line);
    if (row.rule_to >= row.rule_from) {
      std::string rule(static_cast<std::size_t>(worked.columns), ' ');
      for (int c = row.rule_from; c <= row.rule_to; ++c) {
        rule[static_cast<std::size_t>(c)] = '=';
      }
      lines.push_back(rule);
    }
  }
  return lines;
}

struct Case {
  const char* question;
  const char* answer;
  std::vector<std::string> picture;
};

TEST(VerticalWorkingTest, WorksEveryOperatorDigitByDigit) {
  const Case cases[] = {
      // Carries across every place, into a new one.
      {"345 + 278 = ?", "623", {".345", "+278", "====", ".623"}},
      {"999 + 1 = ?", "1000", {".999", "+..1", "====", "1000"}},
      // Borrowing across zeros; a difference shorter than the numbers.
      {"1000 - 1 = ?", "999", {".1000", "-...1", "=====", "..999"}},
      {"305 - 298 = ?", "7", {".305", "-298", "====", "...7"}},
      {"52 - 52 = ?", "0", {".52", "-52", "===", "..0"}},
      // The lower factor of one digit: the product alone.
      {"123 * 4 = ?", "492", {".123", "*..4", "====", ".492"}},
      // Two digits: two partial products, the second shifted, and the sum.
      {"23 * 45 = ?",
       "1035",
       {"..23", ".*45", "====", ".115", ".92.", "====", "1035"}},
      // A 0 digit in the lower factor gives no partial product.
      {"123 * 40 = ?", "4920", {".123", "*.40", "====", "4920"}},
      {"304 * 12 = ?",
       "3648",
       {".304", "*.12", "====", ".608", "304.", "====", "3648"}},
      // The factor of more digits stands on top, whichever the question
      // names first: 67 × 335 is worked as 335 × 67, not with three
      // partial products; 4 × 123 as 123 × 4.
      {"67 * 335 = ?",
       "22445",
       {"..335", ".*.67", "=====", ".2345", "2010.", "=====", "22445"}},
      {"4 * 123 = ?", "492", {".123", "*..4", "====", ".492"}},
      // Long division: the quotient over the dividend, a 0 in it not
      // written out as a step.
      {"612 / 6 = ?",
       "102",
       {".102", "6612", ".6..", " =  ", "..12", "..12", "  ==", "...0"}},
      // A first digit too small; a remainder asked.
      {"44 / 6 = ?……?", "7……2", {"..7", "644", ".42", " ==", "..2"}},
      {"30 / 6 = ?……?", "5……0", {"..5", "630", ".30", " ==", "..0"}},
      // A divisor of two digits, a remainder brought down a place.
      {"756 / 36 = ?",
       "21",
       {"...21", "36756", "..72.", "  == ", "...36", "...36",
        "   ==", "....0"}},
      // Nothing left after the last step: its 0 stands under it, the
      // dividend's last zeros are not brought down; a remainder is.
      {"980 / 7 = ?",
       "140",
       {".140", "7980", ".7..", " =  ", ".28.", ".28.", " == ", "..0."}},
      {"600 / 6 = ?", "100", {".100", "6600", ".6..", " =  ", ".0.."}},
      {"802 / 4 = ?……?", "200……2", {".200", "4802", ".8..", " =  ", "...2"}},
      {"1203 / 3 = ?",
       "401",
       {"..401", "31203", ".12..", " ==  ", "....3", "....3", "    =",
        "....0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    WorkedVertical worked;
    ASSERT_TRUE(VerticalWorking::Work(c.question, &worked));
    EXPECT_EQ(worked.answer, c.answer);
    EXPECT_EQ(Picture(worked), c.picture);
  }
}

TEST(VerticalWorkingTest, LongDivisionHasItsBracketOverTheDividend) {
  WorkedVertical worked;
  ASSERT_TRUE(VerticalWorking::Work("756 / 36 = ?", &worked));
  EXPECT_EQ(worked.op, '/');
  EXPECT_EQ(worked.bracket_row, 1);
  EXPECT_EQ(worked.bracket_from, 2);
  EXPECT_EQ(worked.bracket_to, 4);
  ASSERT_TRUE(VerticalWorking::Work("345 + 278 = ?", &worked));
  EXPECT_EQ(worked.bracket_row, -1);
}

// Every step of the working holds the arithmetic: the rows of a sum add
// up, a product's partial products sum to it, a division's remainder is
// what is left.
TEST(VerticalWorkingTest, RowsHoldTheirArithmetic) {
  for (long long a = 100; a < 100000; a = a * 3 + 7) {
    for (long long b = 1; b < 1000; b = b * 4 + 3) {
      WorkedVertical worked;
      const std::string sum = std::to_string(a) + " + " + std::to_string(b);
      ASSERT_TRUE(VerticalWorking::Work(sum + " = ?", &worked));
      EXPECT_EQ(worked.rows.back().digits, std::to_string(a + b));
      const std::string product =
          std::to_string(a) + " * " + std::to_string(b) + " = ?";
      ASSERT_TRUE(VerticalWorking::Work(product, &worked));
      long long partials = 0;
      for (std::size_t r = 2; r + 1 < worked.rows.size(); ++r) {
        const WorkedRow& row = worked.rows[r];
        const int shift =
            worked.columns - row.column - static_cast<int>(row.digits.size());
        long long value = std::stoll(row.digits);
        for (int s = 0; s < shift; ++s) value *= 10;
        partials += value;
      }
      if (worked.rows.size() > 3) {
        EXPECT_EQ(partials, a * b) << product;
      }
      EXPECT_EQ(worked.rows.back().digits, std::to_string(a * b));
      if (a < b) continue;
      const std::string quotient =
          std::to_string(a) + " / " + std::to_string(b) + " = ?……?";
      ASSERT_TRUE(VerticalWorking::Work(quotient, &worked));
      EXPECT_EQ(worked.rows[0].digits, std::to_string(a / b));
      EXPECT_EQ(worked.rows.back().digits, std::to_string(a % b)) << quotient;
    }
  }
}

TEST(VerticalWorkingTest, RefusesWhatIsNoOneOperatorOfWholeNumbers) {
  const char* const refused[] = {
      "3 + 4 + 5 = ?",      "3 - 7 = ?",    "7 / 2 = ?",   "7 / 0 = ?",
      "3 / 5 = ?……?",       "3 + 4 = ?……?", "2.5 + 1 = ?", "-3 + 4 = ?",
      "03 + 4 = ?",         "3 + □ = 7",    "3 + 4 = ? ",  "3 +4 = ?",
      "1234567890 + 1 = ?", "(3 + 4) = ?",  "3 ^ 4 = ?",   "",
  };
  for (const char* question : refused) {
    WorkedVertical worked;
    worked.answer = "unchanged";
    EXPECT_FALSE(VerticalWorking::Work(question, &worked)) << question;
    EXPECT_EQ(worked.answer, "unchanged") << question;
  }
}

}  // namespace
