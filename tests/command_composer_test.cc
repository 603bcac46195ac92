#include "web/command_composer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing::HasSubstr;
using testing_support::ReadFile;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

// A stand-in for varneth-papers that answers `recipes` and `compose` as the
// real one does (compose --versions N -- USER RECIPE) and notes every
// compose and every listing it is asked for.
class CommandComposerTest : public testing::Test {
 protected:
  void SetUp() override {
    program_ = dir_.path() + "/papers";
    calls_ = dir_.path() + "/calls";
    listings_ = dir_.path() + "/listings";
    ASSERT_TRUE(
        WriteFile(program_,
                  "#!/bin/sh\n"
                  "case \"$1\" in\n"
                  "recipes) echo recipes >> " +
                      listings_ +
                      "\n"
                      "  printf '10以内加减法\\t小学\\t20\\t十以内的加减\\n"
                      "表内乘法\\t小学\\t30\\t九九表\\t二年级\\n"
                      "口算\\t小学\\t30\\t口算\\t一年级\\n' ;;\n"
                      "compose) echo \"$*\" >> " +
                      calls_ +
                      "\n"
                      "  if [ \"$6\" = 表内乘法 ]; then\n"
                      "    echo '错误：可出的新题只剩 3 道' >&2; exit 1; fi\n"
                      "  if [ \"$6\" = 口算 ]; then\n"
                      "    echo '错误：第 1 节“口算”的新题不够：版本 A 需要 "
                      "30 道，只剩 10 道与已保存的试卷和本次的题目都不重复；"
                      "未保存任何试卷。加 --allow-repeats 可允许与已保存的"
                      "试卷重复' >&2; exit 1; fi\n"
                      "  echo exams/zhangsan1/20261222_101010.txt\n"
                      "  echo exams/zhangsan1/20261222_101011.txt ;;\n"
                      "*) exit 2 ;;\n"
                      "esac\n"));
    chmod(program_.c_str(), 0755);
  }

  ScopedTempDir dir_{false};
  std::string program_;
  std::string calls_;
  std::string listings_;
};

TEST_F(CommandComposerTest, ListsTheRecipesOfTheCommand) {
  CommandComposer composer(program_);
  ASSERT_TRUE(composer.Available());
  const auto recipes = composer.Recipes("张三1");
  ASSERT_EQ(recipes.size(), 3u);
  EXPECT_EQ(recipes[1].name, "表内乘法");
  EXPECT_EQ(recipes[1].level_name, "小学");
  EXPECT_EQ(recipes[1].questions, "30");
  EXPECT_EQ(recipes[1].summary, "九九表");
  EXPECT_EQ(recipes[1].grade, "二年级");
  // A line of an older program without the grade has none.
  EXPECT_EQ(recipes[0].grade, "");
}

TEST_F(CommandComposerTest, ComposesAndReturnsTheStampsOfEveryVersion) {
  CommandComposer composer(program_);
  std::vector<std::string> stamps;
  std::string message;
  ASSERT_TRUE(composer.Compose("张三1", "10以内加减法", 2, false, "", &stamps,
                               &message));
  EXPECT_EQ(stamps,
            (std::vector<std::string>{"20261222_101010", "20261222_101011"}));
  EXPECT_EQ(ReadFile(calls_), "compose --versions 2 -- 张三1 10以内加减法\n");
}

// A name that begins with "-" comes after "--", where no option is read.
TEST_F(CommandComposerTest, PassesTheUserNameAfterTheEndOfOptions) {
  CommandComposer composer(program_);
  std::vector<std::string> stamps;
  std::string message;
  ASSERT_TRUE(composer.Compose("-bob", "10以内加减法", 1, false, "", &stamps,
                               &message));
  EXPECT_EQ(ReadFile(calls_), "compose --versions 1 -- -bob 10以内加减法\n");
}

// The built-in recipes are listed at construction, then only again once
// their folder has changed, however often they are asked for.
TEST_F(CommandComposerTest, ListsTheRecipesOnceUntilTheirFolderChanges) {
  const std::string folder = dir_.path() + "/recipes";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  CommandComposer composer(program_, nullptr, folder);
  std::vector<std::string> stamps;
  std::string message;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(composer.Recipes("张三1").size(), 3u);
    EXPECT_TRUE(composer.Compose("张三1", "10以内加减法", 1, false, "", &stamps,
                                 &message));
  }
  EXPECT_EQ(ReadFile(listings_), "recipes\n");
  ASSERT_TRUE(WriteFile(folder + "/new.toml", "title = \"x\"\n"));
  EXPECT_EQ(composer.Recipes("张三1").size(), 3u);
  EXPECT_EQ(composer.Recipes("张三1").size(), 3u);
  EXPECT_EQ(ReadFile(listings_), "recipes\nrecipes\n");
}

// Allowing repeats of saved papers is the compose command's own option.
TEST_F(CommandComposerTest, PassesAllowedRepeatsOnAsTheOption) {
  CommandComposer composer(program_);
  std::vector<std::string> stamps;
  std::string message;
  ASSERT_TRUE(composer.Compose("张三1", "10以内加减法", 1, true, "", &stamps,
                               &message));
  EXPECT_EQ(ReadFile(calls_),
            "compose --versions 1 --allow-repeats -- 张三1 10以内加减法\n");
}

