// Tests of the paper file format's pure functions: the bytes a paper is
// composed of, the question texts read from bytes as views into them, and
// the outline of a composed paper read back.

#include "store/paper_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Pins the format in three ways: exact bytes for what is composed, crafted lines for what is
// parsed, and agreement between functions on generated papers. ForEachQuestion is the measure for
// CopyQuestions, by way of QuestionsJoined and CopiedQuestions, and AppendQuestions is the measure
// for the questions in ReadOutline's sections. FullDesign and TwoSections serve both the composing
// and the outline cases, so a change to them alters the expectations of both. The cases share no
// state, and the random ones use fixed seeds so that a failing round can be repeated.
TEST(PaperFormatTest, ComposesHeaderSeparatorAndNumberedQuestions) {
  EXPECT_EQ(PaperFormat::Compose("张三1", "zhangsan1", "20240305_140709",
                                 {"1 + 2 = ?", "sin30° * 4 = ?"}),
            "用户名: 张三1 (zhangsan1)\n"
            "生成时间: 20240305_140709\n"
            "题目数量: 2\n"
            "==============================\n"
            "\n"
            "第1题: 1 + 2 = ?\n"
            "\n"
            "第2题: sin30° * 4 = ?\n"
            "\n");
}

TEST(PaperFormatTest, ReadsBackWhatItComposesWithLfAndCrLf) {
  // The second text starts with a space of its own: only the single space that belongs to the
  // marker may be taken off.
  const std::vector<std::string> questions = {"1 + 2 = ?", " 3 * 4 = ?",
                                              "√16 - 2² = ?"};
  std::string paper =
      PaperFormat::Compose("a", "a", "20240305_140709", questions);
  // The same paper with a carriage return before each line feed. It must give equal texts, so the
  // reader has to drop that carriage return.
  std::string crlf;
  for (char c : paper) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  for (const std::string& bytes : {paper, crlf}) {
    std::vector<std::string> read;
    PaperFormat::AppendQuestions(bytes, &read);
    EXPECT_EQ(read, questions);
  }
}

TEST(PaperFormatTest, SinkGetsViewsIntoTheBytesInLineOrder) {
  // Reading starts after the second line, which counts as a separator although other text
  // surrounds its run of equals signs. "第2题" on the line before that is not needed, and a marker
  // without a number, "第题: ", is accepted as well. A marker behind an "x", a later separator line
  // and a marker with no text give nothing. Of "\r\r\n" just one carriage return goes, which
  // leaves "third\r". The last line counts without a line feed.
  const std::string paper =
      "第1题: header line\n"
      "== ============================== ==\n"
      "第2题: first\r\n"
      "\n"
      "x第3题: not a question line\n"
      "第题: second\n"
      "==============================\n"
      "第9题: third\r\r\n"
      "第4题: \n"
      "第5题: last";
  std::vector<std::string_view> seen;
  PaperFormat::ForEachQuestion(
      paper, [&](std::string_view text) { seen.push_back(text); });
  ASSERT_EQ(seen, (std::vector<std::string_view>{"first", "second", "third\r",
                                                 "last"}));
  // Each view must lie within the paper's own bytes, so the sink gets no copies. It follows that
  // the views are valid only as long as the paper is.
  for (std::string_view text : seen) {
    EXPECT_GE(text.data(), paper.data());
    EXPECT_LE(text.data() + text.size(), paper.data() + paper.size());
  }
}

TEST(PaperFormatTest, NothingWithoutASeparatorLine) {
  // Both calls append to the same vector, so the one check at the end covers them together.
  std::vector<std::string> read;
  PaperFormat::AppendQuestions("第1题: 1 + 2 = ?\n第2题: 3 + 4 = ?\n", &read);
  PaperFormat::AppendQuestions("第1题: x\n=============================",
                               &read);
  EXPECT_EQ(read, std::vector<std::string>{});
}

