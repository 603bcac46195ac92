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
// real one does and notes every compose it is asked for.
class CommandComposerTest : public testing::Test {
 protected:
  void SetUp() override {
    program_ = dir_.path() + "/papers";
    calls_ = dir_.path() + "/calls";
    ASSERT_TRUE(
        WriteFile(program_,
                  "#!/bin/sh\n"
                  "case \"$1\" in\n"
                  "recipes) printf '10以内加减法\\t小学\\t20\\t十以内的加减\\n"
                  "表内乘法\\t小学\\t30\\t九九表\\n' ;;\n"
                  "compose) echo \"$*\" >> " +
                      calls_ +
                      "\n"
                      "  if [ \"$3\" = 表内乘法 ]; then\n"
                      "    echo '错误：可出的新题只剩 3 道' >&2; exit 1; fi\n"
                      "  echo exams/zhangsan1/20261222_101010.txt\n"
                      "  echo exams/zhangsan1/20261222_101011.txt ;;\n"
                      "*) exit 2 ;;\n"
                      "esac\n"));
    chmod(program_.c_str(), 0755);
  }

  ScopedTempDir dir_{false};
  std::string program_;
  std::string calls_;
};

TEST_F(CommandComposerTest, ListsTheRecipesOfTheCommand) {
  CommandComposer composer(program_);
  ASSERT_TRUE(composer.Available());
  const auto recipes = composer.Recipes("张三1");
  ASSERT_EQ(recipes.size(), 2u);
  EXPECT_EQ(recipes[1].name, "表内乘法");
  EXPECT_EQ(recipes[1].level_name, "小学");
  EXPECT_EQ(recipes[1].questions, "30");
  EXPECT_EQ(recipes[1].summary, "九九表");
}

TEST_F(CommandComposerTest, ComposesAndReturnsTheStampsOfEveryVersion) {
  CommandComposer composer(program_);
  std::vector<std::string> stamps;
  std::string message;
  ASSERT_TRUE(
      composer.Compose("张三1", "10以内加减法", 2, false, &stamps, &message));
  EXPECT_EQ(stamps,
            (std::vector<std::string>{"20261222_101010", "20261222_101011"}));
  EXPECT_EQ(ReadFile(calls_), "compose 张三1 10以内加减法 --versions 2\n");
}

// Allowing repeats of saved papers is the compose command's own option.
TEST_F(CommandComposerTest, PassesAllowedRepeatsOnAsTheOption) {
  CommandComposer composer(program_);
  std::vector<std::string> stamps;
  std::string message;
  ASSERT_TRUE(
      composer.Compose("张三1", "10以内加减法", 1, true, &stamps, &message));
  EXPECT_EQ(ReadFile(calls_),
            "compose 张三1 10以内加减法 --versions 1 --allow-repeats\n");
}

TEST_F(CommandComposerTest, ShowsTheComposersOwnRefusal) {
  CommandComposer composer(program_);
  std::vector<std::string> stamps;
  std::string message;
  EXPECT_FALSE(
      composer.Compose("张三1", "表内乘法", 1, false, &stamps, &message));
  EXPECT_EQ(message, "错误：可出的新题只剩 3 道\n");
}

TEST_F(CommandComposerTest, NeverPassesOnANameItDidNotList) {
  CommandComposer composer(program_);
  std::vector<std::string> stamps;
  std::string message;
  for (const std::string& recipe :
       {std::string("/etc/passwd"), std::string("../x.toml"), std::string(""),
        std::string("10以内加减法 ")}) {
    EXPECT_FALSE(
        composer.Compose("张三1", recipe, 1, false, &stamps, &message));
  }
  EXPECT_FALSE(
      composer.Compose("张三1", "10以内加减法", 5, false, &stamps, &message));
  EXPECT_FALSE(
      composer.Compose("张三1", "10以内加减法", 0, false, &stamps, &message));
  EXPECT_EQ(ReadFile(calls_), "");
}

TEST_F(CommandComposerTest, UnavailableWhenTheProgramCannotCompose) {
  ASSERT_TRUE(WriteFile(program_, "#!/bin/sh\nexit 2\n"));
  CommandComposer composer(program_);
  EXPECT_FALSE(composer.Available());
  EXPECT_TRUE(composer.Recipes("张三1").empty());
  CommandComposer missing(dir_.path() + "/none");
  EXPECT_FALSE(missing.Available());
}

}  // namespace
