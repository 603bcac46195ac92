// End-to-end tests of the varneth program: each runs the real binary in a
// fresh working directory with a fixture accounts setting, feeds its standard
// input and compares the whole standard output with a transcript assembled
// from the dialogue's texts, and every paper written with what it must hold.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::FixtureHash;
using testing_support::ListDirectory;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

// ---- The dialogue's texts, each written once. ----

const std::string kPrimaryName = "小学";
const std::string kJuniorName = "初中";
const std::string kSeniorName = "高中";

std::string RuleLine() { return std::string(37, '=') + "\n"; }
std::string Banner() { return RuleLine() + "     Varneth\n" + RuleLine(); }
std::string LoginPrompt() {
  return "请输入用户名和密码（格式：用户名 密码），或输入 quit 退出系统：\n> ";
}
std::string Goodbye() { return "感谢使用Varneth，再见！\n"; }
std::string Rejected() { return "请输入正确的用户名、密码\n"; }
std::string LoginSucceeded(const std::string& level) {
  return "登录成功！当前选择为" + level + "出题\n";
}
std::string Menu(const std::string& user, const std::string& level) {
  // Built by appending: GCC 12 at -O3 mistakes `"\n" + RuleLine()` (a literal
  // prepended to a temporary) for an overlapping copy (-Wrestrict).
  std::string menu(1, '\n');
  menu += RuleLine();
  menu += "当前用户: " + user + " (" + level + "老师)\n";
  menu += "当前出题类型: " + level + "\n";
  menu += RuleLine();
  menu +=
      "请选择操作:\n"
      "1. 生成题目（输入题目数量 10-30）\n"
      "2. 切换难度（输入：切换为小学/初中/高中）\n"
      "3. 退出登录（输入：-1）\n> ";
  return menu;
}
std::string LoggedOut() { return "退出当前用户，重新登录...\n"; }
std::string LevelRejected() {
  return "请输入小学、初中和高中三个选项中的一个\n";
}
std::string Switched(const std::string& level) {
  return "切换成功！当前出题类型: " + level + "\n";
}
std::string OutOfRange() { return "题目数量范围应为10-30，请重新输入\n"; }
std::string Generating(const std::string& level, int count) {
  return "正在生成" + level + "数学题目，数量: " + std::to_string(count) +
         "...\n";
}
std::string PaperSavedAt(const std::string& path) {
  return "✓ 题目已保存至: " + path + "\n";
}
std::string GenerationDone() { return "题目生成完成！已保存到文件。\n"; }
std::string NotSaved() { return "文件保存失败！\n"; }
std::string Invalid() {
  return "无效命令，请重新输入\n"
         "有效命令：10-30（生成题目）、-1（退出登录）、切换为小学/初中/高中\n";
}
// The paper store's error line when "exams" cannot hold teacher directories.
std::string CannotCreateTeacherDir(const std::string& user) {
  return "错误：无法创建用户目录: " + user + "\n";
}

// The longest line the program reads as what it says; a longer one is no
// login line and no command.
constexpr std::size_t kLongestLine = std::size_t{64} << 10;

// A line of `size` bytes ending in `text`, blanks before it, without its
// line end: as the dialogue trims blanks, it stands for `text` when it is
// not too long.
std::string PaddedTo(std::size_t size, const std::string& text) {
  return std::string(size - text.size(), ' ') + text;
}

// ---- Fixture accounts: one per level, hashed when the tests run. ----

struct Account {
  std::string user;
  std::string code;
  std::string level;  // the difficulty name of `code`
  std::string teacher_dir;
  std::string password;
};

const Account kZhang = {"张三1", "primary", kPrimaryName, "zhangsan1",
                        "fixture-zs1"};
const Account kLi = {"李四2", "junior", kJuniorName, "lisi2", "fixture-ls2"};
const Account kWang = {"王五3", "senior", kSeniorName, "wangwu3",
                       "fixture-ww3"};
const Account* const kAccounts[] = {&kZhang, &kLi, &kWang};

std::string AccountLine(const Account& account) {
  return account.user + " " + account.code + " " +
         testing_support::CachedFixtureHash(account.password) + "\n";
}

std::string FixtureSetting() {
  std::string setting;
  for (const Account* account : kAccounts) setting += AccountLine(*account);
  return setting;
}

// The login line of `account`, with its line end.
std::string Login(const Account& account) {
  return account.user + " " + account.password + "\n";
}

// Expected output from a successful login up to the first prompt after it.
std::string LoggedIn(const Account& account) {
  return LoginSucceeded(account.level) + Menu(account.user, account.level);
}

// ---- Papers written during a run. ----