// What CopyQuestions must write: the texts ForEachQuestion hands on, each
// followed by a line feed.
std::string QuestionsJoined(std::string_view paper) {
  std::string joined;
  // A text never contains a line feed, so the one added here marks its end without doubt.
  PaperFormat::ForEachQuestion(paper, [&](std::string_view text) {
    joined.append(text).push_back('\n');
  });
  return joined;
}

// Runs CopyQuestions on `paper` laid at the very end of a heap block, with
// `readable` bytes of `filler` behind it and an output block of exactly the
// room it asks for, so that a read or a write beyond them is an
// AddressSanitizer finding; returns what it wrote.
std::string CopiedQuestions(std::string_view paper, std::size_t readable,
                            std::string_view filler) {
  // The block is exactly as long as the paper and its readable tail. With `readable` 0 the byte
  // after the paper is already out of bounds.
  const std::unique_ptr<char[]> in(new char[paper.size() + readable]);
  std::copy(paper.begin(), paper.end(), in.get());
  for (std::size_t i = 0; i < readable; ++i) {
    // The filler repeats from its start as often as needed, so a short one can fill a long tail.
    in[paper.size() + i] = filler[i % filler.size()];
  }
  // The copy may write up to kCopySlack bytes more than the paper holds, which leaves it free to
  // store whole pieces and not cut the last one to size.
  const std::size_t room = paper.size() + PaperFormat::kCopySlack;
  const std::unique_ptr<char[]> out(new char[room]);
  // A known byte everywhere makes a gap visible: a place the copy skipped shows as '#' in the
  // result.
  std::fill_n(out.get(), room, '#');
  char* const end = PaperFormat::CopyQuestions(
      std::string_view(in.get(), paper.size()), readable, out.get());
  EXPECT_GE(end, out.get());
  // The result is never longer than the paper. A question gains one line feed but loses its
  // marker, which is at least the 8 bytes of "第题: " in UTF-8. The slack is working room and holds
  // no part of the result.
  EXPECT_LE(end, out.get() + paper.size());
  return std::string(out.get(), end);
}

// Lines of given lengths around the 64-byte pieces the copy reads in.
std::string QuestionOfLength(std::size_t length) {
  std::string text;
  while (text.size() < length) text += "12 + ";
  // The loop overshoots and the cut makes the length exact: for 7 it builds "12 + 12 + " and keeps
  // "12 + 12".
  text.resize(length);
  return text;
}

