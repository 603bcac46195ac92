// Tests of the paper file format's pure functions: the bytes a paper is
// composed of, and the question texts read from bytes as views into them.

#include "paper_format.h"

#include <gtest/gtest.h>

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

}  // namespace
