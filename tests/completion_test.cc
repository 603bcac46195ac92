// The bash completions of the three programs, run in a real bash: each case
// sets the words typed so far, calls the program's completion function and
// compares every offered word. User names come from the accounts tool itself,
// reading a fixture setting in the working directory.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::FixtureHash;
using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;
using Words = std::vector<std::string>;

struct Case {
  Words typed;  // the command line; the last word is the one being completed
  // Compared as a whole list, so the order of the offers counts too.
  Words offered;
};

// Shell-quotes `word` for a bash script.
std::string Quoted(const std::string& word) {
  // Bash takes everything between single quotes literally, so blanks, `$` and `*` in a word need
  // no further care. An empty word becomes '' and so still counts as an element of COMP_WORDS,
  // which the cases that complete an empty last word depend on.
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
      // quote added and the string opened again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

class CompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two accounts whose names start differently, so that a typed prefix such as 李 must narrow the
    // offer to one.
    ASSERT_TRUE(WriteFile(dir_.path() + "/accounts.conf",
                          "张三1 primary " + FixtureHash("fixture-zs1") +
                              "\n李四2 junior " + FixtureHash("fixture-ls2") +
                              "\n"));
    ASSERT_TRUE(WriteFile(dir_.path() + "/paper.pdf", ""));
    ASSERT_TRUE(WriteFile(dir_.path() + "/week.toml", ""));
    // Shares its first letters with week.toml, so completing "w" as a recipe shows that only the
    // .toml file is offered.
    ASSERT_TRUE(WriteFile(dir_.path() + "/week.txt", ""));
    // One saved paper of 张三1's, offered by its time stamp.
    ASSERT_EQ(mkdir((dir_.path() + "/exams").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_.path() + "/exams/zhangsan1").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(dir_.path() + "/exams/zhangsan1/20261222_024024.txt",
                          "用户名: 张三1 (zhangsan1)\n"
                          "生成时间: 20261222_024024\n"
                          "题目数量: 1\n"
                          "==============================\n\n"
                          "第1题: 1 + 2 = ?\n\n"));
  }

  // The words the completion of `c.typed` offers, one per element.
  Words Complete(const Words& typed) {
    // The first word names both the completion file to source and the function to call, so `typed`
    // must never be empty.
    const std::string program = typed.front();
    std::string function = "_" + program;
    for (char& c : function) {
      // The function has underscores where the program has dashes: varneth-papers is completed by
      // _varneth_papers.
      if (c == '-') c = '_';
    }
    // Does by hand what bash does when Tab is pressed: it loads the completion, fills COMP_WORDS
    // and COMP_CWORD, calls the function and reads the offers from COMPREPLY, here printed one per
    // line.
    std::string script =
        "source " +
        Quoted(std::string(VARNETH_COMPLETIONS_DIR) + "/" + program) +
        "\nCOMP_WORDS=(";
    for (const std::string& word : typed) script += Quoted(word) + " ";
    // COMP_CWORD counts from zero, so it is the index of the last word: for `varneth --v` it is 1.
    script += ")\nCOMP_CWORD=" + std::to_string(typed.size() - 1) + "\n" +
              function + "\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
    const std::string tools = VARNETH_ACCOUNTS_BINARY;
    // The folder of the accounts tool goes first in PATH, so a completion that calls the tool by
    // name gets the one just built and not an installed one. The setting's path is relative and is
    // found because bash runs in the fixture's directory.
    const ProcessResult result =
        RunProcess({"/bin/bash", "--norc", "-c", script}, "", dir_.path(),
                   {{"PATH", tools.substr(0, tools.rfind('/')) + ":" +
                                 std::string(std::getenv("PATH"))},
                    {"VARNETH_ACCOUNTS", "accounts.conf"}});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // Anything a completion writes to standard error would land in the middle of the user's
    // command line, so even a warning fails the case.
    EXPECT_EQ(result.err, "");
    Words offered;
    std::string word;
    // Split at line ends only, so an offered word that contains blanks stays in one piece.
    for (char c : result.out) {
      if (c == '\n') {
        // With an empty COMPREPLY, printf still prints its format once, giving a lone line end.
        // Skipping empty words turns that into an empty list, which is what the cases offering
        // nothing expect.
        if (!word.empty()) offered.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    return offered;
  }

  ScopedTempDir dir_{false};
};

TEST_F(CompletionTest, OffersCommandsOptionsNamesAndFiles) {
  const Case cases[] = {
      {{"varneth", ""}, {"-h", "--help", "--version"}},
      {{"varneth", "--v"}, {"--version"}},
      {{"varneth", "--help", ""}, {}},
      {{"varneth-accounts", ""},
       {"init", "add", "passwd", "level", "import", "remove", "list", "-h",
        "--help", "--version"}},
      {{"varneth-accounts", "p"}, {"passwd"}},
      {{"varneth-accounts", "passwd", ""}, {"张三1", "李四2"}},
      {{"varneth-accounts", "remove", "李"}, {"李四2"}},
      {{"varneth-accounts", "add", ""}, {}},  // a new name: nothing to offer
      {{"varneth-accounts", "add", "赵六", ""},
       {"primary", "junior", "senior", "小学", "初中", "高中"}},
      {{"varneth-accounts", "level", "张"}, {"张三1"}},
      {{"varneth-accounts", "level", "张三1", "s"}, {"senior"}},
      {{"varneth-accounts", "passwd", "张三1", ""}, {"--random"}},
      {{"varneth-accounts", "list", ""}, {}},
      {{"varneth-papers", ""},
       {"list", "check", "index", "answers", "print", "compose", "recipes",
        "-h", "--help", "--version"}},
      {{"varneth-papers", "a"}, {"answers"}},
      {{"varneth-papers", "check", ""}, {"张三1", "李四2"}},
      {{"varneth-papers", "print", "张"}, {"张三1"}},
      {{"varneth-papers", "print", "张三1", "--"},
       {"--key", "--teacher", "--layout", "--paper", "--date", "--docx"}},
      {{"varneth-papers", "print", "张三1", ""},
       {"--key", "--teacher", "--layout", "--paper", "--date", "--docx", "-o",
        "20261222_024024"}},
      {{"varneth-papers", "print", "张三1", "--layout", ""}, {"drill", "exam"}},
      {{"varneth-papers", "print", "张三1", "--paper", "A"}, {"A4", "A3"}},
      {{"varneth-papers", "print", "张三1", "--date", ""}, {}},
      {{"varneth-papers", "answers", "张三1", ""}, {"20261222_024024"}},
      {{"varneth-papers", "answers", "李四2", ""}, {}},  // no papers
      {{"varneth-papers", "answers", "张三1", "20261222_024024", ""}, {}},
      {{"varneth-papers", "print", "张三1", "-o", "pa"}, {"paper.pdf"}},
      {{"varneth-papers", "list", "张三1", ""}, {}},
      {{"varneth-papers", "show", ""}, {}},
      {{"varneth-papers", "compose", "李"}, {"李四2"}},
      // Built-in recipes by name, then recipe files.
      {{"varneth-papers", "compose", "张三1", "表内"},
       {"表内乘法", "表内混合运算", "表内除法"}},
      {{"varneth-papers", "compose", "张三1", "w"}, {"week.toml"}},
      {{"varneth-papers", "compose", "张三1", "表内乘法", "--"},
       {"--versions", "--seed", "--allow-repeats"}},
      {{"varneth-papers", "compose", "张三1", "表内乘法", "--versions", ""},
       {"1", "2", "3", "4"}},
      {{"varneth-papers", "compose", "张三1", "表内乘法", "--seed", ""}, {}},
      {{"varneth-papers", "recipes", ""}, {}},
      // "--" ends the options and takes no operand's place.
      {{"varneth-accounts", "passwd", "--", ""}, {"张三1", "李四2"}},
      {{"varneth-accounts", "add", "--", "-bob", ""},
       {"primary", "junior", "senior", "小学", "初中", "高中"}},
      {{"varneth-accounts", "remove", "--", "张三1", ""}, {}},
      {{"varneth-papers", "check", "--", ""}, {"张三1", "李四2"}},
      {{"varneth-papers", "answers", "--", "张三1", ""}, {"20261222_024024"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    EXPECT_EQ(Complete(c.typed), c.offered);
  }
}

}  // namespace
