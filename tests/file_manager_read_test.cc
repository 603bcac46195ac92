// Reading saved papers back and the duplicate check, through FileManager's
// public operations on real teacher directories in a scratch directory.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "faulty_env.h"
#include "generators/junior_generator.h"
#include "generators/primary_generator.h"
#include "generators/question_generator.h"
#include "generators/senior_generator.h"
#include "store/file_manager.h"
#include "store/paper_format.h"
#include "store/paper_scanner.h"
#include "test_support.h"

namespace {

using namespace std::string_literals;
using testing_support::ListDirectory;
using testing_support::PaperText;
using testing_support::ReadFile;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;
using Questions = std::vector<std::string>;

constexpr char kTeacher[] = "teacher";
constexpr char kTeacherDir[] = "exams/teacher";

// Every "\n" of `text` turned into "\r\n".
std::string WithCrLf(const std::string& text) {
  std::string converted;
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

// True when `loaded` is the questions of each file, each file's run whole and
// in line order, the files in any order (the order of the listing).
bool IsFilesInSomeOrder(const Questions& loaded, std::size_t from,
                        std::vector<Questions> per_file) {
  if (from == loaded.size()) {
    for (const Questions& file : per_file) {
      if (!file.empty()) return false;
    }
    return true;
  }
  for (std::size_t i = 0; i < per_file.size(); ++i) {
    const Questions& file = per_file[i];
    if (file.empty() || from + file.size() > loaded.size() ||
        !std::equal(file.begin(), file.end(), loaded.begin() + from)) {
      continue;
    }
    std::vector<Questions> rest = per_file;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
    if (IsFilesInSomeOrder(loaded, from + file.size(), rest)) return true;
  }
  return false;
}

std::string Describe(const Questions& questions) {
  std::string text = "{";
  for (const std::string& q : questions) text += " [" + q + "]";
  return text + " }";
}

void MakeDirectories(const std::string& path) {
  std::filesystem::create_directories(path);
}

// Reading options that take the pool of threads for any number of papers,
// with batches of `batch_papers`, whatever the machine's cores.
PaperScanner::Options Parallel(int threads = 3, std::size_t batch_papers = 1) {
  PaperScanner::Options options;
  options.threads = threads;
  options.parallel_threshold = 1;
  options.batch_papers = batch_papers;
  return options;
}

// A question that no other question "<j> = ?" contains or is contained in.
std::string TaggedQuestion(int i) {
  std::string question = "<";
  question += std::to_string(i);
  question += "> = ?";
  return question;
}

// ---- Crafted teacher directories. ----

enum class EntryKind { kFile, kDirectory, kSymlink };

struct Entry {
  std::string name;  // relative to the teacher directory
  EntryKind kind;
  std::string content;  // file bytes, or the symlink's target
  Questions yields;     // what reading this entry must contribute
};

struct CraftedCase {
  const char* title;
  bool make_teacher_dir;
  std::vector<Entry> entries;
};

Entry File(std::string name, std::string content, Questions yields = {}) {
  return {std::move(name), EntryKind::kFile, std::move(content),
          std::move(yields)};
}
Entry Dir(std::string name) {
  return {std::move(name), EntryKind::kDirectory, "", {}};
}
Entry Link(std::string name, std::string target, Questions yields = {}) {
  return {std::move(name), EntryKind::kSymlink, std::move(target),
          std::move(yields)};
}

const std::string kHeader =
    "用户名: teacher (teacher)\n生成时间: 20240305_140709\n题目数量: 3\n";
const std::string kSeparator = "==============================\n";
const std::string kValidPaper = PaperText({"1 + 2 = ?", "3 * 4 = ?"});
const Questions kValidQuestions = {"1 + 2 = ?", "3 * 4 = ?"};

const CraftedCase kCraftedCases[] = {
    {"NoTeacherDirectory", false, {}},
    {"EmptyTeacherDirectory", true, {}},
    {"NamesThatDoNotEndInTxt",
     true,
     {File("paper.md", kValidPaper),
      File("20240305_140709.txt.bak", kValidPaper), File("x.txtx", kValidPaper),
      File("UPPER.TXT", kValidPaper), File("mixed.Txt", kValidPaper),
      File("txt", kValidPaper),
      File("a.txt", PaperText({"5 - 1 = ?"}), {"5 - 1 = ?"})}},
    {"NameThatIsOnlyTheSuffix",
     true,
     {File(".txt", kValidPaper, kValidQuestions)}},
    {"SubDirectoryNamedTxtIsSkippedNotEntered",
     true,
     {Dir("x.txt"), File("x.txt/inner.txt", kValidPaper),
      File("a.txt", PaperText({"7 / 7 = ?"}), {"7 / 7 = ?"})}},
    {"SymlinkToDirectoryIsSkipped",
     true,
     {Dir("papers.d"), File("papers.d/inner.txt", kValidPaper),
      Link("link.txt", "papers.d")}},
    {"SymlinkToFileIsRead",
     true,
     {File("paper.dat", kValidPaper),
      Link("alias.txt", "paper.dat", kValidQuestions)}},
    {"DanglingSymlinkIsSkipped",
     true,
     {Link("dead.txt", "missing.dat"),
      File("a.txt", kValidPaper, kValidQuestions)}},
    {"EmptyFileAndHeaderOnly",
     true,
     {File("empty.txt", ""), File("header.txt", kHeader)}},
    {"FileWithoutSeparator",
     true,
     {File("a.txt", kHeader + "\n第1题: 1 + 2 = ?\n\n第2题: 3 + 4 = ?\n")}},
    {"HeaderLineStartingWithDi",
     true,
     {File("a.txt",
           "第1题: 9 + 9 = ?\n" + kHeader + kSeparator + "\n第1题: 1 + 1 = ?\n",
           {"1 + 1 = ?"})}},
    {"SecondSeparatorInsideQuestions",
     true,
     {File("a.txt",
           kHeader + kSeparator + "\n第1题: 1 + 1 = ?\n\n" + kSeparator +
               "第2题: 2 + 2 = ?\n" +
               "第3题: x ============================== y\n" +
               "第4题: 4 + 4 = ?\n",
           {"1 + 1 = ?", "2 + 2 = ?", "4 + 4 = ?"})}},
    {"SeparatorMarkerAnywhereInLine",
     true,
     {File("a.txt",
           kHeader + "xx==============================yy\n第1题: 1 + 1 = ?\n",
           {"1 + 1 = ?"}),
      File("b.txt",
           kHeader + "=============================\n第1题: 2 + 2 = ?\n")}},
    {"NumberWithLettersOrNone",
     true,
     {File("a.txt",
           kHeader + kSeparator + "第abc题: 1 + 1 = ?\n第题: 2 + 2 = ?\n" +
               "第 7 题: 3 + 3 = ?\n第10题: 4 + 4 = ?\n",
           {"1 + 1 = ?", "2 + 2 = ?", "3 + 3 = ?", "4 + 4 = ?"})}},
    {"ByteBeforeDi",
     true,
     {File("a.txt", kHeader + kSeparator + " 第1题: 1 + 1 = ?\n" +
                        "\xEF\xBB\xBF第2题: 2 + 2 = ?\n\t第3题: 3 + 3 = ?\n" +
                        "\r第4题: 4 + 4 = ?\nx第5题: 5 + 5 = ?\n")}},
    {"ColonWithoutBlank",
     true,
     {File("a.txt",
           kHeader + kSeparator + "第1题:1 + 1 = ?\n" +
               "第2题：2 + 2 = ?\n第3题 : 3 + 3 = ?\n第4题:\t4 + 4 = ?\n")}},
    {"NothingAfterMarker",
     true,
     {File("a.txt", kHeader + kSeparator + "第1题: \n第2题: \r\n\r\n")}},
    {"BlanksAfterMarkerAndAtEndStay",
     true,
     {File("a.txt",
           kHeader + kSeparator + "第1题:  1 + 1 = ?\n第2题: 2 + 2 = ?  \n",
           {" 1 + 1 = ?", "2 + 2 = ?  "})}},
    {"OnlyOneTrailingCarriageReturnRemoved",
     true,
     {File("a.txt",
           kHeader + kSeparator + "第1题: 1 + 1 = ?\r\r\n第2题: 2 + 2 = ?\r\n" +
               "第3题: 3\r+ 3 = ?\n",
           {"1 + 1 = ?\r", "2 + 2 = ?", "3\r+ 3 = ?"})}},
    {"MarkerTwice",
     true,
     {File("a.txt", kHeader + kSeparator + "第1题: 1 + 1 = ? 题: 2 + 2 = ?\n",
           {"1 + 1 = ? 题: 2 + 2 = ?"})}},
    {"SameQuestionInTwoPapers",
     true,
     {File("20240305_140709.txt", PaperText({"1 + 2 = ?", "5 * 5 = ?"}),
           {"1 + 2 = ?", "5 * 5 = ?"}),
      File("20240305_140710.txt", PaperText({"1 + 2 = ?"}), {"1 + 2 = ?"})}},
    {"LastLineWithoutLineFeed",
     true,
     {File("a.txt",
           kHeader + kSeparator + "\n第1题: 1 + 1 = ?\n\n第2题: 2 + 2 = ?",
           {"1 + 1 = ?", "2 + 2 = ?"})}},
    {"BytesPassedThrough",
     true,
     {File("a.txt",
           kHeader + kSeparator + "第1题: a\0b\xFF\xFE = ?\n"s +
               "第2题: sin(30°) + √4 = ?\n",
           {"a\0b\xFF\xFE = ?"s, "sin(30°) + √4 = ?"})}},
    {"QuestionSplitByLineBreak",
     true,
     {File("a.txt", PaperText({"1 +\n2 = ?", "x\n第9题: y"}),
           {"1 +", "x", "y"})}},
    {"QuestionsOnlyAfterFirstSeparatorPerFile",
     true,
     {File("a.txt", kHeader + kSeparator + "第1题: 1 + 1 = ?\n", {"1 + 1 = ?"}),
      File("b.txt", "第1题: 2 + 2 = ?\n")}},
};

void PrintTo(const CraftedCase& c, std::ostream* os) { *os << c.title; }

class CraftedDirectoryTest : public testing::TestWithParam<CraftedCase> {
 protected:
  ScopedTempDir scratch_;
};

TEST_P(CraftedDirectoryTest, LoadsWhatThePaperFilesHold) {
  const CraftedCase& c = GetParam();
  MakeDirectories("exams/other");
  ASSERT_TRUE(WriteFile("exams/other/a.txt", PaperText({"9 - 9 = ?"})));
  if (c.make_teacher_dir) MakeDirectories(kTeacherDir);
  std::vector<Questions> per_file;
  for (const Entry& entry : c.entries) {
    const std::string path = std::string(kTeacherDir) + "/" + entry.name;
    switch (entry.kind) {
      case EntryKind::kFile:
        ASSERT_TRUE(WriteFile(path, entry.content)) << path;
        break;
      case EntryKind::kDirectory:
        MakeDirectories(path);
        break;
      case EntryKind::kSymlink:
        std::filesystem::create_symlink(entry.content, path);
        break;
    }
    per_file.push_back(entry.yields);
  }

  FileManager manager;
  const Questions loaded = manager.LoadExistingQuestions(kTeacher);
  EXPECT_TRUE(IsFilesInSomeOrder(loaded, 0, per_file))
      << "loaded " << Describe(loaded);

  // The pool of threads gives the very same list, and the same answers.
  for (int threads : {2, 3}) {
    for (std::size_t batch : {1, 2}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, batches of " +
                   std::to_string(batch));
      FileManager parallel(Env::Default(), Parallel(threads, batch));
      EXPECT_EQ(parallel.LoadExistingQuestions(kTeacher), loaded);
      for (const std::string& question : loaded) {
        EXPECT_TRUE(parallel.IsQuestionExists(kTeacher, question));
      }
      EXPECT_EQ(parallel.IsQuestionExists(kTeacher, ""), !loaded.empty());
      EXPECT_FALSE(parallel.IsQuestionExists(kTeacher, "9 - 9 = ?"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Reader, CraftedDirectoryTest,
                         testing::ValuesIn(kCraftedCases),
                         [](const testing::TestParamInfo<CraftedCase>& info) {
                           return std::string(info.param.title);
                         });

TEST(ReaderTest, TeacherPathThatIsAFileGivesNothing) {
  ScopedTempDir scratch;
  MakeDirectories("exams");
  ASSERT_TRUE(WriteFile(kTeacherDir, kValidPaper));
  FileManager manager;
  EXPECT_EQ(manager.LoadExistingQuestions(kTeacher), Questions());
  EXPECT_FALSE(manager.IsQuestionExists(kTeacher, ""));
}

// Papers far larger than any the generators make, with a question line longer
// than a read buffer, read back whole.
TEST(ReaderTest, LargePaperReadsBackWhole) {
  ScopedTempDir scratch;
  MakeDirectories(kTeacherDir);
  Questions questions;
  for (int i = 0; i < 5000; ++i) {
    questions.push_back(std::to_string(i) + " + " + std::to_string(i % 97) +
                        " = ?");
  }
  questions.insert(questions.begin() + 2500, std::string(200000, '7') + " = ?");
  ASSERT_TRUE(WriteFile("exams/teacher/big.txt", PaperText(questions)));
  ASSERT_TRUE(
      WriteFile("exams/teacher/big-crlf.txt", WithCrLf(PaperText(questions))));
  FileManager manager;
  const Questions loaded = manager.LoadExistingQuestions(kTeacher);
  EXPECT_TRUE(IsFilesInSomeOrder(loaded, 0, {questions, questions}));
  FileManager parallel(Env::Default(), Parallel());
  EXPECT_EQ(parallel.LoadExistingQuestions(kTeacher), loaded);
}

// A read error part way through a paper keeps the questions of the lines
// read whole before it; the next paper is read as usual. The first read
// (a whole buffer) ends in a question's line: in its label, just after
// the label, inside the question or just before the line's end; the
// question it cut short is never kept.
TEST(ReaderTest, ReadErrorKeepsTheWholeLinesBeforeIt) {
  constexpr std::size_t kFirstRead = 64 * 1024;
  enum class Cut { kInLabel, kAfterLabel, kInQuestion, kBeforeLineEnd };
  // Where in its line the byte before the cut stands.
  const auto cut_of = [](const std::string& paper) {
    const std::size_t start = paper.rfind('\n', kFirstRead - 1) + 1;
    const std::size_t marker = paper.find(": ", start);
    const std::size_t end = paper.find('\n', start);
    if (kFirstRead < marker + 2) return Cut::kInLabel;
    if (kFirstRead == marker + 2) return Cut::kAfterLabel;
    if (kFirstRead == end) return Cut::kBeforeLineEnd;
    return Cut::kInQuestion;
  };
  for (const Cut wanted : {Cut::kInLabel, Cut::kAfterLabel, Cut::kInQuestion,
                           Cut::kBeforeLineEnd}) {
    SCOPED_TRACE(static_cast<int>(wanted));
    ScopedTempDir scratch;
    MakeDirectories(kTeacherDir);
    // Larger than a read buffer, so that it takes a second read, which
    // fails; the first question is padded until the cut falls as wanted.
    Questions questions;
    std::string paper;
    for (int pad = 0; pad < 200; ++pad) {
      questions.clear();
      for (int i = 0; i < 4000; ++i) questions.push_back(TaggedQuestion(i));
      questions[0] = std::string(pad, '1') + questions[0];
      paper = PaperText(questions);
      if (cut_of(paper) == wanted && paper[kFirstRead - 1] != '\n') break;
    }
    ASSERT_EQ(cut_of(paper), wanted);
    ASSERT_GT(paper.size(), kFirstRead);
    ASSERT_TRUE(WriteFile("exams/teacher/big.txt", paper));

    FaultyEnv env;
    env.FailCall(FaultyEnv::Op::kRead, 2, EIO);
    FileManager manager(&env);
    std::vector<PaperScanner::UnreadPaper> unread;
    const Questions loaded = manager.LoadExistingQuestions(kTeacher, &unread);
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_EQ(unread[0].name, "big.txt");
    EXPECT_EQ(unread[0].step, Env::Step::kRead);
    EXPECT_EQ(unread[0].number, EIO);
    // The first read filled the buffer; the lines it holds whole are kept,
    // and they are the first questions of the paper, each whole.
    const std::string first_read = paper.substr(0, kFirstRead);
    const std::size_t whole = first_read.rfind('\n') + 1;
    Questions expected;
    PaperFormat::AppendQuestions(first_read.substr(0, whole), &expected);
    ASSERT_FALSE(expected.empty());
    ASSERT_LT(expected.size(), questions.size());
    EXPECT_EQ(expected, Questions(questions.begin(),
                                  questions.begin() + expected.size()));
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(env.Calls(FaultyEnv::Op::kRead), 2);
    // Read again without the failure: the whole paper, nothing unread.
    unread.clear();
    EXPECT_EQ(manager.LoadExistingQuestions(kTeacher, &unread), questions);
    EXPECT_TRUE(unread.empty());
    // The outline of the one paper, as answers and print read it, keeps
    // the same whole lines after the same failure.
    FaultyEnv outline_env;
    outline_env.LimitReads(kFirstRead);
    outline_env.FailCall(FaultyEnv::Op::kRead, 2, EIO);
    FileManager outline_manager(&outline_env);
    PaperOutline outline;
    PaperScanner::UnreadPaper outline_unread;
    ASSERT_TRUE(outline_manager.LoadPaperOutline(kTeacher, "big.txt", &outline,
                                                 &outline_unread));
    EXPECT_EQ(outline_unread.step, Env::Step::kRead);
    Questions outlined;
    for (const PaperSection& section : outline.sections) {
      outlined.insert(outlined.end(), section.questions.begin(),
                      section.questions.end());
    }
    EXPECT_EQ(outlined, expected);
  }
}

// A FIFO or a link to one in a paper's place is skipped, never waited on,
// on one thread and on several.
TEST(ReaderTest, FifoInAPapersPlaceIsNotWaitedOn) {
  ScopedTempDir scratch;
  MakeDirectories(kTeacherDir);
  ASSERT_EQ(mkfifo("exams/teacher/fifo.txt", 0644), 0);
  ASSERT_EQ(mkfifo("exams/teacher/target", 0644), 0);
  std::filesystem::create_symlink("target", "exams/teacher/link.txt");
  ASSERT_TRUE(WriteFile("exams/teacher/a.txt", kValidPaper));
  for (const PaperScanner::Options& options :
       {PaperScanner::Options(), Parallel()}) {
    auto load = std::async(std::launch::async, [&options] {
      FileManager manager(Env::Default(), options);
      return manager.LoadExistingQuestions(kTeacher);
    });
    ASSERT_EQ(load.wait_for(std::chrono::seconds(20)),
              std::future_status::ready)
        << "the reader blocks on a FIFO";
    EXPECT_EQ(load.get(), kValidQuestions);
  }
}

// Many papers, read in many batches by several threads, with
// entries that are not papers among them: every way of reading them gives
// exactly the one-thread list.
TEST(ParallelReaderTest, ManyPapersInListingOrderWhateverTheThreads) {
  ScopedTempDir scratch;
  MakeDirectories(kTeacherDir);
  std::vector<Questions> per_file;
  for (int i = 0; i < 700; ++i) {
    const std::string name = "exams/teacher/" + std::to_string(i);
    switch (i % 10) {
      case 3:
        MakeDirectories(name + ".txt");
        continue;
      case 5:
        ASSERT_TRUE(WriteFile(name + ".dat", PaperText({"5 + 5 = ?"})));
        continue;
      case 7:
        ASSERT_TRUE(WriteFile(name + ".txt", kHeader));
        continue;
      default:
        break;
    }
    Questions questions;
    for (int k = 0; k < i % 4; ++k) {
      questions.push_back(std::to_string(i) + " * " + std::to_string(k) +
                          " = ?");
    }
    ASSERT_TRUE(WriteFile(name + ".txt", PaperText(questions)));
    per_file.push_back(questions);
  }
  FileManager single;
  const Questions loaded = single.LoadExistingQuestions(kTeacher);
  ASSERT_TRUE(IsFilesInSomeOrder(loaded, 0, per_file));
  for (int threads : {2, 5, 8}) {
    for (std::size_t batch : {1, 3, 16, 1000}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, batches of " +
                   std::to_string(batch));
      FileManager parallel(Env::Default(), Parallel(threads, batch));
      EXPECT_EQ(parallel.LoadExistingQuestions(kTeacher), loaded);
      EXPECT_TRUE(parallel.IsQuestionExists(kTeacher, "699 * 2 = ?"));
      EXPECT_FALSE(parallel.IsQuestionExists(kTeacher, "5 + 5 = ?"));
    }
  }
  // The pool starts once the listing has named the threshold's papers (560
  // of the entries are papers): at the start, part way, at the last one or
  // never.
  for (std::size_t threshold : {2, 300, 560, 561, 10000}) {
    SCOPED_TRACE("threshold " + std::to_string(threshold));
    PaperScanner::Options options = Parallel(4, 16);
    options.parallel_threshold = threshold;
    FileManager parallel(Env::Default(), options);
    EXPECT_EQ(parallel.LoadExistingQuestions(kTeacher), loaded);
  }
  // Automatic: one thread per core (at most a few), the pool from the
  // threshold on.
  PaperScanner::Options automatic;
  automatic.threads = 0;
  FileManager any(Env::Default(), automatic);
  EXPECT_EQ(any.LoadExistingQuestions(kTeacher), loaded);
}

// The duplicate check stops reading once it has its answer, on several
// threads too: the threads read at most their window ahead of the match.
TEST(ParallelReaderTest, CheckStopsReadingAtTheFirstMatch) {
  ScopedTempDir scratch;
  MakeDirectories(kTeacherDir);
  constexpr int kPapers = 2000;
  for (int i = 0; i < kPapers; ++i) {
    ASSERT_TRUE(WriteFile("exams/teacher/" + std::to_string(i) + ".txt",
                          PaperText({std::to_string(i) + " + 1 = ?"})));
  }
  for (const PaperScanner::Options& options :
       {PaperScanner::Options(), Parallel(2, 1)}) {
    FaultyEnv env;
    FileManager manager(&env, options);
    EXPECT_TRUE(manager.IsQuestionExists(kTeacher, " + 1 = ?"));
    const int opened = env.Calls(FaultyEnv::Op::kOpenForReading);
    EXPECT_GE(opened, 1);
    EXPECT_LT(opened, 100) << "threads " << options.threads;

    FaultyEnv all;
    FileManager reads_all(&all, options);
    EXPECT_FALSE(reads_all.IsQuestionExists(kTeacher, "0 - 0 = ?"));
    EXPECT_EQ(all.Calls(FaultyEnv::Op::kOpenForReading), kPapers);
  }
}

// Ends the scan at its `stop_at`th block and counts every block it is
// handed.
class StoppingSink : public PaperScanner::Sink {
 public:
  StoppingSink(int stop_at, std::size_t block_bytes)
      : stop_at_(stop_at), block_bytes_(block_bytes) {}
  bool Take(std::string_view) override { return ++taken_ < stop_at_; }
  std::size_t BlockBytes() const override { return block_bytes_; }
  int taken() const { return taken_; }

 private:
  const int stop_at_;
  const std::size_t block_bytes_;
  int taken_ = 0;
};

// A sink that ends the scan gets no further block, on one thread (papers
// handed on one by one, or gathered), from the pool, and below the
// threshold of the pool; and the scan says it was ended.
TEST(ParallelReaderTest, NoBlockAfterTheSinkEndsTheScan) {
  ScopedTempDir scratch;
  MakeDirectories(kTeacherDir);
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(WriteFile("exams/teacher/" + std::to_string(i) + ".txt",
                          PaperText({std::to_string(i) + " + 1 = ?"})));
  }
  PaperScanner::Options below_threshold = Parallel(4, 1);
  below_threshold.parallel_threshold = 1000;
  for (const PaperScanner::Options& options :
       {PaperScanner::Options(), Parallel(4, 1), Parallel(4, 64),
        below_threshold}) {
    for (std::size_t block_bytes : {std::size_t{0}, std::size_t{64}}) {
      SCOPED_TRACE(std::to_string(options.threads) + " threads, threshold " +
                   std::to_string(options.parallel_threshold) +
                   ", block bytes " + std::to_string(block_bytes));
      PaperScanner scanner(Env::Default(), options);
      StoppingSink sink(3, block_bytes);
      EXPECT_FALSE(scanner.Scan(kTeacherDir, &sink));
      EXPECT_EQ(sink.taken(), 3);
      StoppingSink whole(1000000, block_bytes);
      EXPECT_TRUE(scanner.Scan(kTeacherDir, &whole));
      EXPECT_GE(whole.taken(), 2);
    }
  }
}

// Papers that cannot be opened are skipped by the pool as by one thread.
TEST(ParallelReaderTest, FailedOpensAreSkipped) {
  ScopedTempDir scratch;
  MakeDirectories(kTeacherDir);
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(WriteFile("exams/teacher/" + std::to_string(i) + ".txt",
                          PaperText({std::to_string(i) + " + 1 = ?"})));
  }
  FaultyEnv env;
  env.FailCall(FaultyEnv::Op::kOpenForReading, 0, EACCES);
  FileManager manager(&env, Parallel());
  EXPECT_EQ(manager.LoadExistingQuestions(kTeacher), Questions());
  EXPECT_EQ(env.Calls(FaultyEnv::Op::kOpenForReading), 50);
}

// ---- Files that are not what a paper is. ----

// What a scan hands its sink, in order: "Q <question>" for each question,
// "U <name> <step> <errno>" for each paper it could not read whole.
class RecordingSink : public PaperScanner::Sink {
 public:
  bool Take(std::string_view block) override {
    return PaperScanner::ForEachQuestion(block, [this](std::string_view q) {
      events.push_back("Q " + std::string(q));
      return true;
    });
  }
  void TakeUnread(const PaperScanner::UnreadPaper& paper) override {
    events.push_back(UnreadEvent(paper.name, paper.step, paper.number));
  }
  static std::string UnreadEvent(const std::string& name, Env::Step step,
                                 int number) {
    return "U " + name + " " + std::to_string(static_cast<int>(step)) + " " +
           std::to_string(number);
  }

  std::vector<std::string> events;
};

// The ways of reading a directory that must all give the same: one thread,
// the pool in batches of several sizes, and one thread per core.
std::vector<PaperScanner::Options> EveryWayOfReading() {
  PaperScanner::Options automatic;
  automatic.threads = 0;
  return {PaperScanner::Options(), Parallel(2, 1), Parallel(3, 4),
          Parallel(8, 64), automatic};
}

std::string OptionsName(const PaperScanner::Options& options) {
  return std::to_string(options.threads) + " threads, batches of " +
         std::to_string(options.batch_papers);
}

// The names in `dir` in the order the system lists them.
std::vector<std::string> ListingOrder(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Files larger than a paper can be, by their size or by what their reads
// give, are skipped unread and told to the sink at their place in the
// listing; entries that are no papers (a FIFO, a directory, a link that
// leads nowhere or out of the directory) are not told of. Every way of reading
// tells the same, in the same order, and the list and the check skip the same.
TEST(UnreadPaperTest, FilesTooLargeAreToldInListingOrder) {
  ScopedTempDir scratch;
  MakeDirectories(kTeacherDir);
  std::map<std::string, std::string> unread_events;
  for (int i = 0; i < 300; ++i) {
    const std::string name = std::to_string(i) + ".txt";
    const std::string path = std::string(kTeacherDir) + "/" + name;
    ASSERT_TRUE(WriteFile(path, PaperText({std::to_string(i) + " + 1 = ?"})));
  }
  const auto told = [](const std::string& name) {
    return RecordingSink::UnreadEvent(name, Env::Step::kTooLarge, EFBIG);
  };
  // A sparse file far larger than memory and one just over the limit whose
  // bytes are all questions; a link to a /proc file of size 0 whose reads
  // never end leads out of the directory and is no paper.
  // Where the address space cannot be bounded (AddressSanitizer) the files
  // stay small enough for a reader that ignored the limit.
  const bool bounded = !testing_support::kAddressSanitizer;
  ASSERT_EQ(truncate("exams/teacher/40.txt", off_t{1} << (bounded ? 36 : 26)),
            0);
  unread_events["40.txt"] = told("40.txt");
  // Up to the limit a paper is read whatever its size.
  Questions many;
  std::size_t size = 0;
  while (size < PaperScanner::kMaxPaperBytes) {
    many.push_back(std::to_string(many.size()) + " * 3 = ?");
    size += ("第" + std::to_string(many.size()) + "题: " + many.back() + "\n\n")
                .size();
  }
  while (PaperText(many).size() > PaperScanner::kMaxPaperBytes) {
    many.pop_back();
  }
  ASSERT_TRUE(WriteFile("exams/teacher/151.txt", PaperText(many)));
  many.push_back("x / 7 = ?");
  ASSERT_GT(PaperText(many).size(), PaperScanner::kMaxPaperBytes);
  ASSERT_TRUE(WriteFile("exams/teacher/150.txt", PaperText(many)));
  unread_events["150.txt"] = told("150.txt");
  std::filesystem::remove("exams/teacher/260.txt");
  std::filesystem::create_symlink("/proc/self/pagemap",
                                  "exams/teacher/260.txt");
  ASSERT_EQ(mkfifo("exams/teacher/fifo.txt", 0644), 0);
  MakeDirectories("exams/teacher/dir.txt");
  std::filesystem::create_symlink("missing", "exams/teacher/dead.txt");

  const std::set<std::string> no_papers = {"fifo.txt", "dir.txt", "dead.txt",
                                           "260.txt"};
  std::vector<std::string> expected;
  for (const std::string& name : ListingOrder(kTeacherDir)) {
    auto unread = unread_events.find(name);
    if (unread != unread_events.end()) {
      expected.push_back(unread->second);
      continue;
    }
    if (no_papers.count(name) != 0) continue;
    Questions questions;
    PaperFormat::AppendQuestions(
        ReadFile(std::string(kTeacherDir) + "/" + name), &questions);
    for (const std::string& q : questions) expected.push_back("Q " + q);
  }

  std::vector<std::string> expected_names;
  for (const std::string& name : ListingOrder(kTeacherDir)) {
    if (unread_events.count(name) != 0) expected_names.push_back(name);
  }
  const int status = testing_support::RunWithBoundedAddressSpace(
      bounded ? std::size_t{1} << 30 : 0, [&] {
        for (const PaperScanner::Options& options : EveryWayOfReading()) {
          PaperScanner scanner(Env::Default(), options);
          RecordingSink sink;
          if (!scanner.Scan(kTeacherDir, &sink)) return 1;
          if (sink.events != expected) {
            fprintf(stderr, "%s: %zu events\n", OptionsName(options).c_str(),
                    sink.events.size());
            return 2;
          }
          FileManager manager(Env::Default(), options);
          std::vector<PaperScanner::UnreadPaper> unread;
          const Questions loaded =
              manager.LoadExistingQuestions(kTeacher, &unread);
          std::vector<std::string> names;
          for (const auto& paper : unread) names.push_back(paper.name);
          if (names != expected_names) return 3;
          if (loaded != manager.LoadExistingQuestions(kTeacher)) return 4;
          if (manager.IsQuestionExists(kTeacher, "x / 7 = ?")) return 5;
          if (!manager.IsQuestionExists(kTeacher, "299 + 1 = ?")) return 6;
          if (!manager.IsQuestionExists(kTeacher, "1 * 3 = ?")) return 7;
        }
        return 0;
      });
  EXPECT_EQ(status, 0);
}

// A paper nobody may read, and a teacher directory nobody may open, are
// told of as unread (the papers around them still read) by every way of
// reading; the check tells those it met before its match.
TEST(UnreadPaperTest, UnreadablePapersAndDirectoriesAreTold) {
  ScopedTempDir scratch;
  MakeDirectories(kTeacherDir);
  MakeDirectories("exams/closed");
  ASSERT_TRUE(WriteFile("exams/closed/a.txt", PaperText({"1 + 1 = ?"})));
  std::set<std::string> locked;
  for (int i = 0; i < 200; ++i) {
    const std::string name = std::to_string(i) + ".txt";
    const std::string path = std::string(kTeacherDir) + "/" + name;
    ASSERT_TRUE(WriteFile(path, PaperText({TaggedQuestion(i)})));
    if (i % 37 == 5) {
      ASSERT_EQ(chmod(path.c_str(), 0), 0);
      locked.insert(name);
    }
  }
  ASSERT_EQ(chmod("exams/closed", 0), 0);
  ASSERT_TRUE(testing_support::GiveToUnprivilegedUser(scratch.path()));

  const int status = testing_support::RunUnprivileged([&locked] {
    if (std::ifstream("exams/teacher/5.txt").is_open()) return 10;
    std::vector<std::string> expected;
    std::vector<std::string> locked_before_match;
    std::string match;  // the first readable paper listed after a locked one
    for (const std::string& name : ListingOrder(kTeacherDir)) {
      const std::string number = name.substr(0, name.size() - 4);
      if (locked.count(name) != 0) {
        expected.push_back(
            RecordingSink::UnreadEvent(name, Env::Step::kOpen, EACCES));
        if (match.empty()) locked_before_match.push_back(name);
        continue;
      }
      if (match.empty() && !locked_before_match.empty()) match = number;
      expected.push_back("Q <" + number + "> = ?");
    }
    for (const PaperScanner::Options& options : EveryWayOfReading()) {
      PaperScanner scanner(Env::Default(), options);
      RecordingSink sink;
      scanner.Scan(kTeacherDir, &sink);
      if (sink.events != expected) return 1;

      FileManager manager(Env::Default(), options);
      std::vector<PaperScanner::UnreadPaper> unread;
      if (!manager.IsQuestionExists(kTeacher, "<" + match + ">", &unread)) {
        return 2;
      }
      std::vector<std::string> names;
      for (const auto& paper : unread) names.push_back(paper.name);
      if (names != locked_before_match) return 3;
      unread.clear();
      if (!manager.LoadExistingQuestions("closed", &unread).empty()) return 4;
      if (unread.size() != 1 || !unread[0].name.empty() ||
          unread[0].number != EACCES) {
        return 5;
      }
      unread.clear();
      if (manager.IsQuestionExists("closed", "1 + 1 = ?", &unread)) return 6;
      if (unread.size() != 1) return 7;
    }
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// Memory stays flat whatever the directory holds: in an address space far
// smaller than its files, every way of reading gives the papers' questions
// and skips the rest.
TEST(UnreadPaperTest, LargeFilesLeaveMemoryFlat) {
  if (testing_support::kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer's shadow memory needs an unbounded "
                    "address space";
  }
  ScopedTempDir scratch;
  MakeDirectories(kTeacherDir);
  Questions questions;
  for (int i = 0; i < 400; ++i) {
    const std::string name = "exams/teacher/" + std::to_string(i) + ".txt";
    switch (i % 100) {
      case 10:  // far larger than the address space
        ASSERT_TRUE(WriteFile(name, ""));
        ASSERT_EQ(truncate(name.c_str(), off_t{4} << 30), 0);
        break;
      case 50:  // within it, but larger than half of it
        ASSERT_TRUE(WriteFile(name, ""));
        ASSERT_EQ(truncate(name.c_str(), off_t{300} << 20), 0);
        break;
      case 90:
        std::filesystem::create_symlink("/proc/self/pagemap", name);
        break;
      default:
        ASSERT_TRUE(WriteFile(name, PaperText({TaggedQuestion(i)})));
        questions.push_back(TaggedQuestion(i));
    }
  }
  const int status = testing_support::RunWithBoundedAddressSpace(
      std::size_t{512} << 20, [&questions] {
        for (const PaperScanner::Options& options : EveryWayOfReading()) {
          FileManager manager(Env::Default(), options);
          Questions loaded = manager.LoadExistingQuestions(kTeacher);
          std::sort(loaded.begin(), loaded.end());
          Questions expected = questions;
          std::sort(expected.begin(), expected.end());
          if (loaded != expected) return 1;
          if (manager.IsQuestionExists(kTeacher, "<10>")) return 2;
        }
        return 0;
      });
  EXPECT_EQ(status, 0) << "128 + 6 is an abort, as by an escaped bad_alloc";
}

// One thread per core the program may run on, but never more than
// kMaxThreads however many cores there are; one core reads alone.
TEST(ParallelReaderTest, ThreadsAreCappedWhateverTheCores) {
  ScopedTempDir scratch;
  MakeDirectories(kTeacherDir);
  for (int i = 0; i < 400; ++i) {
    ASSERT_TRUE(WriteFile("exams/teacher/" + std::to_string(i) + ".txt",
                          PaperText({std::to_string(i) + " + 1 = ?"})));
  }
  const Questions loaded = FileManager().LoadExistingQuestions(kTeacher);
  ASSERT_EQ(loaded.size(), 400u);
  PaperScanner::Options automatic;
  automatic.threads = 0;
  struct Case {
    int cores;
    int threads;
  };
  for (const Case& c : {Case{64, PaperScanner::kMaxThreads}, Case{9, 8},
                        Case{8, 8}, Case{3, 3}, Case{1, 0}}) {
    SCOPED_TRACE(std::to_string(c.cores) + " cores");
    FaultyEnv env;
    env.ReportCores(c.cores);
    FileManager manager(&env, automatic);
    EXPECT_EQ(manager.LoadExistingQuestions(kTeacher), loaded);
    EXPECT_EQ(env.Calls(FaultyEnv::Op::kUseOwnDescriptorTable), c.threads);
  }
}

// Papers whose questions fill more than a part of a batch are handed over
// in parts: every way of reading gives what one thread gives, in order, with
// the unread papers among them in their places, and a sink that ends the
// scan part way gets nothing after it and does not hang the scan.
TEST(ParallelReaderTest, LargePapersComeInPartsInListingOrder) {
  ScopedTempDir scratch;
  MakeDirectories(kTeacherDir);
  for (int i = 0; i < 160; ++i) {
    const std::string name = "exams/teacher/" + std::to_string(i) + ".txt";
    Questions questions;
    const int count = i % 3 == 0 ? 25000 : 2;  // some of ~700 KB
    for (int k = 0; k < count; ++k) {
      questions.push_back(std::to_string(i) + " - " + std::to_string(k) +
                          " = ?");
    }
    ASSERT_TRUE(WriteFile(name, PaperText(questions)));
    if (i % 17 == 4) {
      ASSERT_EQ(truncate(name.c_str(), off_t{2} << 20), 0);
    }
  }
  PaperScanner one_thread(Env::Default(), PaperScanner::Options());
  RecordingSink expected;
  ASSERT_TRUE(one_thread.Scan(kTeacherDir, &expected));
  ASSERT_GT(expected.events.size(), 1000000u);
  for (const PaperScanner::Options& options :
       {Parallel(2, 1), Parallel(3, 4), Parallel(8, 64), Parallel(8, 5)}) {
    SCOPED_TRACE(OptionsName(options));
    PaperScanner scanner(Env::Default(), options);
    RecordingSink sink;
    EXPECT_TRUE(scanner.Scan(kTeacherDir, &sink));
    EXPECT_TRUE(sink.events == expected.events);
    for (int stop_at : {1, 5, 40}) {
      StoppingSink stopping(stop_at, 0);
      EXPECT_FALSE(scanner.Scan(kTeacherDir, &stopping));
      EXPECT_EQ(stopping.taken(), stop_at);
    }
  }
}

// Each call reads the directory as it stands; nothing is kept between calls.
TEST(ReaderTest, EveryCallReadsAfresh) {
  ScopedTempDir scratch;
  MakeDirectories(kTeacherDir);
  FileManager manager;
  EXPECT_FALSE(manager.IsQuestionExists(kTeacher, "1 + 2 = ?"));
  ASSERT_TRUE(WriteFile("exams/teacher/a.txt", PaperText({"1 + 2 = ?"})));
  EXPECT_TRUE(manager.IsQuestionExists(kTeacher, "1 + 2 = ?"));
  ASSERT_TRUE(WriteFile("exams/teacher/a.txt", PaperText({"5 + 6 = ?"})));
  EXPECT_EQ(manager.LoadExistingQuestions(kTeacher), Questions({"5 + 6 = ?"}));
  EXPECT_FALSE(manager.IsQuestionExists(kTeacher, "1 + 2 = ?"));
}

// A paper nobody may read is skipped; the papers around it are still read.
TEST(ReaderTest, UnreadableFileIsSkippedAndOthersRead) {
  ScopedTempDir scratch;
  MakeDirectories(kTeacherDir);
  std::vector<Questions> readable;
  for (int i = 0; i < 4; ++i) {
    const Questions questions = {std::to_string(i) + " + 1 = ?",
                                 std::to_string(i) + " * 2 = ?"};
    ASSERT_TRUE(WriteFile("exams/teacher/" + std::to_string(i) + ".txt",
                          PaperText(questions)));
    readable.push_back(questions);
  }
  const std::string locked = "exams/teacher/locked.txt";
  ASSERT_TRUE(WriteFile(locked, PaperText({"8 - 8 = ?"})));
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  if (testing_support::RunningAsRoot()) {
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(scratch.path())) {
      ASSERT_EQ(lchown(entry.path().c_str(), testing_support::UnprivilegedUid(),
                       testing_support::UnprivilegedGid()),
                0);
    }
    ASSERT_EQ(chown(scratch.path().c_str(), testing_support::UnprivilegedUid(),
                    testing_support::UnprivilegedGid()),
              0);
  }

  const int status = testing_support::RunUnprivileged([&readable] {
    std::ifstream probe("exams/teacher/locked.txt");
    if (probe.is_open()) return 3;  // the setup failed to lock the file
    FileManager manager;
    const Questions loaded = manager.LoadExistingQuestions(kTeacher);
    if (!IsFilesInSomeOrder(loaded, 0, readable)) {
      fprintf(stderr, "loaded %s\n", Describe(loaded).c_str());
      return 1;
    }
    if (manager.IsQuestionExists(kTeacher, "8 - 8 = ?")) return 2;
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// ---- The duplicate check. ----

struct ExistsCase {
  Questions saved;
  std::string question;
  bool exists;
};

const ExistsCase kExistsCases[] = {
    {{"1 + 2 = ?"}, "1 + 2 = ?", true},
    {{"1 + 2 = ?"}, "11 + 2 = ?", true},
    {{"2 + 3 * 4 = ?"}, "3 * 4 = ?", true},
    {{"1 + 2 = ?"}, "1 + 3 = ?", false},
    {{"sqrt(49) - 7^2 = ?"}, "7^2 = ?", true},
    {{"5 - 5 = ?", "6 / 3 = ?", "7 * 7 = ?"}, "7 * 7 = ?", true},
    {{"5 - 5 = ?", "6 / 3 = ?", "7 * 7 = ?"}, "99 - 6 / 3 = ? ", true},
    {{"5 - 5 = ?", "6 / 3 = ?", "7 * 7 = ?"}, "8 * 8 = ?", false},
    {{"1 + 2 = ?"}, "1 + 2 = ？", false},
    {{"sin(30°) = ?"}, "SIN(30°) = ?", false},
    {{"sin(30°) = ?"}, "30°", true},
    {{"1 + 2 = ?"}, "", true},
};

void PrintTo(const ExistsCase& c, std::ostream* os) {
  *os << "saved " << Describe(c.saved) << ", tested [" << c.question << "]";
}

class ExistsTest : public testing::TestWithParam<ExistsCase> {};

TEST_P(ExistsTest, ContainmentEitherWay) {
  ScopedTempDir scratch;
  MakeDirectories(kTeacherDir);
  ASSERT_TRUE(WriteFile("exams/teacher/a.txt", PaperText(GetParam().saved)));
  FileManager manager;
  EXPECT_EQ(manager.IsQuestionExists(kTeacher, GetParam().question),
            GetParam().exists);
}

INSTANTIATE_TEST_SUITE_P(Reader, ExistsTest, testing::ValuesIn(kExistsCases));

TEST(DuplicateCheckTest, EmptyQuestionNeedsASavedQuestion) {
  ScopedTempDir scratch;
  FileManager manager;
  EXPECT_FALSE(manager.IsQuestionExists(kTeacher, ""));  // no directory
  MakeDirectories(kTeacherDir);
  EXPECT_FALSE(manager.IsQuestionExists(kTeacher, ""));  // empty directory
  ASSERT_TRUE(WriteFile("exams/teacher/a.txt", kHeader + kSeparator + "\n"));
  EXPECT_FALSE(manager.IsQuestionExists(kTeacher, ""));  // no question
  ASSERT_TRUE(WriteFile("exams/teacher/b.txt", PaperText({"1 + 1 = ?"})));
  EXPECT_TRUE(manager.IsQuestionExists(kTeacher, ""));
}

TEST(DuplicateCheckTest, OnlyThisTeachersPapersAreConsulted) {
  ScopedTempDir scratch;
  MakeDirectories("exams/zhangsan1");
  MakeDirectories("exams/zhangsan2");
  MakeDirectories("exams/other");
  ASSERT_TRUE(WriteFile("exams/zhangsan1/a.txt", PaperText({"1 + 2 = ?"})));
  ASSERT_TRUE(WriteFile("exams/other/a.txt", PaperText({"3 + 4 = ?"})));
  ASSERT_TRUE(WriteFile("exams/a.txt", PaperText({"5 + 6 = ?"})));
  FileManager manager;
  EXPECT_TRUE(manager.IsQuestionExists("张三1", "1 + 2 = ?"));
  EXPECT_FALSE(manager.IsQuestionExists("张三1", "3 + 4 = ?"));
  EXPECT_FALSE(manager.IsQuestionExists("张三1", "5 + 6 = ?"));
  EXPECT_FALSE(manager.IsQuestionExists("张三2", "1 + 2 = ?"));
  EXPECT_FALSE(manager.IsQuestionExists("张三2", ""));
  EXPECT_TRUE(manager.IsQuestionExists("other", "3 + 4 = ?"));
  EXPECT_EQ(manager.LoadExistingQuestions("张三1"), Questions({"1 + 2 = ?"}));
}

// ---- Round trip through the writing side. ----

enum class Level { kPrimary, kJunior, kSenior };

std::unique_ptr<QuestionGenerator> MakeGenerator(Level level,
                                                 std::uint32_t seed) {
  switch (level) {
    case Level::kPrimary:
      return std::make_unique<PrimaryGenerator>(seed);
    case Level::kJunior:
      return std::make_unique<JuniorGenerator>(seed);
    case Level::kSenior:
      return std::make_unique<SeniorGenerator>(seed);
  }
  return nullptr;
}

// Saves `questions` as one paper of `username` and returns the path of the
// single paper file in `teacher_dir`, or "" when that failed.
std::string SaveOnePaper(FileManager& manager, const std::string& username,
                         const Questions& questions,
                         const std::string& teacher_dir) {
  testing::internal::CaptureStdout();
  const bool saved = manager.SaveQuestions(username, questions);
  testing::internal::GetCapturedStdout();
  const std::vector<std::string> names = ListDirectory(teacher_dir);
  if (!saved || names.size() != 1) return "";
  return teacher_dir + "/" + names[0];
}

struct RoundTripCase {
  Level level;
  int count;
  bool crlf;
};

const char* LevelName(Level level) {
  switch (level) {
    case Level::kPrimary:
      return "Primary";
    case Level::kJunior:
      return "Junior";
    case Level::kSenior:
      return "Senior";
  }
  return "";
}

std::string CaseName(const RoundTripCase& c) {
  return LevelName(c.level) + std::to_string(c.count) +
         (c.crlf ? "CrLf" : "Lf");
}

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << CaseName(c); }

class RoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, GeneratedPaperReadsBackInOrder) {
  ScopedTempDir scratch;
  const RoundTripCase& c = GetParam();
  const Questions questions =
      MakeGenerator(c.level, 20240305u + static_cast<unsigned>(c.count))
          ->GenerateQuestions(c.count, "张三1");
  ASSERT_EQ(questions.size(), static_cast<std::size_t>(c.count));
  FileManager manager;
  const std::string paper =
      SaveOnePaper(manager, "张三1", questions, "exams/zhangsan1");
  ASSERT_FALSE(paper.empty());
  if (c.crlf) {
    ASSERT_TRUE(WriteFile(paper, WithCrLf(ReadFile(paper))));
  }

  EXPECT_EQ(manager.LoadExistingQuestions("张三1"), questions);
  for (const std::string& question : questions) {
    EXPECT_TRUE(manager.IsQuestionExists("张三1", question)) << question;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reader, RoundTripTest,
    testing::Values(RoundTripCase{Level::kPrimary, 10, false},
                    RoundTripCase{Level::kPrimary, 30, true},
                    RoundTripCase{Level::kJunior, 10, true},
                    RoundTripCase{Level::kJunior, 30, false},
                    RoundTripCase{Level::kSenior, 10, false},
                    RoundTripCase{Level::kSenior, 30, true}),
    [](const testing::TestParamInfo<RoundTripCase>& info) {
      return CaseName(info.param);
    });

TEST(RoundTripListTest, PapersOfEveryLevelInOneDirectory) {
  ScopedTempDir scratch;
  FileManager manager;
  std::vector<Questions> papers;
  for (Level level : {Level::kPrimary, Level::kJunior, Level::kSenior}) {
    papers.push_back(MakeGenerator(level, 7u)->GenerateQuestions(20, "user"));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(manager.SaveQuestions("user", papers.back()));
    testing::internal::GetCapturedStdout();
  }
  ASSERT_EQ(ListDirectory("exams/user").size(), papers.size());
  EXPECT_TRUE(
      IsFilesInSomeOrder(manager.LoadExistingQuestions("user"), 0, papers));
}

// Texts the generators never make: what the format can hold of them.
TEST(RoundTripListTest, TextsTheFormatCannotHoldWhole) {
  ScopedTempDir scratch;
  FileManager manager;
  const std::string paper =
      SaveOnePaper(manager, "user", {"a", "", "b\nc", "第1题: d", "e\r", " f "},
                   "exams/user");
  ASSERT_FALSE(paper.empty());
  EXPECT_EQ(manager.LoadExistingQuestions("user"),
            Questions({"a", "b", "第1题: d", "e", " f "}));
}

}  // namespace