// The papers found under exams/ after a run, handed out in order of saving
// as the expected transcript names them; each one handed out is checked to
// hold the expected number of questions of the expected level.
class PaperLedger {
 public:
  explicit PaperLedger(const std::string& work_dir) : work_dir_(work_dir) {}

  // The path of the next paper of `account`, which must hold `count`
  // questions of `level`.
  std::string Next(const Account& account, const std::string& level,
                   int count) {
    const std::string dir = "exams/" + account.teacher_dir;
    auto [it, inserted] = papers_.try_emplace(dir);
    if (inserted) {
      for (const std::string& name : ListDirectory(work_dir_ + "/" + dir)) {
        if (name.ends_with(".txt")) it->second.push_back(name);
      }
    }
    size_t& taken = taken_[dir];
    if (taken >= it->second.size()) return "<no paper left in " + dir + ">";
    const std::string path = dir + "/" + it->second[taken++];
    expected_.push_back({path, account, level, count});
    return path;
  }

  // Checks every paper handed out, and that the teacher directories hold
  // nothing else: no other paper and no leftover of writing one.
  void Verify() const {
    for (const std::string& teacher_dir : ListDirectory(work_dir_ + "/exams")) {
      const std::string dir = "exams/" + teacher_dir;
      const auto taken = taken_.find(dir);
      const std::vector<std::string> entries =
          ListDirectory(work_dir_ + "/" + dir);
      EXPECT_EQ(entries.size(), taken == taken_.end() ? 0 : taken->second)
          << "unexpected entries in " << dir;
    }
    for (const ExpectedPaper& paper : expected_) VerifyPaper(paper);
  }

 private:
  struct ExpectedPaper {
    std::string path;
    Account account;
    std::string level;
    int count;
  };

  void VerifyPaper(const ExpectedPaper& paper) const {
    SCOPED_TRACE(paper.path);
    const std::string name = paper.path.substr(paper.path.rfind('/') + 1);
    ASSERT_TRUE(std::regex_match(name, std::regex("[0-9]{8}_[0-9]{6}\\.txt")));
    const std::string content = ReadFile(work_dir_ + "/" + paper.path);

    // Take the question texts out of the file, then rebuild the whole file
    // around them: the rest of it is fixed by user, name and count.
    std::vector<std::string> questions;
    const std::regex question_line("\n第[0-9]+题: ([^\n]*)\n");
    for (auto it = std::sregex_iterator(content.begin(), content.end(),
                                        question_line);
         it != std::sregex_iterator(); ++it) {
      questions.push_back((*it)[1]);
    }
    ASSERT_EQ(questions.size(), static_cast<size_t>(paper.count));
    std::string expected = "用户名: " + paper.account.user + " (" +
                           paper.account.teacher_dir + ")\n" +
                           "生成时间: " + name.substr(0, 15) + "\n" +
                           "题目数量: " + std::to_string(paper.count) + "\n" +
                           std::string(30, '=') + "\n\n";
    for (size_t k = 0; k < questions.size(); ++k) {
      expected += "第" + std::to_string(k + 1) + "题: " + questions[k] + "\n\n";
      EXPECT_TRUE(testing_support::IsLevelQuestion(paper.level, questions[k]))
          << "not a " << paper.level << " question: " << questions[k];
    }
    EXPECT_EQ(content, expected);
  }

  std::string work_dir_;
  std::map<std::string, std::vector<std::string>> papers_;
  std::map<std::string, size_t> taken_;
  std::vector<ExpectedPaper> expected_;
};

// An expected output put together piece by piece, strictly left to right
// (unlike a chain of +), so that the papers are named in order of saving.
class Transcript {
 public:
  Transcript& operator<<(const std::string& piece) {
    text_ += piece;
    return *this;
  }
  operator std::string() const { return text_; }

 private:
  std::string text_;
};

// The progress line, the saved line with the path of the paper actually
// written, and the done line of one generate command.
std::string Generated(PaperLedger& papers, const Account& account,
                      const std::string& level, int count) {
  return Generating(level, count) +
         PaperSavedAt(papers.Next(account, level, count)) + GenerationDone();
}

// ---- Running the program. ----

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() : work_dir_(/*enter=*/false) {}

  std::string SettingPath() const {
    return work_dir_.path() + "/accounts.conf";
  }

  void WriteSetting(const std::string& content) {
    ASSERT_TRUE(WriteFile(SettingPath(), content));
  }

  ProcessResult Run(const std::string& input,
                    const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> argv = {VARNETH_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProcess(argv, input, work_dir_.path(),
                      {{"VARNETH_ACCOUNTS", SettingPath()}});
  }

  // Runs varneth with VARNETH_ACCOUNTS removed from its environment, so that
  // it looks for ./accounts.conf.
  ProcessResult RunWithDefaultSetting(const std::string& input) {
    return RunProcess(
        {"/usr/bin/env", "-u", "VARNETH_ACCOUNTS", VARNETH_BINARY}, input,
        work_dir_.path());
  }

  // The teacher directories under exams/ of the working directory.
  std::set<std::string> TeacherDirs() const {
    const std::vector<std::string> names =
        ListDirectory(work_dir_.path() + "/exams");
    return {names.begin(), names.end()};
  }

  ScopedTempDir work_dir_;
};