TEST(PaperFormatTest, CopiesWhatTheSinkGetsForCraftedPapers) {
  const std::string separator = "==============================";
  std::vector<std::string> papers = {
      "",
      separator,
      separator + "\n",
      separator + "\n第1题: last line, no line feed",
      // A last line cut short in its marker.
      separator + "\n第1\xe9",
      separator + "\n第12\xe9\xa2",
      separator + "\n第12345\xe9",
      separator + "\n第1题:",
      separator + "\n第1题: a\r\n\r\n第2题: b\r\r\n第3题: \r\n第4题: c",
      // Not question lines, or no text.
      separator + "\nx第1题: a\n第1题:b\n第1题 : c\n第题: d\n第1题: \n第",
      // A number too long for the quick look at the marker; a first
      // byte like the marker's that is not one; the marker behind text.
      separator +
          "\n第123456789012题: long number\n第1\xe9"
          "题: e9 first\n"
          "第1\xe9\xa2\x98: x题: behind\n第12345678题: eight\n",
      // Separator lines that look like questions, and pairs of equals
      // signs that are not separators.
      separator + "\n第1题: " + separator + "\n第2题: a == b\n" + "第" +
          separator + "题: c\n第3题: = = =\n",
      "header\n\n" + separator + "tail\n第1题: after the first separator\n" +
          separator + "\n第2题: after the second\n",
  };
  // Texts of every length up to past the largest piece, and lines that
  // end on, just before and just after each 64-byte boundary.
  std::string lengths = separator + "\n";
  // 140 is more than two 64-byte pieces, so a text can begin in one piece, fill the next and end
  // in a third.
  for (std::size_t length = 1; length <= 140; ++length) {
    // Every third line ends in CR LF, and every fifth is followed by an empty line; at 15 both
    // happen. As all the lines stand in one paper, their starts move through the pieces too.
    lengths += "第" + std::to_string(length) +
               "题: " + QuestionOfLength(length) +
               (length % 3 == 0 ? "\r\n" : "\n");
    if (length % 5 == 0) lengths += "\n";
  }
  papers.push_back(lengths);
  // A separator line that spans a 64-byte boundary, at every offset.
  for (std::size_t offset = 0; offset < 64; ++offset) {
    // The inserted line feeds move the line along. The first separator takes 31 bytes with its
    // line feed, so with an offset of 20 the marked line starts at byte 51, is 39 bytes long and
    // crosses byte 64.
    papers.push_back(separator + "\n" + std::string(offset, '\n') +
                     "第1题: " + separator + "\n第2题: after\n");
  }
  for (const std::string& paper : papers) {
    // The expectation does not depend on `readable` or on the filler, so it is worked out once for
    // each paper.
    const std::string expected = QuestionsJoined(paper);
    // No readable bytes behind the paper, a few, and the full reach. The result must be the same
    // for each, so however the copy treats the end of its input, it may not show.
    for (std::size_t readable :
         {std::size_t{0}, std::size_t{7}, PaperFormat::kCopyReach}) {
      // The bytes past the paper must never show: not line feeds, not
      // the rest of a marker, not equals signs.
      for (std::string_view filler :
           {"\n", "=", "\xe9", "\xa2\x98: ", "x\n第1题: x\n"}) {
        EXPECT_EQ(CopiedQuestions(paper, readable, filler), expected)
            << "readable " << readable << ", filler " << filler << ", paper:\n"
            << paper;
      }
    }
  }
}

TEST(PaperFormatTest, CopiesWhatTheSinkGetsForRandomPapers) {
  // Papers made of the pieces the format is built from, in any order, so
  // that every branch of the copy meets lines it did not expect.
  const std::vector<std::string> pieces = {"第",
                                           "题: ",
                                           "题:",
                                           "题",
                                           "\n",
                                           "\n",
                                           "\n",
                                           "\r",
                                           "=",
                                           "==",
                                           "==============================",
                                           "1",
                                           "23",
                                           "456789012",
                                           "x",
                                           " ",
                                           "1 + 2 = ?",
                                           "sin30° * 4 = ?",
                                           "\xe9",
                                           "\xe9\xa2",
                                           std::string(70, 'y')};
  std::mt19937 rng(20240305);
  // Both bounds are inclusive, hence the minus one. The line feed is 3 of the 21 pieces, so a line
  // is about seven pieces long on average: long enough for a marker and a text to meet by chance.
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> count(0, 200);
  for (int round = 0; round < 2000; ++round) {
    std::string paper;
    // The count is drawn once, when the loop starts. A draw of 0 gives an empty paper.
    for (int k = count(rng); k > 0; --k) paper += pieces[piece(rng)];
    const std::string expected = QuestionsJoined(paper);
    // Fatal, so that the first differing paper is printed and not hundreds of them. The two calls
    // take the full reach and no reach at all.
    ASSERT_EQ(CopiedQuestions(paper, PaperFormat::kCopyReach, "\n"), expected)
        << paper;
    ASSERT_EQ(CopiedQuestions(paper, 0, "\n"), expected) << paper;
  }
}

PaperDesign FullDesign() {
  PaperDesign design;
  design.title = "二年级 20以内加减法";
  design.level = "primary";
  design.version = "B";
  design.version_count = 3;
  design.seed = 18446744073709551615u;
  design.layout = PaperLayout::kDrill;
  design.paper = PaperSize::kA3;
  design.school = "实验小学";
  design.grade = "二年级";
  design.minutes = 40;
  return design;
}

