// Tests of the paper store's writing side: directory names, paper file names,
// the exact bytes of a saved paper, saves that meet on one second, and every
// failure with its message and what it leaves on disk.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/mount.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "store/file_manager.h"
#include "store/paper_format.h"
#include "test_support.h"

namespace {

using testing_support::ConsoleCapture;
using testing_support::ListDirectory;
using testing_support::ReadFile;
using testing_support::RunningAsRoot;
using testing_support::RunUnprivileged;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

// Each prefix is followed by the paper's path and a newline. The tests compare whole output
// strings, so these must match what a save prints byte for byte.
constexpr char kSavedPrefix[] = "✓ 题目已保存至: ";
constexpr char kNoFilePrefix[] = "错误：无法创建文件: ";
constexpr char kWriteFailedPrefix[] = "错误：无法写入文件: ";

// What one save returned and printed. `saved` starts as false, so a result that is never filled in
// can't pass for a successful save.
struct SaveResult {
  bool saved = false;
  std::string out;
  std::string err;
};

// Runs one save with a fresh FileManager while the console is captured. The texts are copied into
// the result while `console` is still alive, so callers can compare them after the capture has
// ended.
SaveResult Save(const std::string& username,
                const std::vector<std::string>& questions) {
  FileManager file_manager;
  ConsoleCapture console;
  SaveResult result;
  result.saved = file_manager.SaveQuestions(username, questions);
  result.out = console.out();
  result.err = console.err();
  return result;
}

// The local time stamp of `when`, as a paper file is named.
std::string StampAt(std::time_t when) {
  // The stamp follows the process's local time zone. It has a fixed width, as in 20240305_090807
  // (15 characters), so comparing names as strings also orders them by time, which several tests
  // below rely on.
  std::tm local{};
  localtime_r(&when, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d_%H%M%S", &local);
  return buffer;
}

// Every paper file name of a second from `first` to `last`.
std::set<std::string> NamesBetween(std::time_t first, std::time_t last) {
  // The clock may tick while a save runs, so a test can't name one exact file. It reads the clock
  // before and after and accepts any second in between, both ends included; a call within one
  // second gives a single name.
  std::set<std::string> names;
  for (std::time_t when = first; when <= last; ++when) {
    names.insert(StampAt(when) + ".txt");
  }
  return names;
}

// Every line that names a paper of `teacher_dir` saved from `first` to `last`.
std::set<std::string> MessagesBetween(const std::string& prefix,
                                      const std::string& teacher_dir,
                                      std::time_t first, std::time_t last) {
  // Builds whole lines, newline included, so finding the captured text in this set also proves
  // that nothing else was printed.
  std::set<std::string> messages;
  for (const std::string& name : NamesBetween(first, last)) {
    messages.insert(prefix + teacher_dir + "/" + name + "\n");
  }
  return messages;
}

// The paper file as its reader expects it, assembled line by line.
std::string ExpectedPaper(const std::string& username,
                          const std::string& directory_name,
                          const std::string& stamp,
                          const std::vector<std::string>& questions) {
  // Five header lines, the last of them blank; each question then adds its own line and a blank
  // one. A paper of n questions therefore has 5 + 2n lines: 25 for ten questions, 65 for thirty.
  std::vector<std::string> lines = {
      "用户名: " + username + " (" + directory_name + ")",
      "生成时间: " + stamp,
      "题目数量: " + std::to_string(questions.size()),
      std::string(30, '='),
      "",
  };
  for (std::size_t k = 0; k < questions.size(); ++k) {
    lines.push_back("第" + std::to_string(k + 1) + "题: " + questions[k]);
    lines.push_back("");
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// `count` question texts of the forms the generators make, all different.
std::vector<std::string> SampleQuestions(int count, int seed = 0) {
  std::vector<std::string> questions;
  for (int k = 1; k <= count; ++k) {
    // `seed` shifts the numbers by a hundred, so papers of up to 100 questions with different
    // seeds share no text: seed 0 begins with "sin30° / 1 = ?", seed 2 with "sin30° / 201 = ?".
    // That lets a test tell which save a file came from.
    int value = seed * 100 + k;
    switch (k % 3) {
      case 0:
        questions.push_back(std::to_string(value) + " + 5 * 7 = ?");
        break;
      case 1:
        questions.push_back("sin30° / " + std::to_string(value) + " = ?");
        break;
      default:
        questions.push_back("√16 - " + std::to_string(value) + "² = ?");
    }
  }
  return questions;
}

// Cuts the four characters of ".txt" off a paper name, giving the stamp that the paper's header
// must repeat. The name must have at least four characters, or the unsigned length wraps around.
std::string StampOf(const std::string& paper_name) {
  return paper_name.substr(0, paper_name.size() - 4);
}

// Everything below `root`: directories as "path/" with an empty value, files
// with their content.
std::map<std::string, std::string> TreeOf(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root)) {
    // Paths are kept relative to `root`, so an expected tree can be written without the name of
    // the temporary directory. The trailing slash tells a directory from an empty file, which
    // would also have an empty value.
    std::string path =
        std::filesystem::relative(entry.path(), root).generic_string();
    if (entry.is_directory()) {
      tree[path + "/"] = "";
    } else {
      tree[path] = ReadFile(entry.path().string());
    }
  }
  return tree;
}

// Counts newline characters, so a last line without one is not counted.
std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Sets the process's file mode mask for its lifetime.
class ScopedUmask {
 public:
  // umask() sets the new mask and returns the old one in a single call, and that old value is what
  // the destructor puts back. The mask belongs to the whole process, so it also affects anything
  // else creating files meanwhile.
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

// `expected_lines` is a literal in each case rather than being computed from the questions, so it
// checks the layout independently of ExpectedPaper.
struct PaperCase {
  std::string label;
  std::string username;
  std::string directory_name;
  std::vector<std::string> questions;
  std::size_t expected_lines;
};

// GoogleTest prints a parameter through this operator when a test fails, so the report shows the
// label instead of a dump of the object's bytes.
std::ostream& operator<<(std::ostream& os, const PaperCase& c) {
  return os << c.label;
}

class SavedPaperTest : public ::testing::TestWithParam<PaperCase> {};

TEST_P(SavedPaperTest, IsWrittenByteForByteUnderTheCurrentSecond) {
  const PaperCase& paper = GetParam();
  ScopedTempDir scratch;
  // Both clock readings must enclose the save, since its name is looked up among the seconds
  // between them. The directory starts out empty, so no earlier paper can push the name past
  // `after`.
  std::time_t before = std::time(nullptr);
  SaveResult result = Save(paper.username, paper.questions);
  std::time_t after = std::time(nullptr);

  ASSERT_TRUE(result.saved) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ListDirectory("exams"),
            std::vector<std::string>{paper.directory_name});
  std::string teacher_dir = "exams/" + paper.directory_name;
  std::vector<std::string> names = ListDirectory(teacher_dir);
  ASSERT_EQ(names.size(), 1u);
  const std::string& name = names[0];
  EXPECT_EQ(NamesBetween(before, after).count(name), 1u) << name;
  EXPECT_EQ(result.out, kSavedPrefix + teacher_dir + "/" + name + "\n");

  std::string content = ReadFile(teacher_dir + "/" + name);
  // The stamp comes from the file name actually found, so this also checks that the header's time
  // equals the one in the name.
  EXPECT_EQ(content, ExpectedPaper(paper.username, paper.directory_name,
                                   StampOf(name), paper.questions));
  EXPECT_EQ(LineCount(content), paper.expected_lines);
}

std::vector<std::string> WithOddTexts() {
  std::vector<std::string> questions = SampleQuestions(10);
  questions[3] = "";  // still gets its question line, ending in the blank
  questions[7] = "  12 - 3 = ?  ";  // written untrimmed
  return questions;
}

// The cases cover accounts with a pinyin directory, one that keeps its own name, a single
// question, and texts that are blank or padded. The blank text still takes two lines, so that
// paper has 25 lines like any other with ten questions.
INSTANTIATE_TEST_SUITE_P(
    Papers, SavedPaperTest,
    ::testing::Values(PaperCase{"TenQuestions", "张三1", "zhangsan1",
                                SampleQuestions(10), 25},
                      PaperCase{"ThirtyQuestions", "王五3", "wangwu3",
                                SampleQuestions(30), 65},
                      PaperCase{"AccountOutsideTheTable", "赵六", "赵六",
                                SampleQuestions(10), 25},
                      PaperCase{"OneQuestion", "李四2", "lisi2",
                                SampleQuestions(1), 7},
                      PaperCase{"EmptyAndUntrimmedTexts", "张三3", "zhangsan3",
                                WithOddTexts(), 25}),
    [](const ::testing::TestParamInfo<PaperCase>& info) {
      // The label becomes part of the test's name, so it must be unique within the suite and made
      // of letters and digits only.
      return info.param.label;
    });

// Only a name is asked for here, with no directory set up, so the result is the plain current
// second plus ".txt".
TEST(PaperFileNameTest, IsTheLocalTimeStampOfTheCurrentSecond) {
  FileManager file_manager;
  std::time_t before = std::time(nullptr);
  std::string name = file_manager.GenerateFilename();
  std::time_t after = std::time(nullptr);
  EXPECT_EQ(NamesBetween(before, after).count(name), 1u) << name;
}

// Thirteen accounts give twelve directories, because "张三1" and "zhangsan1" meet in the same one.
// "Zhangsan2" stays apart from "zhangsan2", as case counts. The expected list is in byte order:
// capitals, then lower case, then the UTF-8 names.
TEST(TeacherDirectoryTest, NamesTheNineAccountsInPinyinAndOthersAsIs) {
  ScopedTempDir scratch;
  FileManager file_manager;
  for (const char* username :
       {"张三1", "张三2", "张三3", "李四1", "李四2", "李四3", "王五1", "王五2",
        "王五3", "赵六", "张三4", "zhangsan1", "Zhangsan2"}) {
    EXPECT_TRUE(file_manager.CreateUserDirectory(username)) << username;
  }
  EXPECT_EQ(
      ListDirectory("exams"),
      (std::vector<std::string>{"Zhangsan2", "lisi1", "lisi2", "lisi3",
                                "wangwu1", "wangwu2", "wangwu3", "zhangsan1",
                                "zhangsan2", "zhangsan3", "张三4", "赵六"}));
}

TEST(TeacherDirectoryTest, IsSharedByAnAccountNamedLikeATableEntry) {
  ScopedTempDir scratch;
  std::vector<std::string> questions = SampleQuestions(10);
  ASSERT_TRUE(Save("张三1", questions).saved);
  ASSERT_TRUE(Save("zhangsan1", questions).saved);

  // The two saves probably fall in one second, in which case the second takes a later name. Sorted
  // names thus follow the order of saving, and names[0] is the paper of "张三1". The directory is
  // shared, but each header keeps its own user name.
  std::vector<std::string> names = ListDirectory("exams/zhangsan1");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(ReadFile("exams/zhangsan1/" + names[0]),
            ExpectedPaper("张三1", "zhangsan1", StampOf(names[0]), questions));
  EXPECT_EQ(
      ReadFile("exams/zhangsan1/" + names[1]),
      ExpectedPaper("zhangsan1", "zhangsan1", StampOf(names[1]), questions));
}

// `setup` runs inside the temporary directory before the calls. It returns void because ASSERT_
// macros need that; a failed one leaves only the setup, and the test body carries on.
struct DirectoryCase {
  std::string label;
  std::function<void()> setup;
  bool expected_result;
  std::map<std::string, std::string> expected_tree;
};

std::ostream& operator<<(std::ostream& os, const DirectoryCase& c) {
  return os << c.label;
}

class CreateUserDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {
};

TEST_P(CreateUserDirectoryTest, GivesTheSameAnswerTwiceAndPrintsNothing) {
  const DirectoryCase& test_case = GetParam();
  ScopedTempDir scratch;
  test_case.setup();
  FileManager file_manager;
  ConsoleCapture console;
  EXPECT_EQ(file_manager.CreateUserDirectory("张三1"),
            test_case.expected_result);
  // The second call finds whatever the first one left, so this checks that an existing directory
  // counts as success and that a blocked one keeps failing.
  EXPECT_EQ(file_manager.CreateUserDirectory("张三1"),
            test_case.expected_result);
  EXPECT_EQ(console.out(), "");
  EXPECT_EQ(console.err(), "");
  EXPECT_EQ(TreeOf("."), test_case.expected_tree);
}

// A regular file in the teacher directory's place still gives true, and its content is untouched;
// that obstacle only shows when a paper is saved, as the failure cases below check. A regular file
// named "exams" gives false at once.
INSTANTIATE_TEST_SUITE_P(
    Directories, CreateUserDirectoryTest,
    ::testing::Values(
        DirectoryCase{
            "Fresh", [] {}, true, {{"exams/", ""}, {"exams/zhangsan1/", ""}}},
        DirectoryCase{
            "OtherTeacherPresent",
            [] {
              ASSERT_EQ(::mkdir("exams", 0755), 0);
              ASSERT_EQ(::mkdir("exams/lisi1", 0755), 0);
            },
            true,
            {{"exams/", ""}, {"exams/lisi1/", ""}, {"exams/zhangsan1/", ""}}},
        DirectoryCase{"RegularFileAsTeacherDirectory",
                      [] {
                        ASSERT_EQ(::mkdir("exams", 0755), 0);
                        ASSERT_TRUE(WriteFile("exams/zhangsan1", "notes\n"));
                      },
                      true,
                      {{"exams/", ""}, {"exams/zhangsan1", "notes\n"}}},
        DirectoryCase{"RegularFileAsRoot",
                      [] { ASSERT_TRUE(WriteFile("exams", "notes\n")); },
                      false,
                      {{"exams", "notes\n"}}}),
    [](const ::testing::TestParamInfo<DirectoryCase>& info) {
      return info.param.label;
    });

// The modes are what remains after the mask is taken away: 0644 less 027 is 0640, and 0755 less
// 027 is 0750. With a mask of 0 the paper is still 0644, so nobody but the owner may ever write to
// it.
struct ModeCase {
  std::string label;
  mode_t umask;
  mode_t paper_mode;
  mode_t directory_mode;
};

std::ostream& operator<<(std::ostream& os, const ModeCase& c) {
  return os << c.label;
}

class PaperModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(PaperModeTest, FollowsTheSystemDefaultsLessTheUmask) {
  ScopedTempDir scratch;
  // Declared after `scratch`, so the mask applies only to what the save creates and is restored
  // before the temporary directory is destroyed.
  ScopedUmask mask(GetParam().umask);
  ASSERT_TRUE(Save("张三1", SampleQuestions(10)).saved);
  std::vector<std::string> names = ListDirectory("exams/zhangsan1");
  ASSERT_EQ(names.size(), 1u);

  struct stat paper, directory;
  ASSERT_EQ(::stat(("exams/zhangsan1/" + names[0]).c_str(), &paper), 0);
  ASSERT_EQ(::stat("exams/zhangsan1", &directory), 0);
  // 07777 drops the file type bits from st_mode but keeps the set-id and sticky bits, so an
  // unexpected one of those would fail the test too.
  EXPECT_EQ(paper.st_mode & 07777, GetParam().paper_mode);
  EXPECT_EQ(directory.st_mode & 07777, GetParam().directory_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Umasks, PaperModeTest,
    ::testing::Values(ModeCase{"Umask022", 022, 0644, 0755},
                      ModeCase{"Umask027", 027, 0640, 0750},
                      ModeCase{"Umask000", 0, 0644, 0755}),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
      return info.param.label;
    });

TEST(SameSecondTest, FiveSavesInARowGiveFiveCompletePapers) {
  ScopedTempDir scratch;
  std::string out;
  for (int save = 0; save < 5; ++save) {
    // Each round uses its own seed, so a paper that was overwritten, mixed up or stored under
    // another save's name would not match the text expected below.
    SaveResult result = Save("张三2", SampleQuestions(10, save));
    ASSERT_TRUE(result.saved) << result.err;
    EXPECT_EQ(result.err, "");
    out += result.out;
  }

  // Each save takes the first free second from its own on, so the names
  // sort in the order of the saves.
  std::vector<std::string> names = ListDirectory("exams/zhangsan2");
  ASSERT_EQ(names.size(), 5u);
  std::string expected_out_text;
  for (int save = 0; save < 5; ++save) {
    const std::string path = "exams/zhangsan2/" + names[save];
    expected_out_text += kSavedPrefix + path + "\n";
    EXPECT_EQ(ReadFile(path),
              ExpectedPaper("张三2", "zhangsan2", StampOf(names[save]),
                            SampleQuestions(10, save)))
        << path;
  }
  // The confirmations, joined in the order of the saves, must name the files in sorted order, so
  // each save reported the name it really took.
  EXPECT_EQ(out, expected_out_text);
}

TEST(SameSecondTest, PapersAlreadyThereAreNeverOverwritten) {
  ScopedTempDir scratch;
  ASSERT_TRUE(FileManager().CreateUserDirectory("张三1"));
  // Earlier papers hold this second and the next three.
  std::time_t now = std::time(nullptr);
  // Maps each path to the content written there, serving both to recognise the old papers and to
  // prove them unchanged after the save.
  std::map<std::string, std::string> earlier;
  for (std::time_t when = now; when < now + 4; ++when) {
    std::string path = "exams/zhangsan1/" + StampAt(when) + ".txt";
    earlier[path] = "earlier paper " + StampAt(when) + "\n";
    ASSERT_TRUE(WriteFile(path, earlier[path]));
  }

  std::vector<std::string> questions = SampleQuestions(10);
  SaveResult result = Save("张三1", questions);
  ASSERT_TRUE(result.saved) << result.err;

  for (const auto& [path, content] : earlier) {
    EXPECT_EQ(ReadFile(path), content) << path;
  }
  std::vector<std::string> names = ListDirectory("exams/zhangsan1");
  ASSERT_EQ(names.size(), 5u);
  std::string added;
  for (const std::string& name : names) {
    if (!earlier.count("exams/zhangsan1/" + name)) added = name;
  }
  ASSERT_FALSE(added.empty());
  // The save starts at `now` or later, and `now` to `now + 3` are taken, so `now + 4` is the
  // earliest name it can get. A slow run may start later still, hence a lower bound instead of an
  // exact name.
  EXPECT_GE(added, StampAt(now + 4) + ".txt");
  // The parentheses make the path a std::string first; without them the expression would try to
  // add two character arrays, which doesn't compile.
  EXPECT_EQ(result.out, kSavedPrefix + ("exams/zhangsan1/" + added) + "\n");
  EXPECT_EQ(ReadFile("exams/zhangsan1/" + added),
            ExpectedPaper("张三1", "zhangsan1", StampOf(added), questions));
}

// A composed paper is saved by the same rules: the first free second from
// its own on, the header's time stamp that of its name, earlier papers
// untouched; the confirmation line is left to the caller.
TEST(SameSecondTest, ComposedPapersTakeTheNextFreeSecondAndPrintNothing) {
  ScopedTempDir scratch;
  ASSERT_TRUE(FileManager().CreateUserDirectory("张三1"));
  const std::time_t now = std::time(nullptr);
  const std::string earlier = "exams/zhangsan1/" + StampAt(now) + ".txt";
  ASSERT_TRUE(WriteFile(earlier, "earlier paper\n"));
  PaperDesign design;
  design.title = "周测";
  design.level = "primary";
  PaperSection section;
  section.heading = "口算";
  section.points = 2;
  section.questions = {"3 + 5 = ?", "□ + 5 = 12"};
  std::string path;
  std::string out;
  {
    // The inner block limits the capture to the save, so it is over before the checks that follow.
    // Both streams are joined because neither may receive anything.
    ConsoleCapture console;
    ASSERT_TRUE(
        FileManager().SaveDesignedPaper("张三1", design, {section}, &path))
        << console.err();
    out = console.out() + console.err();
  }
  EXPECT_EQ(out, "");
  EXPECT_EQ(ReadFile(earlier), "earlier paper\n");
  ASSERT_EQ(ListDirectory("exams/zhangsan1").size(), 2u);
  // The name is taken from the path the save handed back, and the next check rebuilds the whole
  // path from it, so the reported location is verified along with the file.
  const std::string name = path.substr(path.rfind('/') + 1);
  EXPECT_EQ(path, "exams/zhangsan1/" + name);
  // The paper already there holds `now`, so the new one can be named `now + 1` at the earliest.
  EXPECT_GE(name, StampAt(now + 1) + ".txt");
  EXPECT_EQ(ReadFile(path),
            PaperFormat::ComposeDesigned("张三1", "zhangsan1", StampOf(name),
                                         design, {section}));
}

// Runs a save as an unprivileged user (when the tests run as root) after
// `setup`, both in a child process working in the current directory.
SaveResult SaveUnprivileged(const std::string& username,
                            const std::vector<std::string>& questions,
                            const std::function<void()>& setup) {
  // This directory is not entered, so the save still works in the caller's directory and the two
  // result files stay out of the tree the caller compares.
  ScopedTempDir results(/*enter=*/false);
  // The child gives up root, so it must own the working directory to create "exams" there, and the
  // results directory to write its output files. When the tests don't run as root, no change of
  // owner is needed.
  if (RunningAsRoot()) {
    EXPECT_EQ(::chown(".", testing_support::UnprivilegedUid(),
                      testing_support::UnprivilegedGid()),
              0);
    EXPECT_EQ(
        ::chown(results.path().c_str(), testing_support::UnprivilegedUid(),
                testing_support::UnprivilegedGid()),
        0);
  }
  const std::string out_path = results.path() + "/out";
  const std::string err_path = results.path() + "/err";
  // The child's variables are lost to the parent, so the outcome travels in two ways: the printed
  // texts through files, and the answer as a status of 0 for saved or 1 for refused. Status 3
  // means the texts couldn't be written, and the check below reports it.
  int status = RunUnprivileged([&] {
    setup();
    SaveResult result = Save(username, questions);
    if (!WriteFile(out_path, result.out) || !WriteFile(err_path, result.err)) {
      return 3;
    }
    return result.saved ? 0 : 1;
  });
  EXPECT_TRUE(status == 0 || status == 1) << "child status " << status;
  return SaveResult{status == 0, ReadFile(out_path), ReadFile(err_path)};
}

// `message_names_paper` chooses how `message` is read: as a whole line, or as a prefix completed
// with a path that depends on the second. `unprivileged` is for cases that rest on permission
// bits, which root would bypass.
struct FailureCase {
  std::string label;
  std::function<void()> setup;
  std::vector<std::string> questions;
  // The error line without a paper path, or the prefix of one that names
  // the paper in exams/zhangsan1.
  std::string message;
  bool message_names_paper;
  bool unprivileged;
  std::map<std::string, std::string> expected_tree;
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c) {
  return os << c.label;
}

class SaveFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SaveFailureTest, ReportsOnStandardErrorAndLeavesNoPaper) {
  const FailureCase& test_case = GetParam();
  ScopedTempDir scratch;
  std::time_t before = std::time(nullptr);
  SaveResult result;
  if (test_case.unprivileged) {
    result = SaveUnprivileged("张三1", test_case.questions, test_case.setup);
  } else {
    test_case.setup();
    result = Save("张三1", test_case.questions);
  }
  std::time_t after = std::time(nullptr);