// ---- Scripted sessions. ----

struct ScriptedSession {
  const char* name;
  std::string input;
  // The whole expected standard output; names the papers written.
  std::function<std::string(PaperLedger&)> transcript;
  // The teacher directories that must exist afterwards.
  std::set<std::string> teacher_dirs = {};
  // The whole expected standard error.
  std::string err = "";
  // Run in the working directory before the program starts.
  std::function<void(const std::string&)> prepare = nullptr;
};

void PrintTo(const ScriptedSession& session, std::ostream* os) {
  *os << session.name;
}

std::string LoggedOutThenQuit() {
  return LoggedOut() + Banner() + LoginPrompt() + Goodbye();
}

std::vector<ScriptedSession> ScriptedSessions() {
  const std::string start = Banner() + LoginPrompt();
  auto fixed = [](std::string out) {
    return [out](PaperLedger&) { return out; };
  };
  return {
      // Quit words and the end of input at the login prompt.
      {"QuitWithBlanksAround", "   quit  \n", fixed(start + Goodbye())},
      {"ExitWithBlanksAround", " exit \n", fixed(start + Goodbye())},
      {"ChineseQuitWithBlanksAround", "  退出   \n", fixed(start + Goodbye())},
      {"QuitAsLastLineWithoutLineEnd", "quit", fixed(start + Goodbye())},
      {"UpperCaseQuitIsALoginLine", "QUIT\nquit\n",
       fixed(start + Rejected() + LoginPrompt() + Goodbye())},
      {"QuitAfterTabIsALoginLine", "\tquit\nquit\n",
       fixed(start + Rejected() + LoginPrompt() + Goodbye())},
      {"QuitWithAWordAfterIsALoginLine", "quit now\nexit\n",
       fixed(start + Rejected() + LoginPrompt() + Goodbye())},
      {"QuitAfterSeveralRejectedLines",
       "张三1\n\nnobody x\n" + kZhang.user + " wrong\n退出\n",
       fixed(start + Rejected() + LoginPrompt() + Rejected() + LoginPrompt() +
             Rejected() + LoginPrompt() + Rejected() + LoginPrompt() +
             Goodbye())},
      {"EndOfInputAtFirstLoginPrompt", "", fixed(start + Goodbye())},
      {"EndOfInputAfterRejectedLine", "nobody x\n",
       fixed(start + Rejected() + LoginPrompt() + Goodbye())},

      // Lines too long to be a login line, however they end.
      {"QuitOnTheLongestLineIsRead", PaddedTo(kLongestLine, "quit") + "\n",
       fixed(start + Goodbye())},
      {"QuitOnALineOverTheLongestIsRejected",
       PaddedTo(kLongestLine + 1, "quit") + "\nquit\n",
       fixed(start + Rejected() + LoginPrompt() + Goodbye())},
      {"OverLongLastLineWithoutLineEndIsRejected",
       PaddedTo(kLongestLine + 1, "quit"),
       fixed(start + Rejected() + LoginPrompt() + Goodbye())},
      {"RestOfAnOverLongLineIsDroppedToItsLineEnd",
       std::string(kLongestLine, 'x') + " quit\n" + Login(kZhang) +
           "-1\nquit\n",
       fixed(start + Rejected() + LoginPrompt() + LoggedIn(kZhang) +
             LoggedOutThenQuit()),
       {kZhang.teacher_dir}},

      // The login line.
      {"OneTokenIsRejected", kZhang.user + "\nquit\n",
       fixed(start + Rejected() + LoginPrompt() + Goodbye())},
      {"ThreeTokensAreRejected",
       kZhang.user + " " + kZhang.password + " more\nquit\n",
       fixed(start + Rejected() + LoginPrompt() + Goodbye())},
      {"EmptyLineIsRejected", "\nquit\n",
       fixed(start + Rejected() + LoginPrompt() + Goodbye())},
      {"LineOfBlanksIsRejected", "     \nquit\n",
       fixed(start + Rejected() + LoginPrompt() + Goodbye())},
      {"WrongPasswordIsRejected", kZhang.user + " not-the-password\nquit\n",
       fixed(start + Rejected() + LoginPrompt() + Goodbye())},
      {"PasswordOfAnotherAccountIsRejected",
       kZhang.user + " " + kLi.password + "\nquit\n",
       fixed(start + Rejected() + LoginPrompt() + Goodbye())},
      {"UnknownNameIsRejected", "赵六1 " + kZhang.password + "\nquit\n",
       fixed(start + Rejected() + LoginPrompt() + Goodbye())},
      {"TabSeparatorLogsIn",
       kZhang.user + "\t" + kZhang.password + "\n-1\nquit\n",
       fixed(start + LoggedIn(kZhang) + LoggedOutThenQuit()),
       {kZhang.teacher_dir}},
      {"ExtraBlanksLogIn",
       "   " + kZhang.user + "     " + kZhang.password + "  \n-1\nquit\n",
       fixed(start + LoggedIn(kZhang) + LoggedOutThenQuit()),
       {kZhang.teacher_dir}},
      {"TabsAroundTokensLogIn",
       "\t" + kZhang.user + " \t " + kZhang.password + "\t\n-1\nquit\n",
       fixed(start + LoggedIn(kZhang) + LoggedOutThenQuit()),
       {kZhang.teacher_dir}},
      {"RejectedLineThenLogin",
       "nobody x\n" + Login(kZhang) + "-1\nquit\n",
       fixed(start + Rejected() + LoginPrompt() + LoggedIn(kZhang) +
             LoggedOutThenQuit()),
       {kZhang.teacher_dir}},

      // A login at each level, and the logout with blanks around it.
      {"PrimaryLoginAndLogout",
       Login(kZhang) + "  -1  \nquit\n",
       fixed(start + LoggedIn(kZhang) + LoggedOutThenQuit()),
       {kZhang.teacher_dir}},
      {"JuniorLoginAndLogout",
       Login(kLi) + " -1\nquit\n",
       fixed(start + LoggedIn(kLi) + LoggedOutThenQuit()),
       {kLi.teacher_dir}},
      {"SeniorLoginAndLogout",
       Login(kWang) + "-1   \nquit\n",
       fixed(start + LoggedIn(kWang) + LoggedOutThenQuit()),
       {kWang.teacher_dir}},

      // The end of input in the command loop.
      {"EndOfInputAtMenu",
       Login(kZhang),
       fixed(start + LoggedIn(kZhang) + Goodbye()),
       {kZhang.teacher_dir}},
      {"EndOfInputAfterPaper",
       Login(kLi) + "10\n",
       [=](PaperLedger& papers) {
         return start + LoggedIn(kLi) +
                Generated(papers, kLi, kJuniorName, 10) +
                Menu(kLi.user, kJuniorName) + Goodbye();
       },
       {kLi.teacher_dir}},
      {"LogoutAsLastLineWithoutLineEnd",
       Login(kZhang) + "-1",
       fixed(start + LoggedIn(kZhang) + LoggedOutThenQuit()),
       {kZhang.teacher_dir}},

      // Levels across switches and logins.
      {"SwitchThenGenerateAtEachLevel",
       Login(kZhang) +
           "切换为初中\n10\n切换为高中\n11\n切换为小学\n12\n-1\nquit\n",
       [=](PaperLedger& papers) {
         return Transcript()
                << start << LoggedIn(kZhang) << Switched(kJuniorName)
                << Menu(kZhang.user, kJuniorName)
                << Generated(papers, kZhang, kJuniorName, 10)
                << Menu(kZhang.user, kJuniorName) << Switched(kSeniorName)
                << Menu(kZhang.user, kSeniorName)
                << Generated(papers, kZhang, kSeniorName, 11)
                << Menu(kZhang.user, kSeniorName) << Switched(kPrimaryName)
                << Menu(kZhang.user, kPrimaryName)
                << Generated(papers, kZhang, kPrimaryName, 12)
                << Menu(kZhang.user, kPrimaryName) << LoggedOutThenQuit();
       },
       {kZhang.teacher_dir}},
      {"NextLoginTakesLevelFromAccount",
       Login(kZhang) + "切换为高中\n15\n-1\n" + Login(kLi) + "10\n-1\n" +
           Login(kZhang) + "13\n-1\nquit\n",
       [=](PaperLedger& papers) {
         return Transcript()
                << start << LoggedIn(kZhang) << Switched(kSeniorName)
                << Menu(kZhang.user, kSeniorName)
                << Generated(papers, kZhang, kSeniorName, 15)
                << Menu(kZhang.user, kSeniorName) << LoggedOut() << start
                << LoggedIn(kLi) << Generated(papers, kLi, kJuniorName, 10)
                << Menu(kLi.user, kJuniorName) << LoggedOut() << start
                << LoggedIn(kZhang)
                << Generated(papers, kZhang, kPrimaryName, 13)
                << Menu(kZhang.user, kPrimaryName) << LoggedOutThenQuit();
       },
       {kZhang.teacher_dir, kLi.teacher_dir}},
      {"SeveralPapersInQuickSuccessionAreAllKept",
       Login(kWang) + "10\n10\n10\n-1\nquit\n",
       [=](PaperLedger& papers) {
         Transcript out;
         out << start << LoggedIn(kWang);
         for (int i = 0; i < 3; ++i) {
           out << Generated(papers, kWang, kSeniorName, 10)
               << Menu(kWang.user, kSeniorName);
         }
         return out << LoggedOutThenQuit();
       },
       {kWang.teacher_dir}},

      // A paper that cannot be saved.
      {"PaperNotSavedWhenExamsIsAFile",
       Login(kZhang) + "10\n-1\nquit\n",
       fixed(start + LoggedIn(kZhang) + Generating(kPrimaryName, 10) +
             NotSaved() + Menu(kZhang.user, kPrimaryName) +
             LoggedOutThenQuit()),
       {},
       CannotCreateTeacherDir(kZhang.user),
       [](const std::string& dir) {
         ASSERT_TRUE(WriteFile(dir + "/exams", "not a directory\n"));
       }},
  };
}