// The sections complement each other: the first has points and no space, the second space and no
// points. Each optional value is thereby seen both given and absent. The second heading ends in
// brackets of its own, which must not be taken for points.
std::vector<PaperSection> TwoSections() {
  PaperSection oral;
  oral.heading = "口算";
  oral.points = 2;
  oral.questions = {"3 + 5 = ?", "□ + 5 = 12"};
  PaperSection remainder;
  remainder.heading = "有余数的除法（竖式）";
  remainder.space_mm = 30;
  remainder.questions = {"17 / 5 = ?……?"};
  return {oral, remainder};
}

TEST(PaperFormatTest, ComposesADesignedPaperWithEveryLine) {
  EXPECT_EQ(
      PaperFormat::ComposeDesigned("张三1", "zhangsan1", "20261222_101010",
                                   FullDesign(), TwoSections()),
      "用户名: 张三1 (zhangsan1)\n"
      "生成时间: 20261222_101010\n"
      "题目数量: 3\n"
      "方案: 二年级 20以内加减法\n"
      "学段: 小学\n"
      "版本: B\n"
      "版本数: 3\n"
      "种子: 18446744073709551615\n"
      "版式: 口算卡\n"
      "纸张: A3\n"
      "学校: 实验小学\n"
      "年级: 二年级\n"
      "限时: 40分钟\n"
      "留白: - 30\n"
      "==============================\n"
      "\n"
      "一、口算（每题2分，共4分）\n"
      "\n"
      "第1题: 3 + 5 = ?\n"
      "\n"
      "第2题: □ + 5 = 12\n"
      "\n"
      "二、有余数的除法（竖式）\n"
      "\n"
      "第3题: 17 / 5 = ?……?\n"
      "\n");
}

// School, grade, time limit, space and points leave no trace when they are not set. Version, seed,
// layout and paper size are written even so, with their default values.
TEST(PaperFormatTest, ComposesADesignedPaperWithoutTheLinesNotGiven) {
  PaperDesign design;
  design.title = "初中平方";
  design.level = "junior";
  PaperSection section;
  section.heading = "计算";
  section.questions = {"sqrt(49) - 3^2 = ?"};
  EXPECT_EQ(PaperFormat::ComposeDesigned("李四1", "lisi1", "20261222_101011",
                                         design, {section}),
            "用户名: 李四1 (lisi1)\n"
            "生成时间: 20261222_101011\n"
            "题目数量: 1\n"
            "方案: 初中平方\n"
            "学段: 初中\n"
            "版本: A\n"
            "种子: 0\n"
            "版式: 试卷\n"
            "纸张: A4\n"
            "==============================\n"
            "\n"
            "一、计算\n"
            "\n"
            "第1题: sqrt(49) - 3^2 = ?\n"
            "\n");
}

TEST(PaperFormatTest, ChineseNumeralsAsSectionsAreNumbered) {
  // The irregular places are picked out: 10 is "十" without a leading "一", yet 110 is "一百一十" with
  // it. An empty tens place is spoken as "零", as in 101, while 100 and 200 end after the hundreds.
  const std::pair<int, std::string_view> cases[] = {
      {1, "一"},           {2, "二"},         {9, "九"},
      {10, "十"},          {11, "十一"},      {19, "十九"},
      {20, "二十"},        {21, "二十一"},    {99, "九十九"},
      {100, "一百"},       {101, "一百零一"}, {110, "一百一十"},
      {111, "一百一十一"}, {200, "二百"},     {999, "九百九十九"},
  };
  for (const auto& [number, numeral] : cases) {
    EXPECT_EQ(PaperFormat::ChineseNumeral(number), numeral) << number;
  }
}

