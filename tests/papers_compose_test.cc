// Tests of varneth-papers compose and recipes: papers composed from built-in
// and hand-written recipes, saved as the teacher's papers and read back by
// list, check, index and answers; seeds that give the same bytes again;
// versions and saved papers that share no question; every refusal with its
// whole message; and a failed save that leaves none of its papers behind.

#include "papers_compose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compose/recipe_reader.h"
#include "faulty_env.h"
#include "pdf_check.h"
#include "store/paper_format.h"
#include "test_support.h"

namespace {

using testing_support::ConsoleCapture;
using testing_support::FixtureHash;
using testing_support::ListDirectory;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

const std::string kTeacherDir = "exams/zhangsan1";

// A drill of one-step sums and differences within 10, fresh questions only:
// 70 in all (25 sums, a sum and its swap the same, and 45 differences,
// without + 0, - 0 and a - a), 30 a paper.
constexpr const char* kTenDrill =
    "level = \"primary\"\nlayout = \"drill\"\n[[section]]\n"
    "heading = \"口算\"\ncount = 30\noperators = [\"+\", \"-\"]\n"
    "operand = [1, 10]\nresult = [0, 10]\n";
// An exam of 20 sums and differences of numbers to 9999.
constexpr const char* kThousandsExam =
    "level = \"primary\"\nlayout = \"exam\"\n[[section]]\n"
    "heading = \"笔算\"\ncount = 20\npoints = 5\n"
    "operators = [\"+\", \"-\"]\noperand = [100, 9999]\n"
    "result = [0, 10000]\nspace = 25\n";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Two questions are the same when their texts are, or when one is the other
// with the two numbers of its one "+" or "*" swapped: the smaller of the
// text and its swapped text stands for both.
std::string SameKey(const std::string& question) {
  const std::vector<std::string_view> kOps = {" + ", " * "};
  const std::string_view end = " = ?";
  if (!std::string_view(question).ends_with(end)) return question;
  const std::string body = question.substr(0, question.size() - end.size());
  for (std::string_view op : kOps) {
    const std::size_t at = body.find(op);
    if (at == std::string::npos) continue;
    const std::string left = body.substr(0, at);
    const std::string right = body.substr(at + op.size());
    const bool plain =
        left.find_first_not_of("0123456789") == std::string::npos &&
        right.find_first_not_of("0123456789") == std::string::npos &&
        !left.empty() && !right.empty();
    if (!plain) return question;
    return std::min(question,
                    right + std::string(op) + left + std::string(end));
  }
  return question;
}

// A working directory with an accounts setting of 张三1 (primary) and 李四1
// (junior).
class ComposeTest : public ::testing::Test {
 protected:
  ComposeTest() {
    EXPECT_TRUE(WriteFile(scratch_.path() + "/accounts.conf",
                          "张三1 primary " + FixtureHash("fixture-zs1") +
                              "\n李四1 junior " + FixtureHash("fixture-ls1") +
                              "\n"));
  }

  ProcessResult Run(std::vector<std::string> args,
                    const std::string& cwd = "") {
    args.insert(args.begin(), VARNETH_PAPERS_BINARY);
    return RunProcess(args, "", cwd.empty() ? scratch_.path() : cwd);
  }

  // The papers saved in the teacher directory of 张三1, by name.
  std::vector<std::string> Papers(const std::string& root = ".") const {
    const std::string dir = root + "/" + kTeacherDir;
    if (!std::filesystem::exists(dir)) return {};
    return ListDirectory(dir);
  }

  PaperOutline OutlineOf(const std::string& path) const {
    return PaperFormat::ReadOutline(ReadFile(path));
  }

  // Every question of the outline, in paper order.
  static std::vector<std::string> QuestionsOf(const PaperOutline& outline) {
    std::vector<std::string> questions;
    for (const PaperSection& section : outline.sections) {
      questions.insert(questions.end(), section.questions.begin(),
                       section.questions.end());
    }
    return questions;
  }