class ScriptedSessionTest
    : public ConsoleTest,
      public ::testing::WithParamInterface<ScriptedSession> {};

TEST_P(ScriptedSessionTest, WholeOutputMatchesTranscript) {
  const ScriptedSession& session = GetParam();
  WriteSetting(FixtureSetting());
  if (session.prepare) session.prepare(work_dir_.path());

  const ProcessResult result = Run(session.input);

  PaperLedger papers(work_dir_.path());
  EXPECT_EQ(result.out, session.transcript(papers));
  EXPECT_EQ(result.err, session.err);
  EXPECT_EQ(result.exit_code, 0);
  papers.Verify();
  if (!session.prepare) {
    EXPECT_EQ(TeacherDirs(), session.teacher_dirs);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogue, ScriptedSessionTest, ::testing::ValuesIn(ScriptedSessions()),
    [](const ::testing::TestParamInfo<ScriptedSession>& info) {
      return info.param.name;
    });

// ---- One command typed by a logged-in primary teacher. ----

struct CommandCase {
  const char* name;
  std::string line;
  // The output between the menu before the line and the menu after it.
  std::function<std::string(PaperLedger&)> reply;
  // The level that the menu after the line names.
  std::string level_after;
};

void PrintTo(const CommandCase& command, std::ostream* os) {
  *os << command.name;
}

std::vector<CommandCase> CommandCases() {
  auto fixed = [](std::string out) {
    return [out](PaperLedger&) { return out; };
  };
  auto paper = [](int count) {
    return [count](PaperLedger& papers) {
      return Generated(papers, kZhang, kPrimaryName, count);
    };
  };
  return {
      {"CountTenIsAccepted", "10", paper(10), kPrimaryName},
      {"CountThirtyIsAccepted", "30", paper(30), kPrimaryName},
      {"CountNineIsOutOfRange", "9", fixed(OutOfRange()), kPrimaryName},
      {"CountThirtyOneIsOutOfRange", "31", fixed(OutOfRange()), kPrimaryName},
      {"MinusZeroOneIsACountNotLogout", "-01", fixed(OutOfRange()),
       kPrimaryName},
      {"LogoutWithTextAfterIsACount", "-1 now", fixed(OutOfRange()),
       kPrimaryName},
      {"LogoutWithTabAfterIsACount", "-1\t", fixed(OutOfRange()), kPrimaryName},
      {"TrailingLettersAreIgnored", "12abc", paper(12), kPrimaryName},
      {"FractionStopsAtThePoint", "10.5", paper(10), kPrimaryName},
      {"PlusSignIsAccepted", "+20", paper(20), kPrimaryName},
      {"TabBeforeCountIsSkipped", "\t15", paper(15), kPrimaryName},
      {"BlanksAroundCountAreTrimmed", "  25   ", paper(25), kPrimaryName},
      {"LettersAreInvalid", "abc", fixed(Invalid()), kPrimaryName},
      {"FullWidthDigitsAreInvalid", "１５", fixed(Invalid()), kPrimaryName},
      {"ElevenDigitsOverflow", "12345678901", fixed(Invalid()), kPrimaryName},
      {"HalfOfSwitchPrefixIsInvalid", "切换", fixed(Invalid()), kPrimaryName},
      {"TextBeforeSwitchPrefixIsInvalid", "请切换为高中", fixed(Invalid()),
       kPrimaryName},
      {"SwitchPrefixAloneAsksForLevel", "切换为", fixed(LevelRejected()),
       kPrimaryName},
      {"BlankAfterSwitchPrefixAsksForLevel", "切换为 小学",
       fixed(LevelRejected()), kPrimaryName},
      {"UnknownLevelWordAsksForLevel", "切换为大学", fixed(LevelRejected()),
       kPrimaryName},
      {"TabAfterLevelWordAsksForLevel", "切换为高中\t", fixed(LevelRejected()),
       kPrimaryName},
      {"SwitchToJunior", "切换为初中", fixed(Switched(kJuniorName)),
       kJuniorName},
      {"SwitchToSenior", "切换为高中", fixed(Switched(kSeniorName)),
       kSeniorName},
      {"SwitchToCurrentLevel", "切换为小学", fixed(Switched(kPrimaryName)),
       kPrimaryName},
      {"SwitchWithBlanksAroundIsTrimmed", "  切换为高中  ",
       fixed(Switched(kSeniorName)), kSeniorName},
      {"CountOnTheLongestLineIsAccepted", PaddedTo(kLongestLine, "12"),
       paper(12), kPrimaryName},
      {"CountOnALineOverTheLongestIsInvalid", PaddedTo(kLongestLine + 1, "12"),
       fixed(Invalid()), kPrimaryName},
      // Its tail "-1" is no line of its own: the logout comes after it.
      {"OverLongLineIsDroppedToItsLineEnd",
       std::string(kLongestLine, '1') + "-1", fixed(Invalid()), kPrimaryName},
      {"EmptyLineShowsMenuAgain", "", fixed(""), kPrimaryName},
      {"LineOfBlanksShowsMenuAgain", "      ", fixed(""), kPrimaryName},
  };
}

class CommandTest : public ConsoleTest,
                    public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTest, ReplyAndNextMenuMatchTranscript) {
  const CommandCase& command = GetParam();
  WriteSetting(FixtureSetting());

  const ProcessResult result =
      Run(Login(kZhang) + command.line + "\n-1\nquit\n");

  PaperLedger papers(work_dir_.path());
  EXPECT_EQ(result.out, Banner() + LoginPrompt() + LoggedIn(kZhang) +
                            command.reply(papers) +
                            Menu(kZhang.user, command.level_after) +
                            LoggedOutThenQuit());
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
  papers.Verify();
  EXPECT_EQ(TeacherDirs(), std::set<std::string>{kZhang.teacher_dir});
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandTest,
                         ::testing::ValuesIn(CommandCases()),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                           return info.param.name;
                         });