TEST(PaperFormatTest, ReadsSectionLinesAndNothingElse) {
  struct Case {
    std::string_view line;
    bool is_section;
    std::string_view heading;
    int points;
  };
  // Only a points bracket at the very end is split off, so "（带括号）" stays in the heading when
  // points follow it. What is returned is the points per question; the total in the line is not
  // handed back. A bracket that does not parse makes the line no less a section, as it simply
  // remains heading text.
  const Case cases[] = {
      {"一、口算（每题1分，共50分）", true, "口算", 1},
      {"十二、口算", true, "口算", 0},
      {"一百零一、四则混合运算（带括号）（每题2分，共20分）", true,
       "四则混合运算（带括号）", 2},
      {"二、四则混合运算（带括号）", true, "四则混合运算（带括号）", 0},
      // Points of 0, or not digits, are part of the heading.
      {"三、口算（每题0分，共0分）", true, "口算（每题0分，共0分）", 0},
      {"三、口算（每题x分，共5分）", true, "口算（每题x分，共5分）", 0},
      {"三、口算（每题01分，共5分）", true, "口算（每题01分，共5分）", 0},
      {"四、", true, "", 0},
      // Only numerals as sections are numbered.
      {"一十、口算", false, "", -1},
      {"十十、口算", false, "", -1},
      {"零、口算", false, "", -1},
      {"一千、口算", false, "", -1},
      {"1、口算", false, "", -1},
      {"、口算", false, "", -1},
      {"口算", false, "", -1},
      {"第1题: 3 + 5 = ?", false, "", -1},
  };
  for (const Case& c : cases) {
    // Both outputs start with values that no expected section has. Where the line is refused they
    // must still be there, so a caller's variables are left alone on failure.
    std::string heading = "unchanged";
    int points = -1;
    EXPECT_EQ(PaperFormat::ParseSectionLine(c.line, &heading, &points),
              c.is_section)
        << c.line;
    EXPECT_EQ(heading, c.is_section ? c.heading : "unchanged") << c.line;
    EXPECT_EQ(points, c.points) << c.line;
  }
}

TEST(PaperFormatTest, SectionLinesReadBackForEveryNumber) {
  PaperSection section;
  // A heading that ends in a bracket is the hard case, as the points bracket may follow it
  // directly. With 0 points no such bracket is written and this one must survive.
  section.heading = "口算（一）";
  section.questions = {"1 + 1 = ?", "2 + 2 = ?"};
  for (int points : {0, 1, 5, 100}) {
    section.points = points;
    // 999 is the last number tried, which takes in each form of numeral up to three digits: 4
    // point values times 999 numbers make 3996 round trips.
    for (int number = 1; number <= 999; ++number) {
      std::string heading;
      int read_points = -1;
      ASSERT_TRUE(PaperFormat::ParseSectionLine(
          PaperFormat::SectionLine(number, section), &heading, &read_points))
          << number;
      EXPECT_EQ(heading, section.heading);
      EXPECT_EQ(read_points, points);
    }
  }
}

TEST(PaperFormatTest, OutlineOfADesignedPaperIsWhatWasComposed) {
  const std::string paper = PaperFormat::ComposeDesigned(
      "张三1", "zhangsan1", "20261222_101010", FullDesign(), TwoSections());
  // Built from the same parts that were composed, so the comparison fails if any one of them is
  // lost or changed in writing or reading.
  PaperOutline expected;
  expected.username = "张三1";
  expected.directory_name = "zhangsan1";
  expected.stamp = "20261222_101010";
  expected.design = FullDesign();
  expected.sections = TwoSections();
  EXPECT_EQ(PaperFormat::ReadOutline(paper), expected);
  // With CR LF line ends too.
  std::string crlf;
  for (char c : paper) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  EXPECT_EQ(PaperFormat::ReadOutline(crlf), expected);
  // The question reader passes over the new lines.
  std::vector<std::string> read;
  // Section headings and the added header lines are not questions, so a reader that knows nothing
  // of designs still gets the three texts in order.
  PaperFormat::AppendQuestions(paper, &read);
  EXPECT_EQ(read, (std::vector<std::string>{"3 + 5 = ?", "□ + 5 = 12",
                                            "17 / 5 = ?……?"}));
}