  ScopedTempDir scratch_;
};

TEST_F(ComposeTest, SavesABuiltinRecipeAsAPaperOfTheTeacher) {
  const ProcessResult result =
      Run({"compose", "张三1", "表内乘法", "--seed", "42"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> papers = Papers();
  ASSERT_EQ(papers.size(), 1u);
  EXPECT_EQ(result.out, kTeacherDir + "/" + papers[0] + "\n");

  const std::string bytes = ReadFile(kTeacherDir + "/" + papers[0]);
  const PaperOutline outline = PaperFormat::ReadOutline(bytes);
  PaperDesign design;
  design.title = "二年级 表内乘法";
  design.level = "primary";
  design.version_count = 1;  // a paper of one version, and it says so
  design.seed = 42;
  design.layout = PaperLayout::kDrill;
  design.grade = "二年级";
  EXPECT_EQ(outline.design, design);
  EXPECT_EQ(outline.stamp + ".txt", papers[0]);
  ASSERT_EQ(outline.sections.size(), 1u);
  EXPECT_EQ(outline.sections[0].heading, "口算");
  EXPECT_EQ(outline.sections[0].points, 0);
  // The whole file is the paper format's, to the byte.
  EXPECT_EQ(bytes,
            PaperFormat::ComposeDesigned("张三1", "zhangsan1", outline.stamp,
                                         design, outline.sections));
  // Fifty products of the table, none twice; 6 * 7 and 7 * 6 are two facts
  // of the drill.
  const std::vector<std::string>& questions = outline.sections[0].questions;
  ASSERT_EQ(questions.size(), 50u);
  std::set<std::string> keys;
  for (const std::string& question : questions) {
    ASSERT_EQ(question.size(), std::string("2 * 3 = ?").size()) << question;
    EXPECT_TRUE(question[0] >= '2' && question[0] <= '9') << question;
    EXPECT_EQ(question.substr(1, 3), " * ") << question;
    EXPECT_TRUE(question[4] >= '2' && question[4] <= '9') << question;
    EXPECT_TRUE(keys.insert(question).second) << question;
  }

  // The reading commands read it like any other paper.
  const ProcessResult list = Run({"list", "张三1"});
  EXPECT_EQ(Lines(list.out), questions);
  EXPECT_EQ(Run({"check", "张三1", questions[7]}).out, "已存在\n");
  EXPECT_EQ(Run({"index", "张三1"}).out, outline.stamp + "\t小学\t50\n");
  const ProcessResult answers = Run({"answers", "张三1"});
  EXPECT_EQ(answers.exit_code, 0) << answers.err;
  ASSERT_EQ(Lines(answers.out).size(), 50u);
  const int product = (questions[0][0] - '0') * (questions[0][4] - '0');
  EXPECT_EQ(Lines(answers.out)[0], "第1题: " + std::to_string(product));
}

TEST_F(ComposeTest, IndexTellsTheLevelFromTheLevelLine) {
  // A junior recipe of plain sums: its questions alone would look primary.
  ASSERT_TRUE(WriteFile("sums.toml",
                        "level = \"junior\"\n[[section]]\ncount = 4\n"
                        "operators = [\"+\"]\n"));
  ASSERT_EQ(Run({"compose", "张三1", "sums.toml", "--seed", "1"}).exit_code, 0);
  std::filesystem::create_directories(kTeacherDir);
  ASSERT_TRUE(
      WriteFile(kTeacherDir + "/20200101_000000.txt",
                PaperFormat::Compose("张三1", "zhangsan1", "20200101_000000",
                                     {"sqrt(9) + 1 = ?"})));
  const std::vector<std::string> papers = Papers();
  ASSERT_EQ(papers.size(), 2u);
  EXPECT_EQ(Run({"index", "张三1"}).out,
            "20200101_000000\t初中\t1\n" +
                std::string(PaperFormat::ReadOutline(
                                ReadFile(kTeacherDir + "/" + papers[1]))
                                .stamp) +
                "\t初中\t4\n");
  // Its title is the recipe file's name.
  EXPECT_EQ(OutlineOf(kTeacherDir + "/" + papers[1]).design->title, "sums");
}

// A recipe's 竖式 section is saved as such, and its questions are each
// one operator that the printed key works out in columns.
TEST_F(ComposeTest, AVerticalSectionIsSavedAndPrintedInColumns) {
  ASSERT_TRUE(WriteFile("vertical.toml",
                        "[[section]]\nheading = \"口算\"\ncount = 2\n"
                        "operators = [\"+\"]\noperand = [1, 9]\n"
                        "[[section]]\nheading = \"竖式计算\"\ncount = 4\n"
                        "operators = [\"*\"]\noperands = [[100, 999], [11, "
                        "99]]\nlayout = \"vertical\"\n"
                        "result = [1000, 98901]\n"));
  const ProcessResult composed =
      Run({"compose", "张三1", "vertical.toml", "--seed", "3"});
  ASSERT_EQ(composed.exit_code, 0) << composed.err;
  const std::vector<std::string> papers = Papers();
  ASSERT_EQ(papers.size(), 1u);
  const std::string paper = ReadFile(kTeacherDir + "/" + papers[0]);
  EXPECT_NE(paper.find("\n算式: 横式 竖式\n"), std::string::npos) << paper;
  const PaperOutline outline = OutlineOf(kTeacherDir + "/" + papers[0]);
  ASSERT_EQ(outline.sections.size(), 2u);
  EXPECT_EQ(outline.sections[0].layout, SectionLayout::kInline);
  EXPECT_EQ(outline.sections[1].layout, SectionLayout::kVertical);
  ASSERT_EQ(outline.sections[1].questions.size(), 4u);
  // The key shows each product again as the last row of its working.
  const ProcessResult key = Run({"print", "张三1", "--key", "-o", "key.pdf"});
  ASSERT_EQ(key.exit_code, 0) << key.err;
  const std::string text =
      pdf_check::Text(std::filesystem::current_path().string() + "/key.pdf");
  for (const std::string& question : outline.sections[1].questions) {
    const long left = std::stol(question);
    const long right = std::stol(question.substr(question.find('*') + 2));
    const std::string product = std::to_string(left * right);
    const std::size_t first = text.find(product);
    ASSERT_NE(first, std::string::npos) << question << "\n" << text;
    EXPECT_NE(text.find(product, first + product.size()), std::string::npos)
        << question << "\n"
        << text;
  }
}

TEST_F(ComposeTest, TheSameSeedGivesTheSameBytes) {
  ScopedTempDir other(false);
  std::filesystem::copy_file("accounts.conf", other.path() + "/accounts.conf");
  const std::vector<std::string> args = {
      "compose", "张三1",  "100以内加减法（两步）", "--versions",
      "2",       "--seed", "18446744073709551615"};
  ASSERT_EQ(Run(args).exit_code, 0);
  ASSERT_EQ(Run(args, other.path()).exit_code, 0);
  const std::vector<std::string> here = Papers();
  const std::vector<std::string> there = Papers(other.path());
  ASSERT_EQ(here.size(), 2u);
  ASSERT_EQ(there.size(), 2u);
  for (std::size_t v = 0; v < 2; ++v) {
    // All but the time stamp of the saving.
    std::vector<std::string> a = Lines(ReadFile(kTeacherDir + "/" + here[v]));
    std::vector<std::string> b =
        Lines(ReadFile(other.path() + "/" + kTeacherDir + "/" + there[v]));
    ASSERT_GT(a.size(), 10u);
    a.erase(a.begin() + 1);
    b.erase(b.begin() + 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[4], v == 0 ? "版本: A" : "版本: B");
    EXPECT_EQ(a[5], "版本数: 2");  // each knows it is one of two
    EXPECT_EQ(a[6], "种子: 18446744073709551615");
  }
  // Another seed, other questions.
  ASSERT_EQ(Run({"compose", "张三1", "100以内加减法（两步）", "--seed", "1",
                 "--allow-repeats"},
                other.path())
                .exit_code,
            0);
  const std::vector<std::string> all = Papers(other.path());
  ASSERT_EQ(all.size(), 3u);
  EXPECT_NE(
      QuestionsOf(OutlineOf(other.path() + "/" + kTeacherDir + "/" + all[2])),
      QuestionsOf(OutlineOf(other.path() + "/" + kTeacherDir + "/" + all[0])));
}

// A paper composed without --seed stores the seed it was drawn with, so
// that a lost paper is made again from its header alone: every version
// again, question for question.
TEST_F(ComposeTest, APaperComposedWithoutASeedIsRemadeFromItsStoredSeed) {
  ASSERT_EQ(
      Run({"compose", "张三1", "100以内加减法（两步）", "--versions", "2"})
          .exit_code,
      0);
  const std::vector<std::string> first = Papers();
  ASSERT_EQ(first.size(), 2u);
  const PaperOutline a = OutlineOf(kTeacherDir + "/" + first[0]);
  ASSERT_TRUE(a.design.has_value());
  const std::string seed = std::to_string(a.design->seed);
  ScopedTempDir other(false);
  std::filesystem::copy_file("accounts.conf", other.path() + "/accounts.conf");
  ASSERT_EQ(Run({"compose", "张三1", "100以内加减法（两步）", "--versions", "2",
                 "--seed", seed},
                other.path())
                .exit_code,
            0);
  const std::vector<std::string> again = Papers(other.path());
  ASSERT_EQ(again.size(), 2u);
  for (std::size_t v = 0; v < 2; ++v) {
    const PaperOutline made = OutlineOf(kTeacherDir + "/" + first[v]);
    const PaperOutline remade =
        OutlineOf(other.path() + "/" + kTeacherDir + "/" + again[v]);
    ASSERT_TRUE(remade.design.has_value());
    EXPECT_EQ(std::to_string(remade.design->seed), seed);
    EXPECT_FALSE(QuestionsOf(made).empty());
    EXPECT_EQ(QuestionsOf(remade), QuestionsOf(made)) << "version " << v;
  }
}

TEST_F(ComposeTest, VersionsShareNoQuestion) {
  ASSERT_TRUE(WriteFile("thousands.toml", kThousandsExam));
  const ProcessResult result =
      Run({"compose", "张三1", "thousands.toml", "--versions", "4"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> papers = Papers();
  ASSERT_EQ(papers.size(), 4u);
  EXPECT_EQ(Lines(result.out).size(), 4u);
  std::set<std::string> keys;
  std::set<std::uint64_t> seeds;
  for (std::size_t v = 0; v < papers.size(); ++v) {
    const PaperOutline outline = OutlineOf(kTeacherDir + "/" + papers[v]);
    ASSERT_TRUE(outline.design.has_value());
    EXPECT_EQ(outline.design->version, std::string(1, "ABCD"[v]));
    seeds.insert(outline.design->seed);
    ASSERT_EQ(outline.sections.size(), 1u);
    EXPECT_EQ(outline.sections[0].heading, "笔算");
    EXPECT_EQ(outline.sections[0].points, 5);
    EXPECT_EQ(outline.sections[0].space_mm, 25);
    ASSERT_EQ(outline.sections[0].questions.size(), 20u);
    for (const std::string& question : outline.sections[0].questions) {
      EXPECT_TRUE(keys.insert(SameKey(question)).second) << question;
    }
  }
  EXPECT_EQ(seeds.size(), 1u);  // one seed makes all four again
}

TEST_F(ComposeTest, NoQuestionRepeatsASavedOneUntilTheRecipeIsUsedUp) {
  // The drill has 70 questions. Two are saved already by the console.
  ASSERT_TRUE(WriteFile("ten.toml", kTenDrill));
  std::filesystem::create_directories(kTeacherDir);
  ASSERT_TRUE(
      WriteFile(kTeacherDir + "/20200101_000000.txt",
                PaperFormat::Compose("张三1", "zhangsan1", "20200101_000000",
                                     {"7 + 2 = ?", "9 - 4 = ?"})));
  ASSERT_EQ(Run({"compose", "张三1", "ten.toml"}).exit_code, 0);
  ASSERT_EQ(Run({"compose", "张三1", "ten.toml"}).exit_code, 0);
  std::set<std::string> keys = {SameKey("7 + 2 = ?"), SameKey("9 - 4 = ?")};
  for (const std::string& paper : Papers()) {
    if (paper == "20200101_000000.txt") continue;
    for (const std::string& question :
         QuestionsOf(OutlineOf(kTeacherDir + "/" + paper))) {
      EXPECT_TRUE(keys.insert(SameKey(question)).second) << question;
    }
  }
  EXPECT_EQ(keys.size(), 62u);

  const ProcessResult refused = Run({"compose", "张三1", "ten.toml"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "错误：第 1 节“口算”的新题不够：版本 A 需要 30 道，只剩 8 "
            "道与已保存的试卷和本次的题目都不重复；未保存任何试卷。"
            "加 --allow-repeats 可允许与已保存的试卷重复\n");
  EXPECT_EQ(Papers().size(), 3u);

  // Repeats of saved papers allowed; never within one paper.
  ASSERT_EQ(Run({"compose", "张三1", "ten.toml", "--allow-repeats"}).exit_code,
            0);
  const std::vector<std::string> papers = Papers();
  ASSERT_EQ(papers.size(), 4u);
  std::set<std::string> within;
  for (const std::string& question :
       QuestionsOf(OutlineOf(kTeacherDir + "/" + papers[3]))) {
    EXPECT_TRUE(within.insert(SameKey(question)).second) << question;
  }
  EXPECT_EQ(within.size(), 30u);
}

// A recipe that allows repeats composes as --allow-repeats does: the
// questions of saved papers may come again, never within one paper.
TEST_F(ComposeTest, ARecipeMayAllowRepeatsOfSavedPapers) {
  ASSERT_TRUE(WriteFile("drill.toml",
                        "repeats = \"allowed\"\n[[section]]\ncount = 20\n"
                        "operators = [\"+\"]\noperand = [1, 5]\n"
                        "result = [0, 10]\n"));
  // 1 + 1 to 5 + 5 with a sum and its swap the same: 15 questions.
  for (int paper = 0; paper < 2; ++paper) {
    ASSERT_EQ(Run({"compose", "张三1", "drill.toml"}).exit_code, 1);
  }
  ASSERT_TRUE(WriteFile("drill.toml",
                        "repeats = \"allowed\"\n[[section]]\ncount = 10\n"
                        "operators = [\"+\"]\noperand = [1, 5]\n"
                        "result = [0, 10]\n"));
  for (int paper = 0; paper < 3; ++paper) {
    ASSERT_EQ(Run({"compose", "张三1", "drill.toml"}).exit_code, 0) << paper;
  }
  for (const std::string& paper : Papers()) {
    std::set<std::string> within;
    for (const std::string& question :
         QuestionsOf(OutlineOf(kTeacherDir + "/" + paper))) {
      EXPECT_TRUE(within.insert(SameKey(question)).second) << question;
    }
    EXPECT_EQ(within.size(), 10u);
  }
  EXPECT_EQ(Papers().size(), 3u);
}

TEST_F(ComposeTest, VersionsThatWouldRepeatAreRefusedEvenWithRepeatsAllowed) {
  ASSERT_TRUE(WriteFile("ten.toml", kTenDrill));
  const ProcessResult refused =
      Run({"compose", "张三1", "ten.toml", "--versions", "3", "--allow-repeats",
           "--seed", "9"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err,
            "错误：第 1 节“口算”的新题不够：版本 C 需要 30 道，只剩 10 "
            "道与本次的题目不重复；未保存任何试卷\n");
  EXPECT_EQ(Papers().size(), 0u);
}

TEST_F(ComposeTest, RefusesWithTheWholeMessageAndSavesNothing) {
  ASSERT_TRUE(WriteFile("bad.toml", "[[section]]\ncount = 0\n"));
  ASSERT_TRUE(WriteFile("plain", "[[section]]\ncount = 1\n"));
  const std::string see = "用法见 varneth-papers --help\n";
  const std::string args_needed =
      "错误：compose 需要用户名和方案：varneth-papers compose 用户名 方案 "
      "[--versions N] [--seed S] [--allow-repeats]\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"compose"}, 2, args_needed + see},
      {{"compose", "张三1"}, 2, args_needed + see},
      {{"compose", "张三1", "表内乘法", "extra"}, 2, args_needed + see},
      {{"compose", "a/b", "表内乘法"}, 2, "错误：无效的用户名: a/b\n" + see},
      {{"compose", "张三1", "表内乘法", "--versions", "5"},
       2,
       "错误：--versions 应为 1 到 4 之间的整数: 5\n" + see},
      {{"compose", "张三1", "表内乘法", "--versions", "0"},
       2,
       "错误：--versions 应为 1 到 4 之间的整数: 0\n" + see},
      {{"compose", "张三1", "表内乘法", "--versions", "+2"},
       2,
       "错误：--versions 应为 1 到 4 之间的整数: +2\n" + see},
      {{"compose", "张三1", "表内乘法", "--seed", "18446744073709551616"},
       2,
       "错误：--seed 应为 0 到 18446744073709551615 之间的整数: "
       "18446744073709551616\n" +
           see},
      {{"compose", "张三1", "表内乘法", "--seed", "-1"},
       2,
       "错误：--seed 应为 0 到 18446744073709551615 之间的整数: -1\n" + see},
      {{"compose", "张三1", "表内乘法", "--seed"},
       2,
       "错误：选项后面需要一个值: --seed\n" + see},
      {{"compose", "张三1", "表内乘法", "--seed", "1", "--seed", "2"},
       2,
       "错误：选项只能给出一次: --seed\n" + see},
      {{"compose", "张三1", "表内乘法", "--key"},
       2,
       "错误：compose 不认识的选项: --key\n" + see},
      {{"compose", "王五9", "表内乘法"},
       1,
       "错误：账户设置 accounts.conf 中没有用户“王五9”，无法为其组卷\n"},
      {{"compose", "张三1", "表内加法"},
       2,
       "错误：没有名为“表内加法”的内置方案；varneth-papers recipes "
       "列出全部内置方案，自己的方案文件须以 .toml 结尾\n"},
      {{"compose", "张三1", "plain"},
       2,
       "错误：没有名为“plain”的内置方案；varneth-papers recipes "
       "列出全部内置方案，自己的方案文件须以 .toml 结尾\n"},
      {{"compose", "张三1", "bad.toml"},
       2,
       "错误：方案文件 bad.toml 第 2 行，第 1 节的 count：应为 1 到 200 "
       "之间的整数，此处为 0\n"},
      {{"compose", "张三1", "missing.toml"},
       2,
       "错误：找不到方案文件 missing.toml\n"},
      {{"recipes", "extra"}, 2, "错误：recipes 不带参数\n" + see},
      // After "--" a user name may begin with "-".
      {{"compose", "--", "-bob", "表内乘法"},
       1,
       "错误：账户设置 accounts.conf 中没有用户“-bob”，无法为其组卷\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = Run(c.args);
    EXPECT_EQ(result.exit_code, c.status) << c.args.back();
    EXPECT_EQ(result.err, c.err) << c.args.back();
    EXPECT_EQ(result.out, "") << c.args.back();
    EXPECT_FALSE(std::filesystem::exists("exams")) << c.args.back();
  }
}

TEST_F(ComposeTest, ARecipeNoQuestionCanMeetIsRefusedNamingItsRule) {
  ASSERT_TRUE(WriteFile("none.toml",
                        "[[section]]\nheading = \"加法\"\ncount = 5\n"
                        "operators = [\"+\"]\noperand = [50, 60]\n"
                        "result = [0, 20]\n"));
  const ProcessResult result = Run({"compose", "张三1", "none.toml"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find("加法"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("result"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists("exams"));
}

TEST_F(ComposeTest, WithoutAnAccountsSettingNothingIsComposed) {
  std::filesystem::remove("accounts.conf");
  const ProcessResult result = Run({"compose", "张三1", "表内乘法"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(result.err.starts_with("错误：找不到账户设置文件 accounts.conf"))
      << result.err;
  // It says where it looked and how to point to the setting, and never
  // advises making a second set of accounts.
  const std::string looked =
      (std::filesystem::current_path() / "accounts.conf").string();
  EXPECT_EQ(result.err, "错误：找不到账户设置文件 accounts.conf（找的是 " +
                            looked +
                            "）；请在存放账户设置的文件夹中运行（先 cd "
                            "到那里），或用环境变量 VARNETH_ACCOUNTS "
                            "指明账户设置文件的路径\n");
  EXPECT_EQ(result.err.find("init"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists("exams"));
}

// A built-in recipe is also found by its title, exactly as its file gives
// it once the spaces around it are trimmed: the same paper as by its name.
TEST_F(ComposeTest, ABuiltinRecipeIsFoundByItsTitle) {
  ASSERT_EQ(Run({"compose", "张三1", "10以内加减法", "--seed", "7"}).exit_code,
            0);
  const struct {
    std::string argument;
    int status;
  } cases[] = {
      {"一年级 10以内加减法", 0},
      {"  一年级 10以内加减法\t", 0},
      {"一年级 10以内", 2},
      {"一年级  10以内加减法", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    const ProcessResult result =
        Run({"compose", "张三1", c.argument, "--seed", "7", "--allow-repeats"});
    EXPECT_EQ(result.exit_code, c.status) << result.err;
    if (c.status != 0) {
      EXPECT_EQ(result.err, "错误：没有名为“" + c.argument +
                                "”的内置方案；varneth-papers recipes "
                                "列出全部内置方案，自己的方案文件须以 .toml "
                                "结尾\n");
    }
  }
  const std::vector<std::string> papers = Papers();
  ASSERT_EQ(papers.size(), 3u);
  const PaperOutline by_name = OutlineOf(kTeacherDir + "/" + papers[0]);
  for (std::size_t i = 1; i < papers.size(); ++i) {
    const PaperOutline by_title = OutlineOf(kTeacherDir + "/" + papers[i]);
    ASSERT_TRUE(by_title.design.has_value());
    EXPECT_EQ(by_title.design->title, "一年级 10以内加减法");
    EXPECT_EQ(QuestionsOf(by_title), QuestionsOf(by_name));
  }
}

// Two built-in recipes of one title: the title names neither, and the
// refusal names both so that the teacher can choose by name.
TEST_F(ComposeTest, ATitleTwoRecipesShareIsRefusedNamingBoth) {
  ScopedTempDir recipes(/*enter=*/false);
  const std::string body = "[[section]]\ncount = 5\noperators = [\"+\"]\n";
  ASSERT_TRUE(
      WriteFile(recipes.path() + "/甲.toml", "title = \"口算\"\n" + body));
  ASSERT_TRUE(
      WriteFile(recipes.path() + "/乙.toml", "title = \" 口算 \"\n" + body));
  ASSERT_TRUE(
      WriteFile(recipes.path() + "/丙.toml", "title = \"笔算\"\n" + body));
  ComposeSetting setting;
  setting.accounts_path = "accounts.conf";
  setting.recipes_directory = recipes.path();
  ComposeOutcome outcome;
  {
    ConsoleCapture console;
    outcome = ComposePapers(setting, {"张三1", "口算"});
  }
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err,
            "错误：有几个内置方案的标题都是“口算”：乙、甲；"
            "请改用其中一个的名字\n");
  EXPECT_EQ(Papers(), std::vector<std::string>{});
  {
    ConsoleCapture console;
    outcome = ComposePapers(setting, {"张三1", "笔算", "--seed", "1"});
  }
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.saved.size(), 1u);
}

TEST_F(ComposeTest, EveryBuiltinRecipeComposesAFullPaper) {
  for (const std::string& file : ListDirectory(VARNETH_RECIPES_SOURCE_DIR)) {
    const std::string name = RecipeReader::NameOfPath(file);
    SCOPED_TRACE(name);
    Recipe recipe;
    std::string error;
    ASSERT_TRUE(RecipeReader::ReadFile(
        Env::Default(), std::string(VARNETH_RECIPES_SOURCE_DIR) + "/" + file,
        &recipe, nullptr, &error))
        << error;
    const ProcessResult result =
        Run({"compose", "张三1", name, "--seed", "3", "--allow-repeats"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    if (result.exit_code != 0) continue;
    const PaperOutline outline = OutlineOf(Lines(result.out).at(0));
    ASSERT_EQ(outline.sections.size(), recipe.sections.size());
    for (std::size_t s = 0; s < recipe.sections.size(); ++s) {
      EXPECT_EQ(outline.sections[s].heading, recipe.sections[s].heading);
      EXPECT_EQ(outline.sections[s].questions.size(),
                static_cast<std::size_t>(recipe.sections[s].count));
    }
  }
}

TEST_F(ComposeTest, RecipesListsEveryBuiltinRecipeFromTheFirstYearOn) {
  const ProcessResult result = Run({"recipes"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = Lines(result.out);
  std::set<std::string> names;
  std::vector<std::string> levels;
  for (const std::string& line : lines) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) {
      fields.push_back(field);
    }
    ASSERT_EQ(fields.size(), 5u) << line;
    names.insert(fields[0]);
    levels.push_back(fields[1]);
    Recipe recipe;
    std::string description;
    std::string error;
    ASSERT_TRUE(RecipeReader::ReadFile(
        Env::Default(),
        std::string(VARNETH_RECIPES_SOURCE_DIR) + "/" + fields[0] + ".toml",
        &recipe, &description, &error))
        << error;
    int count = 0;
    for (const RecipeSection& section : recipe.sections) count += section.count;
    EXPECT_EQ(fields[2], std::to_string(count)) << line;
    EXPECT_EQ(fields[3], description) << line;
    EXPECT_EQ(fields[4], recipe.grade) << line;
    EXPECT_FALSE(description.empty()) << line;
  }
  std::set<std::string> files;
  for (const std::string& file : ListDirectory(VARNETH_RECIPES_SOURCE_DIR)) {
    files.insert(RecipeReader::NameOfPath(file));
  }
  EXPECT_EQ(names, files);
  EXPECT_GE(names.size(), 12u);
  // Primary first, senior last, and the first year's drill on top.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "10以内加减法\t小学\t40\t一年级上册：10 以内的一步加减法口算，"
            "不出现加 0、减 0 和同数相减。\t一年级");
  EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end(),
                             [](const std::string& a, const std::string& b) {
                               const std::map<std::string, int> rank = {
                                   {"小学", 0}, {"初中", 1}, {"高中", 2}};
                               return rank.at(a) < rank.at(b);
                             }));
  EXPECT_EQ(levels.back(), "高中");
}

// In the process, through a layer that fails the second paper's flush: the
// first paper, saved already, is taken back.
TEST_F(ComposeTest, AFailedSaveLeavesNoneOfItsPapersBehind) {
  FaultyEnv env;
  env.FailCall(FaultyEnv::Op::kSyncFile, 2, EIO);
  ComposeSetting setting;
  setting.env = &env;
  setting.accounts_path = "accounts.conf";
  setting.recipes_directory = VARNETH_RECIPES_SOURCE_DIR;
  ComposeOutcome outcome;
  std::string store_lines;
  {
    ConsoleCapture console;
    outcome = ComposePapers(
        setting, {"张三1", "万以内加减法", "--versions", "3", "--seed", "5"});
    store_lines = console.err();
  }
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.saved, std::vector<std::string>{});
  EXPECT_EQ(outcome.err, "错误：试卷未能全部保存，已保存的 1 份已删除\n");
  EXPECT_TRUE(
      store_lines.starts_with("错误：无法写入文件: " + kTeacherDir + "/"))
      << store_lines;
  EXPECT_EQ(Papers(), std::vector<std::string>{});
}

TEST_F(ComposeTest, APaperThatCannotBeWrittenIsAWriteFailure) {
  ASSERT_TRUE(WriteFile("exams", "not a directory\n"));
  const ProcessResult result = Run({"compose", "张三1", "表内乘法"});
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "错误：无法创建用户目录: 张三1\n");
}

}  // namespace