// ---- The accounts setting as the program sees it. ----

struct BadSettingCase {
  const char* name;
  // Written as line 3, after a comment and a good line; "HASH" stands for a
  // well-formed password hash.
  std::string bad_line;
};

std::vector<BadSettingCase> BadSettingCases() {
  return {
      {"TwoFields", "李四2 junior\n"},
      {"FourFields", "李四2 junior HASH extra\n"},
      {"UnknownDifficultyCode", "李四2 college HASH\n"},
      {"UpperCaseDifficultyCode", "李四2 Junior HASH\n"},
      {"HashNotArgon2", "李四2 junior not-a-hash\n"},
      {"HashOfAnotherScheme",
       "李四2 junior "
       "$2y$10$abcdefghijklmnopqrstuuF6dUwMuK1u0bQ0uQJHk3w3v4yE5.x6\n"},
      {"NameWithSlash", "li/si junior HASH\n"},
      {"NameWithBackslash", "li\\si junior HASH\n"},
      {"NameDot", ". junior HASH\n"},
      {"NameDotDot", ".. junior HASH\n"},
      {"NameWithControlByte", "li\x01si junior HASH\n"},
      {"NameNotUtf8", "li\xff\xfesi junior HASH\n"},
      {"DuplicateName", "张三1 junior HASH\n"},
  };
}