  EXPECT_FALSE(result.saved);
  EXPECT_EQ(result.out, "");
  // A path in the message must carry a second from within the save itself. A file that can't be
  // created for these reasons is thus reported under its own second, not retried under later ones
  // as a taken name is.
  if (test_case.message_names_paper) {
    EXPECT_EQ(
        MessagesBetween(test_case.message, "exams/zhangsan1", before, after)
            .count(result.err),
        1u)
        << result.err;
  } else {
    EXPECT_EQ(result.err, test_case.message + "\n");
  }
  // The tree is compared as a whole, so an empty or half-written paper left behind would fail the
  // test, as would damage to a file that `setup` put there.
  EXPECT_EQ(TreeOf("."), test_case.expected_tree);
}

// The directory is created first and then set to 0555, which still allows listing but no new
// files. This runs in the child process, where a GoogleTest failure would not reach the parent's
// results, so trouble is printed instead.
void MakeReadOnlyTeacherDirectory() {
  if (!FileManager().CreateUserDirectory("张三1") ||
      ::chmod("exams/zhangsan1", 0555) != 0) {
    std::cerr << "setup failed: " << std::strerror(errno) << "\n";
  }
}

// An empty list is refused before even "exams" is created. With a regular file as the teacher
// directory, making the directory succeeds, so the error comes from creating the paper and names
// its path.
INSTANTIATE_TEST_SUITE_P(
    Failures, SaveFailureTest,
    ::testing::Values(
        FailureCase{"EmptyListCreatesNothing",
                    [] {},
                    {},
                    "错误：问题列表为空",
                    false,
                    false,
                    {}},
        FailureCase{"RegularFileNamedExams",
                    [] { ASSERT_TRUE(WriteFile("exams", "notes\n")); },
                    SampleQuestions(10),
                    "错误：无法创建用户目录: 张三1",
                    false,
                    false,
                    {{"exams", "notes\n"}}},
        FailureCase{"RegularFileAsTeacherDirectory",
                    [] {
                      ASSERT_EQ(::mkdir("exams", 0755), 0);
                      ASSERT_TRUE(WriteFile("exams/zhangsan1", "notes\n"));
                    },
                    SampleQuestions(10),
                    kNoFilePrefix,
                    true,
                    false,
                    {{"exams/", ""}, {"exams/zhangsan1", "notes\n"}}},
        FailureCase{"TeacherDirectoryNotWritable",
                    MakeReadOnlyTeacherDirectory,
                    SampleQuestions(10),
                    kNoFilePrefix,
                    true,
                    true,
                    {{"exams/", ""}, {"exams/zhangsan1/", ""}}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) {
      return info.param.label;
    });

#ifdef __linux__
// Mounts a tmpfs of `size` on `mount_point` and works inside it for its
// lifetime; unmounts on destruction.
class TmpfsWorkingDirectory {
 public:
  TmpfsWorkingDirectory(const std::string& mount_point, const std::string& size)
      : mount_point_(mount_point),
        previous_cwd_(std::filesystem::current_path()) {
    std::string options = "size=" + size;
    // Mounting usually needs root. A failure is kept in `error_` and the working directory stays
    // as it was, so the test can skip itself with the reason.
    if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, options.c_str()) !=
        0) {
      error_ = std::strerror(errno);
      return;
    }
    mounted_ = true;
    std::filesystem::current_path(mount_point_);
  }
  ~TmpfsWorkingDirectory() {
    // If nothing was mounted, the working directory was never changed and there is nothing to
    // undo.
    if (!mounted_) return;
    std::error_code ec;
    // A file system can't be unmounted normally while the process works inside it, so this has to
    // come first. The error_code form keeps a failure from throwing out of the destructor. If the
    // unmount still fails, MNT_DETACH takes the mount out of the tree at once and finishes when it
    // is no longer in use.
    std::filesystem::current_path(previous_cwd_, ec);
    if (::umount2(mount_point_.c_str(), 0) != 0) {
      ::umount2(mount_point_.c_str(), MNT_DETACH);
    }
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  std::string mount_point_;
  std::filesystem::path previous_cwd_;
  bool mounted_ = false;
  std::string error_;
};
#endif

TEST(FullDiskTest, FailedWriteReportsAndLeavesNothingBehind) {
#ifdef __linux__
  ScopedTempDir scratch;
  ASSERT_EQ(::mkdir("disk", 0755), 0);
  // Declared after `scratch`, so it is destroyed first: the tmpfs is unmounted before the
  // temporary directory holding its mount point goes away.
  TmpfsWorkingDirectory disk(scratch.path() + "/disk", "8k");
  if (!disk.mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  }
  std::vector<std::string> long_questions;
  // Thirty texts of just over 1000 bytes make a paper of more than 30,000 bytes, far beyond the 8k
  // of the tmpfs. The directories and the file itself can still be created, so it is the writing
  // that fails.
  for (int k = 1; k <= 30; ++k) {
    long_questions.push_back(std::string(1000, '7') + " + " +
                             std::to_string(k) + " = ?");
  }

  std::time_t before = std::time(nullptr);
  SaveResult result = Save("张三1", long_questions);
  std::time_t after = std::time(nullptr);
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(
      MessagesBetween(kWriteFailedPrefix, "exams/zhangsan1", before, after)
          .count(result.err),
      1u)
      << result.err;
  // Only the paper is removed after the failure; the directories made for it remain.
  EXPECT_EQ(TreeOf("."), (std::map<std::string, std::string>{
                             {"exams/", ""}, {"exams/zhangsan1/", ""}}));

  // The space of the failed paper is given back: a small one still fits.
  std::vector<std::string> questions = SampleQuestions(10);
  SaveResult small = Save("张三1", questions);
  ASSERT_TRUE(small.saved) << small.err;
  std::vector<std::string> names = ListDirectory("exams/zhangsan1");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(ReadFile("exams/zhangsan1/" + names[0]),
            ExpectedPaper("张三1", "zhangsan1", StampOf(names[0]), questions));
#else
  GTEST_SKIP() << "needs a Linux tmpfs";
#endif
}

}  // namespace
