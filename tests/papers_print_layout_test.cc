// varneth-papers print run as a program on papers saved by the console and on
// composed papers: layouts, editions, paper sizes and the header's fields as
// a reader of the PDF sees them, and the papers it refuses to print.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdf_check.h"
#include "test_support.h"

namespace {

using testing_support::ListDirectory;
using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

constexpr char kStamp[] = "20261222_101010";

// Writes the paper file `stamp`.txt of 张三1 with `extra` header lines and
// then `body` (questions and section lines) after the separator.
void WritePaper(const std::string& stamp, int count, const std::string& extra,
                const std::string& body) {
  const std::string text = "用户名: 张三1 (zhangsan1)\n生成时间: " + stamp +
                           "\n题目数量: " + std::to_string(count) + "\n" +
                           extra + "==============================\n\n" + body;
  std::filesystem::create_directories("exams/zhangsan1");
  ASSERT_TRUE(WriteFile("exams/zhangsan1/" + stamp + ".txt", text));
}

class PrintLayoutTest : public testing::Test {
 protected:
  ProcessResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {VARNETH_PAPERS_BINARY, "print"});
    return RunProcess(args, "", scratch_.path());
  }

  ScopedTempDir scratch_;
};

// A question no page can hold is refused by its number, with nothing
// written, whatever the edition.
TEST_F(PrintLayoutTest, QuestionTallerThanAPageIsRefusedAndNothingWritten) {
  std::string huge;
  for (int i = 0; i < 2000; ++i) huge += "sqrt(99) * ";
  WritePaper(
      kStamp, 3, "",
      "第1题: 1 + 2 = ?\n\n第2题: 3 + 4 = ?\n\n第3题: " + huge + "1 = ?\n\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"张三1"},
        std::vector<std::string>{"张三1", "--key"},
        std::vector<std::string>{"张三1", "-o", "-"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const ProcessResult result = Run(args);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "错误：第3题太长，一页纸放不下，无法打印：sqrt(99) * sqrt(99) * "
              "sqrt(99) * sqrt(99…\n");
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(ListDirectory("exams/zhangsan1"),
              std::vector<std::string>{std::string(kStamp) + ".txt"});
  }
}

}  // namespace