void PrintTo(const BadSettingCase& setting, std::ostream* os) {
  *os << setting.name;
}

class BadSettingTest : public ConsoleTest,
                       public ::testing::WithParamInterface<BadSettingCase> {};

TEST_P(BadSettingTest, RefusesToStartNamingFileAndLine) {
  std::string bad_line = GetParam().bad_line;
  if (const size_t at = bad_line.find("HASH"); at != std::string::npos) {
    bad_line.replace(at, 4, testing_support::CachedFixtureHash(kLi.password));
  }
  WriteSetting("# fixture accounts\n" + AccountLine(kZhang) + bad_line +
               AccountLine(kWang));

  const ProcessResult result = Run(Login(kZhang) + "-1\nquit\n");

  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "");
  // One line naming the file and the line; what is wrong follows.
  const std::string names_line = "账户设置文件 " + SettingPath() + " 第 3 行：";
  EXPECT_TRUE(result.err.starts_with(names_line)) << result.err;
  EXPECT_GT(result.err.size(), names_line.size() + 1) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  EXPECT_FALSE(std::filesystem::exists(work_dir_.path() + "/exams"));
}

INSTANTIATE_TEST_SUITE_P(
    AccountsSetting, BadSettingTest, ::testing::ValuesIn(BadSettingCases()),
    [](const ::testing::TestParamInfo<BadSettingCase>& info) {
      return info.param.name;
    });

