// varneth-classes as a teacher runs it: importing rosters, re-importing,
// listing classes and pupils, and what it refuses, with its exit statuses
// and messages.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// A drill of the 36 facts of the multiplication table, 30 to a paper: the
// tests' own recipe, whatever the built-in ones become.
constexpr char kDrill[] = VARNETH_CLASS_RECIPES_DIR "/表内乘法.toml";

using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

class ClassesToolTest : public ::testing::Test {
 protected:
  ProcessResult Run(const std::vector<std::string>& args,
                    const char* program = VARNETH_CLASSES_BINARY) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, "", dir_.path(),
                      {{"VARNETH_DATABASE", dir_.path() + "/store.sqlite3"},
                       {"VARNETH_ACCOUNTS", dir_.path() + "/accounts.conf"}});
  }

  std::string File(const std::string& name, const std::string& content) {
    const std::string path = dir_.path() + "/" + name;
    EXPECT_TRUE(WriteFile(path, content));
    return path;
  }

  ScopedTempDir dir_{/*enter=*/false};
};

TEST_F(ClassesToolTest, ImportListAndReimport) {
  const std::string first =
      File("a.csv", "\xEF\xBB\xBF学号,姓名\n2,李四\n10,王五\n1,张三\n");
  const std::string second = File("b.csv", "姓名,学号\n张三,1\n赵六,11\n");
  struct Step {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  const Step steps[] = {
      {{"list", "wang"}, 0, ""},
      {{"import", "wang", "三年级1班", first},
       0,
       "已导入 三年级1班：3 名学生（保留 0，新增 3，移出 0）\n"},
      {{"import", "wang", "三年级2班", second},
       0,
       "已导入 三年级2班：2 名学生（保留 0，新增 2，移出 0）\n"},
      {{"list", "wang"}, 0, "三年级1班\t3\n三年级2班\t2\n"},
      {{"pupils", "wang", "三年级1班"}, 0, "1\t张三\n2\t李四\n10\t王五\n"},
      {{"import", "wang", "三年级1班", second},
       0,
       "已导入 三年级1班：2 名学生（保留 1，新增 1，移出 2）\n"},
      {{"pupils", "wang", "三年级1班"}, 0, "1\t张三\n11\t赵六\n"},
      {{"list", "li"}, 0, ""},
      {{"pupils", "li", "三年级1班"}, 1, ""},
  };
  for (const Step& step : steps) {
    const ProcessResult result = Run(step.args);
    EXPECT_EQ(result.exit_code, step.status) << step.args[0] << result.err;
    EXPECT_EQ(result.out, step.out) << step.args[0];
  }
}

TEST_F(ClassesToolTest, RefusesWithStatusAndMessage) {
  const std::string good = File("good.csv", "学号,姓名\n1,张三\n");
  const std::string twice = File("twice.csv", "学号,姓名\n1,张三\n1,李四\n");
  const std::string gbk = File(
      "gbk.csv", "\xD1\xA7\xBA\xC5,\xD0\xD5\xC3\xFB\n1,\xD5\xC5\xC8\xFD\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // a part of standard error
  };
  const Case cases[] = {
      {{}, 2, "错误：缺少命令\n用 varneth-classes --help 查看用法。\n"},
      {{"frobnicate"}, 2, "错误：未知命令: frobnicate\n"},
      {{"import", "wang", "1班"}, 2, "import 需要用户名、班级和名单文件"},
      {{"list"}, 2, "list 需要一个用户名"},
      {{"list", "../x"}, 2, "无效的用户名: ../x"},
      {{"import", "wang", "1\u200b班", good}, 2, "无效的班级名称"},
      {{"import", "wang", "1班", twice},
       1,
       twice + ": 第 3 行：学号 1 与第 2 行重复；名单未导入\n"},
      {{"import", "wang", "1班", gbk}, 1, "另存为“CSV UTF-8”"},
      {{"import", "wang", "1班", dir_.path() + "/none.csv"}, 1, "无法读取名单"},
      {{"pupils", "wang", "没有的班"}, 1, "错误：没有这个班级: 没有的班\n"},
      {{"--version", "x"}, 2, "--version 不带参数"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = Run(c.args);
    EXPECT_EQ(result.exit_code, c.status) << testing::PrintToString(c.args);
    EXPECT_NE(result.err.find(c.err), std::string::npos)
        << testing::PrintToString(c.args) << ": " << result.err;
    EXPECT_EQ(result.out, "") << testing::PrintToString(c.args);
  }
  // Nothing refused was kept.
  EXPECT_EQ(Run({"list", "wang"}).out, "");
}

TEST_F(ClassesToolTest, UnknownAccountAndBrokenStore) {
  ASSERT_TRUE(WriteFile(
      dir_.path() + "/accounts.conf",
      "wang primary " + testing_support::CachedFixtureHash("pw") + "\n"));
  const std::string good = File("good.csv", "学号,姓名\n1,张三\n");
  ProcessResult result = Run({"import", "zhao", "1班", good});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("没有这个账户: zhao"), std::string::npos)
      << result.err;
  ASSERT_TRUE(
      WriteFile(dir_.path() + "/store.sqlite3", std::string(8192, 'x')));
  result = Run({"import", "wang", "1班", good});
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_NE(result.err.find("错误：无法打开数据库 "), std::string::npos)
      << result.err;
  result = Run({"--help"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.out.find("varneth-classes import 用户名 班级 名单文件"),
            std::string::npos);
}

// A class set composed by varneth-papers, then marked paper by paper.
TEST_F(ClassesToolTest, MarksThePapersOfASet) {
  ASSERT_TRUE(WriteFile(
      dir_.path() + "/accounts.conf",
      "wang primary " + testing_support::CachedFixtureHash("pw") + "\n"));
  const std::string roster = File("r.csv", "学号,姓名\n1,张三\n2,李四\n");
  ASSERT_EQ(Run({"import", "wang", "1班", roster}).exit_code, 0);
  const ProcessResult composed =
      Run({"compose", "wang", kDrill, "--class", "1班", "--seed", "3"},
          VARNETH_PAPERS_BINARY);
  ASSERT_EQ(composed.exit_code, 0) << composed.err;
  const std::size_t first = composed.out.find('\n') + 1;
  // "exams/wang/<stamp>.txt\t1\t张三"
  const std::string path =
      composed.out.substr(first, composed.out.find('\t', first) - first);
  const std::string stamp = path.substr(path.rfind('/') + 1, 15);
  const std::string pupil = stamp + "（1 张三）：";
  struct Step {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;  // a part of standard error
  };
  const Step steps[] = {
      {{"mark", "wang", stamp + ".txt", "--wrong", "2,5,9", "--blank", "7"},
       0,
       "已记录 " + pupil + "得分 26/30\n",
       ""},
      {{"mark", "wang", stamp, "--blank", "7", "--wrong", "9,2,5"},
       0,
       "与已记录的相同，未改动 " + pupil + "得分 26/30\n",
       ""},
      {{"mark", "wang", stamp, "--wrong", "1,31"},
       1,
       "",
       "错误：试卷 " + stamp + " 没有第 31 题（共 30 题）；未记录\n"},
      {{"mark", "wang", stamp, "--wrong", "2", "--blank", "2"},
       2,
       "",
       "第 2 题给出了两次"},
      {{"mark", "wang", stamp, "--absent", "--wrong", "1"},
       2,
       "",
       "--absent 不能与 --wrong 或 --blank 同用"},
      {{"mark", "wang", stamp, "--wrong", "2,,3"},
       2,
       "",
       "--wrong 后面需要题号"},
      {{"mark", "wang", "2027-01-04", "--absent"}, 2, "", "试卷应写作时间戳"},
      {{"mark", "wang", "20000101_000000"},
       1,
       "",
       "试卷 20000101_000000 不属于任何套卷"},
      {{"mark", "wang", stamp, "--absent"},
       0,
       "已记录 " + pupil + "缺考\n",
       ""},
      {{"mark", "wang", stamp}, 0, "已记录 " + pupil + "得分 30/30\n", ""},
  };
  for (const Step& step : steps) {
    const ProcessResult result = Run(step.args);
    EXPECT_EQ(result.exit_code, step.status)
        << testing::PrintToString(step.args) << result.err;
    EXPECT_EQ(result.out, step.out) << testing::PrintToString(step.args);
    EXPECT_NE(result.err.find(step.err), std::string::npos) << result.err;
  }
}

// When nobody can learn where the papers of a class set went (standard
// output fails), neither the papers nor the set are kept.
TEST_F(ClassesToolTest, AFailedOutputTakesTheSetBack) {
  ASSERT_TRUE(WriteFile(
      dir_.path() + "/accounts.conf",
      "wang primary " + testing_support::CachedFixtureHash("pw") + "\n"));
  const std::string roster = File("r.csv", "学号,姓名\n1,张三\n2,李四\n");
  ASSERT_EQ(Run({"import", "wang", "1班", roster}).exit_code, 0);
  const ProcessResult composed = RunProcess(
      {"/bin/sh", "-c", "\"$0\" compose wang \"$1\" --class 1班 > /dev/full",
       VARNETH_PAPERS_BINARY, kDrill},
      "", dir_.path(),
      {{"VARNETH_DATABASE", dir_.path() + "/store.sqlite3"},
       {"VARNETH_ACCOUNTS", dir_.path() + "/accounts.conf"}});
  EXPECT_EQ(composed.exit_code, 3) << composed.err;
  EXPECT_TRUE(
      testing_support::ListDirectory(dir_.path() + "/exams/wang").empty());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_.path() + "/store.sqlite3").c_str(), &db),
            SQLITE_OK);
  for (const char* table : {"class_sets", "set_papers"}) {
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(
                  db, (std::string("SELECT COUNT(*) FROM ") + table).c_str(),
                  -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 0) << table;
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
}

}  // namespace
