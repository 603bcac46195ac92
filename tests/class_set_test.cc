// Class sets composed by varneth-papers compose --class: one paper per
// pupil, all different, neighbours by 学号 sharing as few questions as the
// recipe allows, each paper's header naming its pupil and set, and the set
// recorded in the class store. Composed in the process with the clock held
// still, so that saving a paper per second takes no real time.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "classes/class_store.h"
#include "docx_check.h"
#include "faulty_env.h"
#include "papers_compose.h"
#include "pdf_check.h"
#include "store/paper_format.h"
#include "test_support.h"

namespace {

using testing_support::ConsoleCapture;
using testing_support::FixtureHash;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// A fact regardless of the order of its two factors: "3 * 7" and "7 * 3"
// are one.
std::string FactOf(const std::string& question) {
  const std::size_t star = question.find(" * ");
  const std::size_t end = question.find(" = ");
  if (star == std::string::npos || end == std::string::npos) return question;
  const int a = std::stoi(question.substr(0, star));
  const int b = std::stoi(question.substr(star + 3, end - star - 3));
  return std::to_string(std::min(a, b)) + "*" + std::to_string(std::max(a, b));
}

class ClassSetTest : public ::testing::Test {
 protected:
  ClassSetTest() {
    EXPECT_TRUE(
        WriteFile(scratch_.path() + "/accounts.conf",
                  "张三1 primary " + FixtureHash("fixture-zs1") + "\n"));
    env_.FixClock(std::time(nullptr));
    setting_.env = &env_;
    setting_.accounts_path = "accounts.conf";
    setting_.recipes_directory = VARNETH_RECIPES_SOURCE_DIR;
    setting_.class_store = scratch_.path() + "/store.sqlite3";
  }

  // Makes the class `name` of 张三1 with `count` pupils numbered from 1.
  void MakeClass(const std::string& name, int count) {
    std::string error;
    auto store = ClassStore::Open(setting_.class_store, &error);
    ASSERT_NE(store, nullptr) << error;
    std::vector<ClassStore::Pupil> pupils;
    for (int i = 1; i <= count; ++i) {
      pupils.push_back({std::to_string(i), "学生" + std::to_string(i)});
    }
    ASSERT_TRUE(store->ReplaceRoster("张三1", name, pupils, nullptr, nullptr,
                                     nullptr, &error))
        << error;
  }

  ComposeOutcome Compose(const std::vector<std::string>& args) {
    ConsoleCapture console;  // the paper store's own lines
    return ComposePapers(setting_, args);
  }