TEST_F(ConsoleTest, MissingSettingNamesFileAndTheCommandThatCreatesIt) {
  const ProcessResult result = Run("quit\n");

  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find(SettingPath()), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("varneth-accounts init"), std::string::npos)
      << result.err;
}

TEST_F(ConsoleTest, UnreadableSettingRefusesToStart) {
  ASSERT_EQ(mkdir(SettingPath().c_str(), 0755), 0);

  const ProcessResult result = Run("quit\n");

  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find(SettingPath()), std::string::npos) << result.err;
}

TEST_F(ConsoleTest, SettingWithCommentsBlankLinesAndTabsLoads) {
  WriteSetting("# Varneth accounts\n\n   # indented comment\n" +
               AccountLine(kZhang) + "\n\t\n" + kLi.user + "\t" + kLi.code +
               "\t\t" + testing_support::CachedFixtureHash(kLi.password) +
               "\n  " + kWang.user + "  " + kWang.code + " " +
               testing_support::CachedFixtureHash(kWang.password) +
               "  \n# end\n");

  const ProcessResult result = Run(Login(kZhang) + "-1\n" + Login(kLi) +
                                   "-1\n" + Login(kWang) + "-1\nquit\n");

  EXPECT_EQ(result.out, Banner() + LoginPrompt() + LoggedIn(kZhang) +
                            LoggedOut() + Banner() + LoginPrompt() +
                            LoggedIn(kLi) + LoggedOut() + Banner() +
                            LoginPrompt() + LoggedIn(kWang) +
                            LoggedOutThenQuit());
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
}

TEST_F(ConsoleTest, DefaultSettingIsAccountsConfInWorkingDirectory) {
  WriteSetting(AccountLine(kLi));

  const ProcessResult result = RunWithDefaultSetting(Login(kLi) + "-1\nquit\n");

  EXPECT_EQ(result.out,
            Banner() + LoginPrompt() + LoggedIn(kLi) + LoggedOutThenQuit());
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_code, 0);
}

TEST_F(ConsoleTest, MissingDefaultSettingNamesTheCommandThatCreatesIt) {
  const ProcessResult result = RunWithDefaultSetting("quit\n");

  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("accounts.conf"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("varneth-accounts init"), std::string::npos)
      << result.err;
}

// ---- Command-line arguments. ----

TEST_F(ConsoleTest, HelpDescribesSettingAndPapersWithoutReadingSetting) {
  const ProcessResult result = Run("", {"--help"});

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  for (const char* part : {"用法: varneth", "VARNETH_ACCOUNTS", "accounts.conf",
                           "varneth-accounts init", "./exams/<老师>/"}) {
    EXPECT_NE(result.out.find(part), std::string::npos) << part;
  }
}

TEST_F(ConsoleTest, VersionPrintsTheBuildVersion) {
  const ProcessResult result = Run("", {"--version"});

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, std::string("varneth ") + VARNETH_VERSION + "\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(ConsoleTest, OtherArgumentsAreUsageErrors) {
  const std::string usage = Run("", {"--help"}).out;
  struct BadArguments {
    std::vector<std::string> arguments;
    std::string named;  // the argument the message names
  };
  const BadArguments cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"-v"}, "-v"},
      {{"-h", "--help"}, "--help"},
      {{"login"}, "login"},
      {{""}, ""},
      {{"--help", "--version"}, "--version"},
      {{"--version", "extra"}, "extra"},
      {{"extra", "--help"}, "extra"},
      // "--" ends the options, and no operand may follow.
      {{"--", "x"}, "x"},
      {{"--", "--"}, "--"},
      {{"--", "--help"}, "--help"},
      {{"--", ""}, ""},
      {{"--bogus", "--"}, "--bogus"},
      {{"--help", "--", "x"}, "x"},
      {{"--version", "--help", "--"}, "--help"},
  };
  WriteSetting(FixtureSetting());
  for (const BadArguments& bad : cases) {
    SCOPED_TRACE(bad.named);

    const ProcessResult result = Run(Login(kZhang), bad.arguments);

    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "varneth: 无法识别的参数: " + bad.named + "\n" + usage);
  }
  EXPECT_EQ(TeacherDirs(), std::set<std::string>{});
}

TEST_F(ConsoleTest, EndOfOptionsAloneStartsTheDialogue) {
  WriteSetting(FixtureSetting());

  const ProcessResult result = Run(Login(kZhang) + "-1\nquit\n", {"--"});

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            Banner() + LoginPrompt() + LoggedIn(kZhang) + LoggedOutThenQuit());
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(TeacherDirs(), std::set<std::string>{kZhang.teacher_dir});
}

