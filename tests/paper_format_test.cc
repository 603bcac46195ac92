// Tests of the paper file format's pure functions: the bytes a paper is
// composed of, and the question texts read from bytes as views into them.

#include "paper_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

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
  const std::vector<std::string> questions = {"1 + 2 = ?", " 3 * 4 = ?",
                                              "√16 - 2² = ?"};
  std::string paper =
      PaperFormat::Compose("a", "a", "20240305_140709", questions);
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
  for (std::string_view text : seen) {
    EXPECT_GE(text.data(), paper.data());
    EXPECT_LE(text.data() + text.size(), paper.data() + paper.size());
  }
}

TEST(PaperFormatTest, NothingWithoutASeparatorLine) {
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
  const std::unique_ptr<char[]> in(new char[paper.size() + readable]);
  std::copy(paper.begin(), paper.end(), in.get());
  for (std::size_t i = 0; i < readable; ++i) {
    in[paper.size() + i] = filler[i % filler.size()];
  }
  const std::size_t room = paper.size() + PaperFormat::kCopySlack;
  const std::unique_ptr<char[]> out(new char[room]);
  std::fill_n(out.get(), room, '#');
  char* const end = PaperFormat::CopyQuestions(
      std::string_view(in.get(), paper.size()), readable, out.get());
  EXPECT_GE(end, out.get());
  EXPECT_LE(end, out.get() + paper.size());
  return std::string(out.get(), end);
}

// Lines of given lengths around the 64-byte pieces the copy reads in.
std::string QuestionOfLength(std::size_t length) {
  std::string text;
  while (text.size() < length) text += "12 + ";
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
  for (std::size_t length = 1; length <= 140; ++length) {
    lengths += "第" + std::to_string(length) +
               "题: " + QuestionOfLength(length) +
               (length % 3 == 0 ? "\r\n" : "\n");
    if (length % 5 == 0) lengths += "\n";
  }
  papers.push_back(lengths);
  // A separator line that spans a 64-byte boundary, at every offset.
  for (std::size_t offset = 0; offset < 64; ++offset) {
    papers.push_back(separator + "\n" + std::string(offset, '\n') +
                     "第1题: " + separator + "\n第2题: after\n");
  }
  for (const std::string& paper : papers) {
    const std::string expected = QuestionsJoined(paper);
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
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> count(0, 200);
  for (int round = 0; round < 2000; ++round) {
    std::string paper;
    for (int k = count(rng); k > 0; --k) paper += pieces[piece(rng)];
    const std::string expected = QuestionsJoined(paper);
    ASSERT_EQ(CopiedQuestions(paper, PaperFormat::kCopyReach, "\n"), expected)
        << paper;
    ASSERT_EQ(CopiedQuestions(paper, 0, "\n"), expected) << paper;
  }
}

}  // namespace
