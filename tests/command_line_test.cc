// How the installed programs read their command lines: -h and --help print
// the usage text, --version the name and the build's version, each on
// standard output with exit status 0 and without reading any setting; "--"
// ends the options, so a user name may begin with "-"; and varneth-papers
// tells a teacher without an account, or a directory without "exams", from
// one without papers.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

struct Program {
  std::string name;
  std::string path;
  std::string usage_start;  // how its usage text begins
};

const Program kPrograms[] = {
    {"varneth", VARNETH_BINARY, "用法: varneth "},
    {"varneth-accounts", VARNETH_ACCOUNTS_BINARY, "用法：varneth-accounts "},
    {"varneth-papers", VARNETH_PAPERS_BINARY, "用法: varneth-papers "},
};

// Runs in an empty directory, with a setting path that does not exist, so
// an option that wrongly went on to read the setting or papers would fail.
ProcessResult RunWith(const Program& program, const std::string& option,
                      const std::string& cwd) {
  return RunProcess({program.path, option}, "", cwd,
                    {{"VARNETH_ACCOUNTS", cwd + "/missing.conf"}});
}

TEST(CommandLineTest, HelpAndShortHelpPrintTheSameUsageText) {
  ScopedTempDir dir(false);
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const ProcessResult help = RunWith(program, "--help", dir.path());
    const ProcessResult short_help = RunWith(program, "-h", dir.path());

    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind(program.usage_start, 0), 0u) << help.out;
    EXPECT_EQ(short_help.exit_code, 0);
    EXPECT_EQ(short_help.err, "");
    EXPECT_EQ(short_help.out, help.out);
  }
}

TEST(CommandLineTest, VersionNamesTheProgramAndTheBuildVersion) {
  ScopedTempDir dir(false);
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const ProcessResult result = RunWith(program, "--version", dir.path());

    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, program.name + " " + VARNETH_VERSION + "\n");
    EXPECT_EQ(result.err, "");
  }
}

// A scratch directory for varneth-papers with an accounts setting of the
// given names, each with one paper of one question.
class PapersCommandLineTest : public ::testing::Test {
 protected:
  void WriteSetting(const std::vector<std::string>& names) {
    std::string setting;
    for (const std::string& name : names) {
      setting += name + " junior " + testing_support::FixtureHash("pw") + "\n";
    }
    ASSERT_TRUE(WriteFile(setting_path_, setting));
  }

  void WritePaper(const std::string& directory, const std::string& question) {
    std::filesystem::create_directories(dir_.path() + "/exams/" + directory);
    ASSERT_TRUE(
        WriteFile(dir_.path() + "/exams/" + directory + "/20261222_024024.txt",
                  "用户名: x (x)\n生成时间: 20261222_024024\n题目数量: 1\n"
                  "==============================\n\n第1题: " +
                      question + "\n\n"));
  }

  ProcessResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), VARNETH_PAPERS_BINARY);
    return RunProcess(args, "", dir_.path(),
                      {{"VARNETH_ACCOUNTS", setting_path_}});
  }

  ScopedTempDir dir_{false};
  const std::string setting_path_ = dir_.path() + "/accounts.conf";
};

// A user name that begins with "-", or is "-" or "--", is named after "--"
// and read like any other.
TEST_F(PapersCommandLineTest, NamesAfterTheEndOfOptionsMayBeginWithADash) {
  const std::vector<std::string> names = {"-bob", "-", "--", "-h"};
  WriteSetting(names);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    WritePaper(name, "7 + " + std::to_string(name.size()) + " = ?");
    const std::string question = "7 + " + std::to_string(name.size()) + " = ?";
    struct Case {
      std::vector<std::string> args;
      std::string out;
    };
    const std::vector<Case> cases = {
        {{"list", "--", name}, question + "\n"},
        {{"--", "list", "--", name}, question + "\n"},
        {{"check", "--", name, question}, "已存在\n"},
        {{"index", "--", name}, "20261222_024024\t小学\t1\n"},
        {{"answers", "--", name},
         "第1题: " + std::to_string(7 + name.size()) + "\n"},
        {{"answers", "--", name, "20261222_024024"},
         "第1题: " + std::to_string(7 + name.size()) + "\n"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::PrintToString(c.args));
      const ProcessResult result = Run(c.args);
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.out, c.out);
      EXPECT_EQ(result.exit_code, 0);
    }
  }
}

// Every command that reads a teacher's papers says that there is no such
// account when a setting is found without it, and which folder it looked in
// when there is no "exams"; both with exit status 1 and nothing on standard
// output, before anything is read.
TEST_F(PapersCommandLineTest, NoSuchAccountAndNoExamsFolderAreToldApart) {
  const std::string no_account = "错误：没有这个账户: 赵六（账户设置文件 " +
                                 setting_path_ + " 中没有此用户）\n";
  const std::string no_exams = "错误：找不到试卷文件夹 " + dir_.path() +
                               "/exams；请在存放 exams 的目录中运行 "
                               "varneth-papers\n";
  struct Setup {
    const char* what;
    std::vector<std::string> accounts;  // empty: no setting at all
    bool exams;
    std::string message;
  };
  const std::vector<Setup> setups = {
      {"no account, papers", {"张三1"}, true, no_account},
      {"no account, no exams", {"张三1"}, false, no_account},
      {"no setting, no exams", {}, false, no_exams},
      {"account, no exams", {"赵六"}, false, no_exams},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"list", "赵六"},  {"check", "赵六", "1 + 1 = ?"},
      {"index", "赵六"}, {"answers", "赵六"},
      {"print", "赵六"}, {"print", "赵六", "--key", "-o", "-"},
  };
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.what);
    std::filesystem::remove_all(dir_.path() + "/exams");
    std::filesystem::remove(setting_path_);
    if (!setup.accounts.empty()) WriteSetting(setup.accounts);
    if (setup.exams) WritePaper("赵六", "1 + 1 = ?");
    for (const std::vector<std::string>& args : commands) {
      SCOPED_TRACE(testing::PrintToString(args));
      const ProcessResult result = Run(args);
      EXPECT_EQ(result.err, setup.message);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.exit_code, 1);
    }
  }
}

// Without a setting, or with one that cannot be read, any teacher's papers
// are read as before: the setting is no gate to the papers themselves.
TEST_F(PapersCommandLineTest, WithoutAUsableSettingEveryTeacherIsLookedUp) {
  WritePaper("赵六", "1 + 1 = ?");
  for (const char* setting : {"", "broken line\n"}) {
    SCOPED_TRACE(setting);
    std::filesystem::remove(setting_path_);
    if (*setting != '\0') {
      ASSERT_TRUE(WriteFile(setting_path_, setting));
    }
    const ProcessResult result = Run({"list", "赵六"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "1 + 1 = ?\n");
    EXPECT_EQ(result.exit_code, 0);
  }
}

}  // namespace