  ScopedTempDir scratch_;
  FaultyEnv env_;
  ComposeSetting setting_;
};

TEST_F(ClassSetTest, FortyFivePupilsOnAThirtySixFactDrill) {
  constexpr int kPupils = 45;
  MakeClass("二年级3班", kPupils);
  const ComposeOutcome outcome =
      Compose({"张三1", "表内乘法", "--class", "二年级3班", "--seed", "11"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<std::string> lines = Lines(outcome.out);
  ASSERT_EQ(lines.size(), kPupils + 1u);
  ASSERT_TRUE(lines[0].starts_with("套卷 S")) << lines[0];
  const std::string set_id = lines[0].substr(std::string("套卷 ").size());

  std::set<std::vector<std::string>> papers;
  std::set<std::string> stamps;
  std::vector<std::set<std::string>> facts;
  for (int p = 1; p <= kPupils; ++p) {
    const std::vector<std::string> fields = Split(lines[p]);
    ASSERT_EQ(fields.size(), 3u) << lines[p];
    EXPECT_EQ(fields[1], std::to_string(p));
    EXPECT_EQ(fields[2], "学生" + std::to_string(p));
    const PaperOutline outline = PaperFormat::ReadOutline(ReadFile(fields[0]));
    ASSERT_TRUE(outline.design.has_value()) << fields[0];
    EXPECT_EQ(outline.design->class_name, "二年级3班");
    EXPECT_EQ(outline.design->pupil_number, std::to_string(p));
    EXPECT_EQ(outline.design->pupil_name, "学生" + std::to_string(p));
    EXPECT_EQ(outline.design->set_id, set_id);
    stamps.insert(outline.stamp);
    std::vector<std::string> questions;
    std::set<std::string> own;
    for (const PaperSection& section : outline.sections) {
      for (const std::string& question : section.questions) {
        questions.push_back(question);
        own.insert(FactOf(question));
      }
    }
    ASSERT_EQ(questions.size(), 30u);
    EXPECT_EQ(own.size(), 30u) << "a fact twice in pupil " << p;
    papers.insert(questions);
    facts.push_back(own);
  }
  EXPECT_EQ(papers.size(), static_cast<std::size_t>(kPupils));
  EXPECT_EQ(stamps.size(), static_cast<std::size_t>(kPupils));
  // Two papers of 30 of the 36 facts share at least 24; neighbours share no
  // more than that.
  std::size_t worst = 0;
  for (int p = 1; p < kPupils; ++p) {
    std::size_t shared = 0;
    for (const std::string& fact : facts[p]) shared += facts[p - 1].count(fact);
    worst = std::max(worst, shared);
  }
  EXPECT_EQ(worst, 24u);

  // The store knows the set, paper by paper.
  std::string error;
  auto store = ClassStore::Open(setting_.class_store, &error);
  ASSERT_NE(store, nullptr) << error;
  ClassStore::ClassSet set;
  bool found = false;
  ASSERT_TRUE(store->FindSet("张三1", set_id, &set, &found, &error)) << error;
  ASSERT_TRUE(found);
  ASSERT_EQ(set.papers.size(), static_cast<std::size_t>(kPupils));
  for (int p = 1; p <= kPupils; ++p) {
    EXPECT_EQ(Split(lines[p])[0],
              "exams/zhangsan1/" + set.papers[p - 1].paper + ".txt");
    EXPECT_EQ(set.papers[p - 1].number, std::to_string(p));
  }
}

TEST_F(ClassSetTest, SameSeedSameSetAndRefusals) {
  MakeClass("1班", 3);
  MakeClass("空班", 0);
  const ComposeOutcome first =
      Compose({"张三1", "10以内加减法", "--class", "1班", "--seed", "4"});
  const ComposeOutcome second =
      Compose({"张三1", "10以内加减法", "--class", "1班", "--seed", "4"});
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;
  ASSERT_EQ(first.saved.size(), 3u);
  ASSERT_EQ(second.saved.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const PaperOutline a = PaperFormat::ReadOutline(ReadFile(first.saved[i]));
    const PaperOutline b = PaperFormat::ReadOutline(ReadFile(second.saved[i]));
    EXPECT_EQ(a.sections, b.sections) << "pupil " << i + 1;
    EXPECT_NE(a.design->set_id, b.design->set_id);
  }
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"张三1", "表内乘法", "--class", "9班"}, 1, "错误：没有这个班级: 9班\n"},
      {{"张三1", "表内乘法", "--class", "空班"},
       1,
       "错误：班级中没有学生: 空班\n"},
      {{"张三1", "表内乘法", "--class", "1班", "--versions", "2"},
       2,
       "错误：--class 不能与 --versions 同用"},
      {{"张三1", "表内乘法", "--class"},
       2,
       "错误：选项后面需要一个值: --class"},
  };
  for (const Case& c : cases) {
    const ComposeOutcome outcome = Compose(c.args);
    EXPECT_EQ(outcome.status, c.status) << c.args.back();
    EXPECT_TRUE(outcome.err.starts_with(c.err)) << outcome.err;
    EXPECT_TRUE(outcome.saved.empty());
  }
}