// A section worked in columns is written on the 算式 line, one field per
// section, and read back; a paper all of whose sections are in a line has
// no such line, and a field the reader does not know leaves its section in
// a line.
TEST(PaperFormatTest, SectionLayoutsAreWrittenAndReadBack) {
  std::vector<PaperSection> sections = TwoSections();
  sections[1].layout = SectionLayout::kVertical;
  const std::string paper = PaperFormat::ComposeDesigned(
      "张三1", "zhangsan1", "20261222_101010", FullDesign(), sections);
  EXPECT_NE(paper.find("留白: - 30\n算式: 横式 竖式\n===="), std::string::npos)
      << paper;
  const PaperOutline outline = PaperFormat::ReadOutline(paper);
  EXPECT_EQ(outline.sections, sections);
  EXPECT_EQ(
      PaperFormat::ComposeDesigned("张三1", "zhangsan1", "20261222_101010",
                                   FullDesign(), TwoSections())
          .find("算式"),
      std::string::npos);

  const std::string crafted =
      "用户名: 张三1 (zhangsan1)\n方案: t\n算式: 竖式 表格  竖式 竖式 竖式\n"
      "==============================\n"
      "一、a\n第1题: 1 + 1 = ?\n二、b\n第2题: 2 + 2 = ?\n三、c\n四、d\n";
  const PaperOutline read = PaperFormat::ReadOutline(crafted);
  ASSERT_EQ(read.sections.size(), 4u);
  const SectionLayout expected[] = {
      SectionLayout::kVertical, SectionLayout::kInline, SectionLayout::kInline,
      SectionLayout::kVertical};
  for (std::size_t i = 0; i < read.sections.size(); ++i) {
    EXPECT_EQ(read.sections[i].layout, expected[i]) << i;
  }
  // A console paper has no design, and so no layouts.
  const PaperOutline console = PaperFormat::ReadOutline(
      "用户名: 张三1 (zhangsan1)\n算式: 竖式\n"
      "==============================\n第1题: 1 + 1 = ?\n");
  ASSERT_EQ(console.sections.size(), 1u);
  EXPECT_EQ(console.sections[0].layout, SectionLayout::kInline);
}

TEST(PaperFormatTest, OutlineOfAConsolePaperIsOneSectionWithoutDesign) {
  const std::vector<std::string> questions = {"1 + 2 = ?", "3 * 4 = ?"};
  PaperOutline expected;
  expected.username = "王五1";
  expected.directory_name = "wangwu1";
  expected.stamp = "20240305_140709";
  // Questions with no section line above them are gathered in one section with an empty heading
  // and no points. The design keeps its defaults.
  expected.sections.resize(1);
  expected.sections[0].questions = questions;
  EXPECT_EQ(PaperFormat::ReadOutline(PaperFormat::Compose(
                "王五1", "wangwu1", "20240305_140709", questions)),
            expected);
  // Empty input is no error; it gives an outline equal to a newly made one.
  EXPECT_EQ(PaperFormat::ReadOutline(""), PaperOutline());
}

