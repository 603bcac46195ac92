// 错题统计 of a scripted class of 40 pupils on a 30-question drill, with
// marks known in advance: varneth-classes stats, the CSV and the XLSX
// (read back with python3-openpyxl) all give the numbers worked out here
// from the papers and the marks; and the follow-up papers (巩固练习) made
// of what the class, or one pupil, missed.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "classes/class_store.h"
#include "faulty_env.h"
#include "papers_compose.h"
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
using Miss = ClassStore::Miss;

constexpr int kPupils = 40;
constexpr int kQuestions = 30;
constexpr int kAbsent = 40;    // marked absent
constexpr int kUnmarked = 39;  // never marked

// The scripted misses of pupil p: wrong on 1 + p % 7, also on 20 when p is
// a multiple of 4, blank on 30 when p is a multiple of 5.
std::vector<ClassStore::QuestionMark> MissesOf(int p) {
  std::vector<ClassStore::QuestionMark> misses = {{1 + p % 7, Miss::kWrong}};
  if (p % 4 == 0) misses.push_back({20, Miss::kWrong});
  if (p % 5 == 0) misses.push_back({30, Miss::kBlank});
  return misses;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// What the test expects, worked out from the papers and the script.
struct Expected {
  std::vector<std::vector<std::string>> pupil_rows;  // 学号 姓名 得分 满分 错题
  std::vector<std::vector<bool>> right;              // of the marked pupils
  int answered = 0;
  int right_count = 0;
  std::map<std::string, std::pair<int, int>> questions;  // text: had, missed
};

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

class SetStatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteFile(scratch_.path() + "/accounts.conf",
                          "wang primary " + FixtureHash("pw") + "\n"));
    FaultyEnv env;
    env.FixClock(std::time(nullptr));
    ComposeSetting setting;
    setting.env = &env;
    setting.accounts_path = "accounts.conf";
    setting.recipes_directory = VARNETH_CLASS_RECIPES_DIR;
    setting.class_store = store_path_;
    std::string error;
    auto store = ClassStore::Open(store_path_, &error);
    ASSERT_NE(store, nullptr) << error;
    std::vector<ClassStore::Pupil> pupils;
    for (int p = 1; p <= kPupils; ++p) {
      pupils.push_back({std::to_string(p), "学生" + std::to_string(p)});
    }
    ASSERT_TRUE(store->ReplaceRoster("wang", "四年级1班", pupils, nullptr,
                                     nullptr, nullptr, &error))
        << error;
    ComposeOutcome outcome;
    {
      ConsoleCapture console;
      outcome = ComposePapers(
          setting, {"wang", "表内乘法", "--class", "四年级1班", "--seed", "8"});
    }
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    set_id_ = Lines(outcome.out)[0].substr(std::string("套卷 ").size());
    ASSERT_EQ(outcome.saved.size(), static_cast<std::size_t>(kPupils));

    for (int p = 1; p <= kPupils; ++p) {
      const std::string path = outcome.saved[p - 1];
      const PaperOutline outline = PaperFormat::ReadOutline(ReadFile(path));
      std::vector<std::string> texts;
      for (const PaperSection& section : outline.sections) {
        texts.insert(texts.end(), section.questions.begin(),
                     section.questions.end());
      }
      texts_.push_back(texts);
      ASSERT_EQ(texts.size(), static_cast<std::size_t>(kQuestions));
      const std::string number = std::to_string(p);
      const std::string name = "学生" + number;
      if (p == kUnmarked) {
        expected_.pupil_rows.push_back({number, name, "未批改", "30", ""});
        continue;
      }
      ClassStore::PaperMarks marks;
      marks.absent = p == kAbsent;
      if (!marks.absent) marks.misses = MissesOf(p);
      bool changed = false;
      ASSERT_TRUE(store->SaveMarks("wang", outline.stamp, marks, "wang",
                                   "2027-01-04 12:00:00", &changed, &error))
          << error;
      if (marks.absent) {
        expected_.pupil_rows.push_back({number, name, "缺考", "30", ""});
        continue;
      }
      std::vector<bool> right(kQuestions, true);
      std::set<int> missed;
      for (const auto& miss : marks.misses) {
        right[miss.question - 1] = false;
        missed.insert(miss.question);
      }
      std::string missed_text;
      for (int q : missed) {
        missed_text += (missed_text.empty() ? "" : ",") + std::to_string(q);
      }
      expected_.pupil_rows.push_back(
          {number, name, std::to_string(kQuestions - missed.size()), "30",
           missed_text});
      expected_.right.push_back(right);
      for (int q = 0; q < kQuestions; ++q) {
        ++expected_.answered;
        expected_.right_count += right[q] ? 1 : 0;
        auto& [had, wrong] = expected_.questions[texts[q]];
        ++had;
        wrong += right[q] ? 0 : 1;
      }
    }
  }

  ProcessResult Classes(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {VARNETH_CLASSES_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(
        argv, "", scratch_.path(),
        {{"VARNETH_DATABASE", store_path_},
         {"VARNETH_ACCOUNTS", scratch_.path() + "/accounts.conf"}});
  }

  // The most missed questions as the report orders them.
  std::vector<std::vector<std::string>> MostMissed() const {
    std::vector<std::tuple<int, int, std::string>> order;
    for (const auto& [text, counts] : expected_.questions) {
      if (counts.second > 0)
        order.push_back({-counts.second, -counts.first, text});
    }
    std::sort(order.begin(), order.end());
    std::vector<std::vector<std::string>> rows;
    for (const auto& [missed, had, text] : order) {
      rows.push_back({text, std::to_string(-had), std::to_string(-missed)});
    }
    return rows;
  }

  // Composes in the process, with the clock held still.
  ComposeOutcome ComposeFollowUp(const std::vector<std::string>& args) {
    FaultyEnv env;
    env.FixClock(std::time(nullptr));
    ComposeSetting setting;
    setting.env = &env;
    setting.accounts_path = "accounts.conf";
    setting.recipes_directory = VARNETH_CLASS_RECIPES_DIR;
    setting.class_store = store_path_;
    ConsoleCapture console;
    return ComposePapers(setting, args);
  }

  ScopedTempDir scratch_;
  std::string store_path_ = scratch_.path() + "/store.sqlite3";
  std::string set_id_;
  Expected expected_;
  std::vector<std::vector<std::string>> texts_;  // per pupil, paper order
};