// Every printed page of a pupil's paper names him: the name line holds his
// class, name and number, and each page's foot shows the paper's serial
// and his name.
TEST_F(ClassSetTest, PrintedPagesNameTheirPupil) {
  MakeClass("三年级2班", 2);
  ASSERT_TRUE(WriteFile(scratch_.path() + "/long.toml",
                        "title = \"多页练习\"\nlevel = \"primary\"\n"
                        "layout = \"exam\"\n[[section]]\nheading = \"计算\"\n"
                        "count = 12\noperators = [\"+\"]\noperand = [10, 99]\n"
                        "space = 40\n"));
  const ComposeOutcome outcome =
      Compose({"张三1", "long.toml", "--class", "三年级2班", "--seed", "5"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string set_id =
      Lines(outcome.out)[0].substr(std::string("套卷 ").size());
  const std::string paper = outcome.saved.at(1);  // 学号 2
  const std::string stamp = paper.substr(paper.rfind('/') + 1, 15);
  const std::string serial = set_id + "-2";
  struct Case {
    const char* edition;  // "" for the pupils' paper
    std::vector<std::string> on_every_page;
  };
  const Case cases[] = {
      {"", {"班级：三年级2班", "姓名：学生2", "学号：2", serial + "学生2"}},
      {"--teacher", {"姓名：学生2", serial + "学生2"}},
      {"--key", {serial + "学生2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    std::vector<std::string> argv = {
        VARNETH_PAPERS_BINARY, "print", "张三1", stamp, "-o", "out.pdf"};
    if (*c.edition != '\0') argv.push_back(c.edition);
    const ProcessResult printed = RunProcess(argv, "", scratch_.path());
    ASSERT_EQ(printed.exit_code, 0) << printed.err;
    const std::string pdf = scratch_.path() + "/out.pdf";
    const int pages = pdf_check::PageCount(pdf);
    // The answer sheet is compact; the papers run over pages.
    ASSERT_GE(pages, std::string(c.edition) == "--key" ? 1 : 2);
    for (int page = 1; page <= pages; ++page) {
      std::string text = pdf_check::Text(pdf, page, page);
      std::erase(text, ' ');
      for (const std::string& words : c.on_every_page) {
        EXPECT_NE(text.find(words), std::string::npos)
            << "page " << page << " lacks " << words << ":\n"
            << text;
      }
    }
  }
}

// The whole set in one file, by 学号: each pupil's pages in turn, each page
// naming its pupil.
TEST_F(ClassSetTest, PrintsTheWholeSetInOneFile) {
  MakeClass("三年级2班", 3);
  ASSERT_TRUE(WriteFile(scratch_.path() + "/long.toml",
                        "title = \"多页练习\"\nlevel = \"primary\"\n"
                        "layout = \"exam\"\n[[section]]\nheading = \"计算\"\n"
                        "count = 12\noperators = [\"+\"]\noperand = [10, 99]\n"
                        "space = 40\n"));
  const ComposeOutcome outcome =
      Compose({"张三1", "long.toml", "--class", "三年级2班", "--seed", "6"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string set_id =
      Lines(outcome.out)[0].substr(std::string("套卷 ").size());
  for (const char* edition : {"", "--key"}) {
    SCOPED_TRACE(edition);
    std::vector<std::string> argv = {VARNETH_PAPERS_BINARY, "print", "张三1",
                                     set_id};
    if (*edition != '\0') argv.push_back(edition);
    const ProcessResult printed =
        RunProcess(argv, "", scratch_.path(),
                   {{"VARNETH_DATABASE", setting_.class_store}});
    ASSERT_EQ(printed.exit_code, 0) << printed.err;
    const std::string path =
        "exams/zhangsan1/" + set_id +
        (*edition != '\0' ? std::string("-key") : std::string()) + ".pdf";
    EXPECT_EQ(printed.out, path + "\n");
    const std::string pdf = scratch_.path() + "/" + path;
    // The pupils named by the pages, in page order.
    std::vector<int> named;
    for (int page = 1; page <= pdf_check::PageCount(pdf); ++page) {
      std::string text = pdf_check::Text(pdf, page, page);
      std::erase(text, ' ');
      int pupil = 0;
      for (int p = 1; p <= 3; ++p) {
        if (text.find(set_id + "-" + std::to_string(p) + "学生" +
                      std::to_string(p)) != std::string::npos) {
          EXPECT_EQ(pupil, 0) << "page " << page << " names two pupils";
          pupil = p;
        }
      }
      EXPECT_NE(pupil, 0) << "page " << page << " names no pupil:\n" << text;
      named.push_back(pupil);
    }
    ASSERT_FALSE(named.empty());
    EXPECT_TRUE(std::is_sorted(named.begin(), named.end()));
    EXPECT_EQ(std::set<int>(named.begin(), named.end()),
              (std::set<int>{1, 2, 3}));
    if (*edition == '\0') {
      EXPECT_GE(named.size(), 6u);  // two pages each
    }
  }
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"print", "张三1", "S20000101_000000"},
       1,
       "错误：没有这个套卷: S20000101_000000\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {VARNETH_PAPERS_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProcessResult result =
        RunProcess(argv, "", scratch_.path(),
                   {{"VARNETH_DATABASE", setting_.class_store}});
    EXPECT_EQ(result.exit_code, c.status) << result.err;
    EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
  }
}

}  // namespace