// A seed is passed on as the option; what is no seed is refused before
// the composer runs.
TEST_F(CommandComposerTest, PassesASeedOnAndRefusesWhatIsNone) {
  CommandComposer composer(program_);
  std::vector<std::string> stamps;
  std::string message;
  ASSERT_TRUE(composer.Compose("张三1", "10以内加减法", 1, false, "42", &stamps,
                               &message));
  EXPECT_EQ(ReadFile(calls_),
            "compose --versions 1 --seed 42 -- 张三1 10以内加减法\n");
  for (const std::string seed :
       {"-1", "1e3", "18446744073709551616", "4 2", "--allow-repeats"}) {
    EXPECT_FALSE(composer.Compose("张三1", "10以内加减法", 1, false, seed,
                                  &stamps, &message))
        << seed;
    EXPECT_EQ(message, "种子应为 0 到 18446744073709551615 之间的整数");
  }
  EXPECT_EQ(ReadFile(calls_),
            "compose --versions 1 --seed 42 -- 张三1 10以内加减法\n");
}

// Too few fresh questions: the message says how many are left and offers
// the check box that allows repeats, instead of the command's option.
TEST_F(CommandComposerTest, TooFewFreshQuestionsOffersToAllowRepeats) {
  CommandComposer composer(program_);
  std::vector<std::string> stamps;
  std::string message;
  EXPECT_FALSE(
      composer.Compose("张三1", "口算", 1, false, "", &stamps, &message));
  EXPECT_EQ(message,
            "错误：第 1 节“口算”的新题不够：版本 A 需要 30 道，只剩 10 道与"
            "已保存的试卷和本次的题目都不重复；未保存任何试卷。"
            "可勾选“允许与已出过的题重复”后再组卷。");
}

TEST_F(CommandComposerTest, ShowsTheComposersOwnRefusal) {
  CommandComposer composer(program_);
  std::vector<std::string> stamps;
  std::string message;
  EXPECT_FALSE(
      composer.Compose("张三1", "表内乘法", 1, false, "", &stamps, &message));
  EXPECT_EQ(message, "错误：可出的新题只剩 3 道");
}

// What the composer says for its command line (options, commands, paths,
// the usage text) is not shown on the web; the rest is, in its words.
TEST(TeacherMessageTest, LeavesOutWhatOnlyTheCommandLineNeeds) {
  const std::string own = "exams/zhangsan1/recipe-2.toml";
  const std::pair<std::string, std::string> cases[] = {
      {"错误：第 1 节“加法”的新题不够：版本 A 需要 3 道，只剩 1 道与已保存的"
       "试卷和本次的题目都不重复；未保存任何试卷。加 --allow-repeats "
       "可允许与已保存的试卷重复\n",
       "错误：第 1 节“加法”的新题不够：版本 A 需要 3 道，只剩 1 道与已保存的"
       "试卷和本次的题目都不重复；未保存任何试卷。"},
      {"错误：没有名为“x”的内置方案；varneth-papers recipes 列出全部内置方案，"
       "自己的方案文件须以 .toml 结尾\n",
       "错误：没有名为“x”的内置方案。"},
      {"错误：exams/zhangsan1/recipe-2.toml: 第 3 行：count 应为 1 到 200\n"
       "用法见 varneth-papers --help\n",
       "错误：我的方案: 第 3 行：count 应为 1 到 200"},
      {"错误：账户设置 /var/lib/varneth/accounts.conf 中没有用户“-bob”，"
       "无法为其组卷\n",
       "组卷程序未能运行，请联系管理员"},
      {"", "组卷程序未能运行，请联系管理员"},
      // The keys of the recipe file by the labels of the form.
      {"错误：第 1 节“加法”无法出题：没有一道题能在满足其余规则的同时满足 "
       "result = [50, 60]\n",
       "错误：第 1 节“加法”无法出题：没有一道题能在满足其余规则的同时满足“"
       "结果范围：50 至 60”"},
      {"错误：方案文件 exams/zhangsan1/recipe-2.toml 第 4 行，第 2 节的 "
       "divisor：应为 [最小, 最大]\n",
       "错误：方案文件 我的方案 第 4 行，第 2 节的除数范围：应为 [最小, 最大]"},
  };
  for (const auto& [err, shown] : cases) {
    EXPECT_EQ(CommandComposer::TeacherMessage(err, own), shown) << err;
  }
}

TEST_F(CommandComposerTest, NeverPassesOnANameItDidNotList) {
  CommandComposer composer(program_);
  std::vector<std::string> stamps;
  std::string message;
  for (const std::string& recipe :
       {std::string("/etc/passwd"), std::string("../x.toml"), std::string(""),
        std::string("10以内加减法 ")}) {
    EXPECT_FALSE(
        composer.Compose("张三1", recipe, 1, false, "", &stamps, &message));
  }
  EXPECT_FALSE(composer.Compose("张三1", "10以内加减法", 5, false, "", &stamps,
                                &message));
  EXPECT_FALSE(composer.Compose("张三1", "10以内加减法", 0, false, "", &stamps,
                                &message));
  EXPECT_EQ(ReadFile(calls_), "");
}

TEST_F(CommandComposerTest, UnavailableWhenTheProgramCannotCompose) {
  // This program exists but fails every command, while the one below does not exist at all.
  ASSERT_TRUE(WriteFile(program_, "#!/bin/sh\nexit 2\n"));
  CommandComposer composer(program_);
  EXPECT_FALSE(composer.Available());
  EXPECT_TRUE(composer.Recipes("张三1").empty());
  CommandComposer missing(dir_.path() + "/none");
  EXPECT_FALSE(missing.Available());
}

}  // namespace