std::vector<std::string> Fields(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = line.find(separator, start);
    fields.push_back(line.substr(start, end - start));
    if (end == std::string::npos) return fields;
    start = end + 1;
  }
}

TEST_F(SetStatisticsTest, ReportAgreesWithTheScript) {
  const ProcessResult result = Classes({"stats", "wang", set_id_});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  std::size_t at = 0;
  ASSERT_EQ(lines.at(at++), "学号\t姓名\t得分\t满分\t错题");
  for (const auto& row : expected_.pupil_rows) {
    EXPECT_EQ(Fields(lines.at(at++), '\t'), row);
  }
  EXPECT_EQ(lines.at(at++), "");
  EXPECT_EQ(lines.at(at++), "题组\t正确率");
  char rate[16];
  std::snprintf(rate, sizeof rate, "%.1f%%",
                100.0 * expected_.right_count / expected_.answered);
  EXPECT_EQ(lines.at(at++), std::string("口算\t") + rate);
  EXPECT_EQ(lines.at(at++), "");
  EXPECT_EQ(lines.at(at++), "错得最多的题\t做过的人数\t做错的人数");
  const auto most = MostMissed();
  ASSERT_GE(most.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(Fields(lines.at(at++), '\t'), most[i]) << i;
  }
  EXPECT_EQ(at, lines.size());

  const ProcessResult missing = Classes({"stats", "wang", "S0"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "错误：没有这个套卷: S0\n");
}

TEST_F(SetStatisticsTest, CsvAgreesWithTheScript) {
  const std::string path = scratch_.path() + "/成绩.CSV";
  const ProcessResult result = Classes({"export", "wang", set_id_, "-o", path});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, path + "\n");
  const std::string csv = ReadFile(path);
  ASSERT_TRUE(csv.starts_with("\xEF\xBB\xBF学号,姓名,得分,满分,第1题,"));
  const std::vector<std::string> lines = Lines(csv.substr(3));
  ASSERT_EQ(lines.size(), kPupils + 1u);
  std::size_t marked = 0;
  for (int p = 1; p <= kPupils; ++p) {
    const std::vector<std::string> fields = Fields(lines[p], ',');
    const auto& row = expected_.pupil_rows[p - 1];
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 4),
              std::vector<std::string>(row.begin(), row.begin() + 4));
    if (row[2] == "缺考" || row[2] == "未批改") {
      EXPECT_EQ(fields.size(), 4u);
      continue;
    }
    ASSERT_EQ(fields.size(), 4u + kQuestions);
    for (int q = 0; q < kQuestions; ++q) {
      EXPECT_EQ(fields[4 + q], expected_.right[marked][q] ? "1" : "0");
    }
    ++marked;
  }
  const ProcessResult bad = Classes({"export", "wang", set_id_, "-o", "x.ods"});
  EXPECT_EQ(bad.exit_code, 2);
}