TEST(PaperFormatTest, OutlineKeepsDefaultsForValuesItCannotRead) {
  // The space line is read by position: "x" is unreadable and leaves the first section unset, 12
  // goes to the second, the dash means none for the third, and 7 and 99 have no section left to go
  // to. The time limit lacks its unit "分钟" and is passed over. A header line with an unknown name
  // is skipped.
  const std::string paper =
      "用户名: 张三1\n"
      "方案: t\n"
      "学段: 大学\n"
      "种子: -5\n"
      "版式: 海报\n"
      "纸张: B5\n"
      "限时: 40\n"
      "留白: x 12 - 7 99\n"
      "新的一行: 以后的版本\n"
      "==============================\n"
      "一、a（每题3分，共3分）\n"
      "第1题: 1 + 1 = ?\n"
      "二、b\n"
      "三、c\n"
      "第2题: 2 + 2 = ?\n";
  const PaperOutline outline = PaperFormat::ReadOutline(paper);
  EXPECT_EQ(outline.username, "张三1");
  // Without a bracketed part the whole value is the user name, and the directory name stays empty.
  EXPECT_EQ(outline.directory_name, "");
  // Only the title differs from a default design, so one comparison shows that no unreadable
  // level, seed, layout, paper size or time limit got through.
  PaperDesign design;
  design.title = "t";
  EXPECT_EQ(outline.design, design);
  ASSERT_EQ(outline.sections.size(), 3u);
  EXPECT_EQ(outline.sections[0].space_mm, std::nullopt);
  EXPECT_EQ(outline.sections[1].space_mm, 12);
  EXPECT_EQ(outline.sections[2].space_mm, std::nullopt);
  EXPECT_EQ(outline.sections[0].points, 3);
  // A section directly followed by another is kept without questions. Dropping it would shift the
  // later sections against the space line.
  EXPECT_EQ(outline.sections[1].questions, std::vector<std::string>{});
  EXPECT_EQ(outline.sections[2].questions,
            std::vector<std::string>{"2 + 2 = ?"});
}

TEST(PaperFormatTest, OutlineHoldsTheQuestionsTheReaderReads) {
  // Papers of pieces of every kind of line, in any order: the outline's
  // questions, section by section, are the reader's, one for one.
  const std::vector<std::string> pieces = {"第",
                                           "题: ",
                                           "1",
                                           "\n",
                                           "\n",
                                           "\r",
                                           "一、",
                                           "十一、",
                                           "口算",
                                           "（每题",
                                           "2分，共",
                                           "4分）",
                                           "==============================",
                                           "方案: x\n",
                                           "留白: 1 2\n",
                                           "1 + 2 = ?",
                                           "=",
                                           "\xe3\x80"};
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> count(0, 120);
  for (int round = 0; round < 3000; ++round) {
    std::string paper;
    for (int k = count(rng); k > 0; --k) paper += pieces[piece(rng)];
    std::vector<std::string> expected;
    PaperFormat::AppendQuestions(paper, &expected);
    std::vector<std::string> outlined;
    for (const PaperSection& section :
         PaperFormat::ReadOutline(paper).sections) {
      // Section borders are flattened away, as the plain reader knows none. What remains to
      // compare is the texts, their number and their order.
      outlined.insert(outlined.end(), section.questions.begin(),
                      section.questions.end());
    }
    // Holds for papers without a separator or with broken characters too: both sides must then
    // agree on finding nothing, or on the same lines.
    ASSERT_EQ(outlined, expected) << paper;
  }
}

TEST(PaperFormatTest, PaperFileNamesAreTimeStampsWithTheSuffix) {
  // Length alone is not enough: "2026122_1010100" has the 15 characters of a stamp, but its
  // underscore stands one place too early. The suffix must come exactly once and right behind the
  // stamp.
  const std::pair<std::string_view, bool> cases[] = {
      {"20261222_101010.txt", true},
      {"20261222_101010", false},
      {"20261222-101010.txt", false},
      {"2026122_1010100.txt", false},
      {"20261222_10101.txt", false},
      {"20261222_1010a0.txt", false},
      {"x20261222_101010.txt", false},
      {"20261222_101010.txt.txt", false},
      {".txt", false},
  };
  for (const auto& [name, is_paper] : cases) {
    EXPECT_EQ(PaperFormat::IsPaperFileName(name), is_paper) << name;
  }
  // Only the shape is tested, digits around an underscore. Whether the month, day or hour exists
  // is not, so all zeros pass.
  EXPECT_TRUE(PaperFormat::IsStamp("00000000_000000"));
  EXPECT_EQ(PaperFormat::PaperFileName("20261222_101010"),
            "20261222_101010.txt");
}

}  // namespace