TEST_F(ConsoleTest, AnOptionBeforeEndOfOptionsIsCarriedOut) {
  const std::string usage = Run("", {"--help"}).out;
  const std::string version = Run("", {"--version"}).out;
  ASSERT_NE(usage, version);
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
  };
  const Case cases[] = {
      {{"--help", "--"}, usage},
      {{"-h", "--"}, usage},
      {{"--version", "--"}, version},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);

    const ProcessResult result = Run(Login(kZhang), c.arguments);

    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
  EXPECT_EQ(TeacherDirs(), std::set<std::string>{});
}

// ---- A line without end takes no more memory than a line may hold. ----

// Far more NUL bytes (as /dev/zero gives) than the bounded address space
// could hold, with no line feed among them; the line is answered as no login
// line and no command, and the lines after it are read as usual.
TEST_F(ConsoleTest, EndlessLineIsAnsweredWithinBoundedMemory) {
  if (testing_support::kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer's shadow memory takes more than the "
                    "bound this test sets";
  }
  constexpr std::size_t kAddressSpace = std::size_t{96} << 20;
  const std::string endless(std::size_t{128} << 20, '\0');
  WriteSetting(FixtureSetting());
  struct Case {
    const char* name;
    std::string before;  // the input before the endless line
    std::string reply;   // the output from its prompt on, to its answer
  };
  const Case cases[] = {
      {"AtTheLoginPrompt", "", Rejected() + LoginPrompt()},
      {"AsACommand", Login(kZhang),
       LoggedIn(kZhang) + Invalid() + Menu(kZhang.user, kPrimaryName)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);

    const ProcessResult result = testing_support::RunBoundedProcess(
        {VARNETH_BINARY}, c.before + endless + "\n" + "-1\nquit\n",
        work_dir_.path(), kAddressSpace, nullptr,
        {{"VARNETH_ACCOUNTS", SettingPath()}});

    const std::string after = c.before.empty()
                                  ? Rejected() + LoginPrompt() + Goodbye()
                                  : LoggedOutThenQuit();
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, Banner() + LoginPrompt() + c.reply + after);
    EXPECT_EQ(result.err, "");
  }
}

// ---- A prompt is visible before the program waits. ----

// varneth started with pipes on its standard input and output, driven one
// line at a time.
class InteractiveRun {
 public:
  InteractiveRun(const std::string& cwd, const std::string& setting) {
    int in_pipe[2], out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in_pipe[0], STDIN_FILENO);
      dup2(out_pipe[1], STDOUT_FILENO);
      if (chdir(cwd.c_str()) != 0) _exit(127);
      setenv("VARNETH_ACCOUNTS", setting.c_str(), 1);
      execl(VARNETH_BINARY, VARNETH_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_program_ = in_pipe[1];
    from_program_ = out_pipe[0];
  }

  ~InteractiveRun() {
    if (to_program_ >= 0) close(to_program_);
    if (from_program_ >= 0) close(from_program_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // What the program writes within the timeout, up to `size` bytes; stops
  // early at the end of its output. The program is still waiting for input,
  // so whatever arrives was flushed before its read.
  std::string Read(size_t size) {
    std::string received;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received.size() < size) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd fd = {from_program_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t n = read(from_program_, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<size_t>(n));
    }
    return received;
  }

  bool Write(const std::string& line) {
    return write(to_program_, line.data(), line.size()) ==
           static_cast<ssize_t>(line.size());
  }

  // Closes the program's input and returns its exit status.
  int Finish() {
    close(to_program_);
    to_program_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int to_program_ = -1;
  int from_program_ = -1;
};

TEST_F(ConsoleTest, PromptsAreVisibleBeforeEachRead) {
  WriteSetting(FixtureSetting());
  signal(SIGPIPE, SIG_IGN);
  InteractiveRun run(work_dir_.path(), SettingPath());
  ASSERT_TRUE(run.started());

  const std::string welcome = Banner() + LoginPrompt();
  ASSERT_EQ(run.Read(welcome.size()), welcome);
  ASSERT_TRUE(run.Write(Login(kLi)));
  const std::string menu = LoggedIn(kLi);
  ASSERT_EQ(run.Read(menu.size()), menu);
  ASSERT_TRUE(run.Write("-1\n"));
  const std::string again = LoggedOut() + Banner() + LoginPrompt();
  ASSERT_EQ(run.Read(again.size()), again);
  ASSERT_TRUE(run.Write("quit\n"));
  const std::string goodbye = Goodbye();
  EXPECT_EQ(run.Read(goodbye.size() + 1), goodbye);
  EXPECT_EQ(run.Finish(), 0);
}

}  // namespace