// Reads the workbook with python3-openpyxl, as a school's own scripts would.
TEST_F(SetStatisticsTest, OpenpyxlReadsTheSameNumbers) {
  const std::string path = scratch_.path() + "/成绩.xlsx";
  const ProcessResult result = Classes({"export", "wang", set_id_, "-o", path});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string script =
      "import sys, openpyxl\n"
      "book = openpyxl.load_workbook(sys.argv[1])\n"
      "print('|'.join(book.sheetnames))\n"
      "for sheet in book.worksheets:\n"
      "    for row in sheet.iter_rows(values_only=True):\n"
      "        print('\\t'.join('' if v is None else (str(round(v, 6)) "
      "if isinstance(v, float) and not v.is_integer() else "
      "str(int(v)) if isinstance(v, float) else str(v)) for v in row))\n"
      "    print('--')\n";
  const ProcessResult read =
      RunProcess({"/usr/bin/python3", "-c", script, path}, "", scratch_.path());
  ASSERT_EQ(read.exit_code, 0)
      << "python3-openpyxl (scripts/install-deps installs it): " << read.err;
  const std::vector<std::string> lines = Lines(read.out);
  std::size_t at = 0;
  EXPECT_EQ(lines.at(at++), "学生|题组|错题");
  const std::vector<std::string> header = Fields(lines.at(at++), '\t');
  ASSERT_EQ(header.size(), 4u + kQuestions);
  EXPECT_EQ(header[4], "第1题");
  std::size_t marked = 0;
  for (int p = 1; p <= kPupils; ++p) {
    const std::vector<std::string> fields = Fields(lines.at(at++), '\t');
    const auto& row = expected_.pupil_rows[p - 1];
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 4),
              std::vector<std::string>(row.begin(), row.begin() + 4));
    if (row[2] == "缺考" || row[2] == "未批改") continue;
    for (int q = 0; q < kQuestions; ++q) {
      EXPECT_EQ(fields.at(4 + q), expected_.right[marked][q] ? "1" : "0");
    }
    ++marked;
  }
  EXPECT_EQ(lines.at(at++), "--");
  EXPECT_EQ(lines.at(at++), "题组\t答题数\t答对数\t正确率");
  char rate[32];
  std::snprintf(rate, sizeof rate, "%g",
                static_cast<double>(static_cast<long long>(
                    1e6 * expected_.right_count / expected_.answered + 0.5)) /
                    1e6);
  EXPECT_EQ(
      Fields(lines.at(at++), '\t'),
      (std::vector<std::string>{"口算", std::to_string(expected_.answered),
                                std::to_string(expected_.right_count), rate}));
  EXPECT_EQ(lines.at(at++), "--");
  EXPECT_EQ(lines.at(at++), "题目\t做过的人数\t做错的人数");
  for (const auto& row : MostMissed()) {
    EXPECT_EQ(Fields(lines.at(at++), '\t'), row);
  }
  EXPECT_EQ(lines.at(at++), "--");
}

TEST_F(SetStatisticsTest, FollowUpHoldsEveryMissOnce) {
  // What the class missed, as facts.
  std::set<std::string> missed;
  for (int p = 1; p <= kPupils; ++p) {
    if (p == kAbsent || p == kUnmarked) continue;
    for (const auto& miss : MissesOf(p)) {
      missed.insert(FactOf(texts_[p - 1][miss.question - 1]));
    }
  }
  const ComposeOutcome outcome = ComposeFollowUp(
      {"wang", "--follow-up", set_id_, "--count", "60", "--seed", "1"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(outcome.saved.size(), 1u);
  const PaperOutline outline =
      PaperFormat::ReadOutline(ReadFile(outcome.saved[0]));
  ASSERT_TRUE(outline.design.has_value());
  EXPECT_EQ(outline.design->follows_set, set_id_);
  EXPECT_EQ(outline.design->title, "二年级 表内乘法（巩固练习）");
  EXPECT_EQ(outline.design->pupil_number, "");
  std::multiset<std::string> facts;
  for (const PaperSection& section : outline.sections) {
    for (const std::string& question : section.questions) {
      facts.insert(FactOf(question));
    }
  }
  for (const std::string& fact : missed) {
    EXPECT_EQ(facts.count(fact), 1u) << fact;
  }
  // Filled with fresh facts, each once, as far as the 36 go.
  EXPECT_EQ(std::set<std::string>(facts.begin(), facts.end()).size(),
            facts.size());
  EXPECT_EQ(facts.size(), 36u);
}

TEST_F(SetStatisticsTest, FollowUpForOnePupil) {
  constexpr int kPupil = 8;  // wrong on 2 and 20
  const ComposeOutcome outcome = ComposeFollowUp(
      {"wang", "--follow-up", set_id_, "--pupil", std::to_string(kPupil)});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const PaperOutline outline =
      PaperFormat::ReadOutline(ReadFile(outcome.saved.at(0)));
  ASSERT_TRUE(outline.design.has_value());
  EXPECT_EQ(outline.design->pupil_number, "8");
  EXPECT_EQ(outline.design->pupil_name, "学生8");
  EXPECT_EQ(outline.design->class_name, "四年级1班");
  std::vector<std::string> questions;
  for (const PaperSection& section : outline.sections) {
    questions.insert(questions.end(), section.questions.begin(),
                     section.questions.end());
  }
  EXPECT_EQ(questions.size(), 30u);
  for (int number : {2, 20}) {
    EXPECT_EQ(std::count(questions.begin(), questions.end(),
                         texts_[kPupil - 1][number - 1]),
              1)
        << number;
  }
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"wang", "--follow-up", "S0"}, 1, "错误：没有这个套卷: S0\n"},
      {{"wang", "--follow-up", set_id_, "--pupil", "99"},
       1,
       "错误：套卷中没有这名学生: 99\n"},
      {{"wang", "表内乘法", "--pupil", "1"},
       2,
       "错误：--pupil、--count 和 --class-each 只用于 --follow-up\n"},
      {{"wang", "--follow-up", set_id_, "--pupil", "1", "--class-each"},
       2,
       "错误：--follow-up 不能与"},
      {{"wang", "--follow-up", set_id_, "--count", "0"},
       2,
       "错误：--count 应为 1 到 200 之间的整数: 0\n"},
      {{"wang", "表内乘法", "--follow-up", set_id_},
       2,
       "错误：巩固练习只需要用户名"},
  };
  for (const Case& c : cases) {
    const ComposeOutcome refused = ComposeFollowUp(c.args);
    EXPECT_EQ(refused.status, c.status) << testing::PrintToString(c.args);
    EXPECT_TRUE(refused.err.starts_with(c.err))
        << testing::PrintToString(c.args) << refused.err;
    EXPECT_TRUE(refused.saved.empty());
  }
}

TEST_F(SetStatisticsTest, FollowUpForEachPupil) {
  const ComposeOutcome outcome =
      ComposeFollowUp({"wang", "--follow-up", set_id_, "--class-each"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(outcome.saved.size(), static_cast<std::size_t>(kPupils));
  const std::vector<std::string> lines = Lines(outcome.out);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kPupils));
  for (int p = 1; p <= kPupils; ++p) {
    EXPECT_EQ(lines[p - 1], outcome.saved[p - 1] + "\t" + std::to_string(p) +
                                "\t学生" + std::to_string(p));
    const PaperOutline outline =
        PaperFormat::ReadOutline(ReadFile(outcome.saved[p - 1]));
    ASSERT_TRUE(outline.design.has_value());
    EXPECT_EQ(outline.design->pupil_number, std::to_string(p));
    std::vector<std::string> questions;
    for (const PaperSection& section : outline.sections) {
      questions.insert(questions.end(), section.questions.begin(),
                       section.questions.end());
    }
    EXPECT_EQ(questions.size(), 30u) << p;
    if (p == kAbsent || p == kUnmarked) continue;
    for (const auto& miss : MissesOf(p)) {
      EXPECT_EQ(std::count(questions.begin(), questions.end(),
                           texts_[p - 1][miss.question - 1]),
                1)
          << "pupil " << p << " question " << miss.question;
    }
  }
}

}  // namespace
