// varneth-web serving a class over HTTP, with varneth-papers composing and
// varneth-classes reading the same store: a roster imported through the
// class page, a set composed for it, marks entered row by row through the
// grid's POST route by many markers at once, and the statistics page read
// back against `varneth-classes stats`.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test_support.h"
#include "web_client.h"

namespace {

using testing_support::FixtureHash;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;
using web_testing::Browser;
using web_testing::HttpReply;
using web_testing::WebServer;

constexpr char kPassword[] = "richtig-8";
constexpr char kClass[] = "五年级3班";
constexpr int kPupils = 40;
constexpr int kMarkers = 20;

// The pupils' roster as a school's spreadsheet exports it.
std::string Roster() {
  std::string csv = "学号,姓名,性别\r\n";
  for (int i = 1; i <= kPupils; ++i) {
    csv += std::to_string(i) + ",学生" + std::to_string(i) + ",男\r\n";
  }
  return csv;
}

// The values of every `attribute="..."` that follows `marker` in `html`.
std::vector<std::string> ValuesAfter(const std::string& html,
                                     const std::string& marker,
                                     const std::string& attribute) {
  std::vector<std::string> values;
  for (std::size_t at = html.find(marker); at != std::string::npos;
       at = html.find(marker, at + 1)) {
    const std::size_t start = html.find(attribute + "=\"", at);
    if (start == std::string::npos) break;
    const std::size_t from = start + attribute.size() + 2;
    values.push_back(html.substr(from, html.find('"', from) - from));
  }
  return values;
}

// One row of the grid as the page shows it.
struct GridRow {
  std::string index;
  std::string paper;
  int questions = 0;
};

std::vector<GridRow> RowsOf(const std::string& grid) {
  std::vector<GridRow> rows;
  for (std::size_t at = grid.find("<tr data-row=\""); at != std::string::npos;
       at = grid.find("<tr data-row=\"", at + 1)) {
    GridRow row;
    const std::size_t from = at + 14;
    row.index = grid.substr(from, grid.find('"', from) - from);
    const std::size_t value =
        grid.find("value=\"", grid.find("type=\"hidden\"", at)) + 7;
    row.paper = grid.substr(value, grid.find('"', value) - value);
    const std::size_t end = grid.find("</tr>", at);
    for (std::size_t cell = grid.find("class=\"cell\"", at); cell < end;
         cell = grid.find("class=\"cell\"", cell + 1)) {
      ++row.questions;
    }
    rows.push_back(row);
  }
  return rows;
}

// The marks the test gives pupil `p` (from 0) on question `q` (from 1):
// "" right, "x" wrong, "b" blank; pupil 39 is absent. The first eight
// pupils miss every other question, and more.
std::string MarkOf(int p, int q) {
  if (p < 8 && q % 2 == 0) return "x";
  if ((p + q) % 4 == 0) return "x";
  if ((p * q) % 7 == 3) return "b";
  return "";
}
constexpr int kAbsentPupil = 39;

class ClassWebTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteFile(dir_.path() + "/accounts.conf",
                          "张三1 primary " + FixtureHash(kPassword) + "\n"));
    std::filesystem::create_directories(dir_.path() + "/exams/zhangsan1");
    server_ = std::make_unique<WebServer>(dir_.path());
    ASSERT_TRUE(server_->started()) << server_->log();
    browser_ = std::make_unique<Browser>(server_->port());
    ASSERT_TRUE(browser_->LogIn("张三1", kPassword)) << server_->log();

    // The roster, pasted into the class page's form.
    ASSERT_EQ(browser_->Get("/classes").status, 200);
    HttpReply reply = browser_->Post("/classes", {{"csrf", browser_->csrf()},
                                                  {"action", "roster"},
                                                  {"class", kClass},
                                                  {"roster", Roster()}});
    ASSERT_EQ(reply.status, 303) << reply.body;
    const HttpReply list = browser_->Get("/classes");
    ASSERT_NE(list.body.find(std::string(kClass) + "</a></td><td>40</td>"),
              std::string::npos)
        << list.body;

    // A set composed for the class from the first recipe offered.
    const HttpReply compose = browser_->Get("/compose");
    const std::vector<std::string> recipes =
        ValuesAfter(compose.body, "<option ", "value");
    ASSERT_FALSE(recipes.empty()) << compose.body;
    reply = browser_->Post("/classes", {{"csrf", browser_->csrf()},
                                        {"action", "compose"},
                                        {"class", kClass},
                                        {"recipe", recipes.front()}});
    ASSERT_EQ(reply.status, 303) << reply.body << server_->log();
    const std::string location = reply.Header("location");
    ASSERT_TRUE(location.starts_with("/sets/S")) << location;
    set_ = location.substr(6);

    const HttpReply grid = browser_->Get("/sets/" + set_ + "/marks");
    ASSERT_EQ(grid.status, 200);
    rows_ = RowsOf(grid.body);
    ASSERT_EQ(rows_.size(), static_cast<std::size_t>(kPupils));
    ASSERT_GT(rows_.front().questions, 0);
  }

  // The grid's script's POST of pupil p's row.
  std::vector<std::pair<std::string, std::string>> RowForm(int p) const {
    const GridRow& row = rows_[static_cast<std::size_t>(p)];
    std::vector<std::pair<std::string, std::string>> fields = {
        {"csrf", browser_->csrf()}, {"ajax", "1"}, {row.index, row.paper}};
    if (p == kAbsentPupil) fields.emplace_back(row.index + ".a", "1");
    for (int q = 1; q <= row.questions; ++q) {
      const std::string mark = MarkOf(p, q);
      if (!mark.empty()) {
        fields.emplace_back(row.index + "." + std::to_string(q), mark);
      }
    }
    return fields;
  }

  // Enters every pupil's marks, kMarkers markers at once, each with a
  // session of their own.
  void EnterMarksConcurrently() {
    std::vector<std::unique_ptr<Browser>> markers;
    for (int m = 0; m < kMarkers; ++m) {
      markers.push_back(std::make_unique<Browser>(server_->port()));
      markers.back()->cookies() = browser_->cookies();
    }
    std::vector<int> failures(kMarkers, 0);
    std::vector<std::thread> threads;
    for (int m = 0; m < kMarkers; ++m) {
      threads.emplace_back([&, m] {
        for (int p = m; p < kPupils; p += kMarkers) {
          // A teacher's share of the server is a few requests at a time;
          // beyond it the marker waits and sends again, as the grid does.
          HttpReply reply;
          for (int attempt = 0; attempt < 50; ++attempt) {
            reply = markers[static_cast<std::size_t>(m)]->Post(
                "/sets/" + set_ + "/marks", RowForm(p));
            if (reply.status != 429) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
          if (reply.status != 200) ++failures[static_cast<std::size_t>(m)];
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (int m = 0; m < kMarkers; ++m) {
      EXPECT_EQ(failures[static_cast<std::size_t>(m)], 0) << "marker " << m;
    }
  }

  testing_support::ProcessResult Stats() const {
    return testing_support::RunProcess(
        {VARNETH_CLASSES_BINARY, "stats", "张三1", set_}, "", dir_.path());
  }

  ScopedTempDir dir_{false};
  std::unique_ptr<WebServer> server_;
  std::unique_ptr<Browser> browser_;
  std::string set_;
  std::vector<GridRow> rows_;
};

// Composing a set waits a second per paper (stamps are never in the future),
// so one set serves both halves: the markers, then the statistics.
TEST_F(ClassWebTest, TwentyMarkersLoseNoMarkAndTheStatisticsAgree) {
  EnterMarksConcurrently();
  // Every pupil's line of the report names exactly the misses given.
  const testing_support::ProcessResult stats = Stats();
  ASSERT_EQ(stats.exit_code, 0) << stats.err;
  for (int p = 0; p < kPupils; ++p) {
    std::string missed;
    if (p != kAbsentPupil) {
      for (int q = 1; q <= rows_[static_cast<std::size_t>(p)].questions; ++q) {
        if (MarkOf(p, q).empty()) continue;
        if (!missed.empty()) missed += ",";
        missed += std::to_string(q);
      }
    }
    const std::string line =
        std::to_string(p + 1) + "\t学生" + std::to_string(p + 1) + "\t";
    const std::size_t at = stats.out.find("\n" + line);
    ASSERT_NE(at, std::string::npos) << line << "\n" << stats.out;
    const std::string row =
        stats.out.substr(at + 1, stats.out.find('\n', at + 1) - at - 1);
    if (p == kAbsentPupil) {
      EXPECT_NE(row.find("缺考"), std::string::npos) << row;
    } else {
      EXPECT_TRUE(row.ends_with("\t" + missed)) << row << " / " << missed;
    }
  }
  // The grid shows them all after a reload.
  const HttpReply grid = browser_->Get("/sets/" + set_ + "/marks");
  for (int p = 0; p < kPupils; ++p) {
    const GridRow& row = rows_[static_cast<std::size_t>(p)];
    for (int q = 1; q <= row.questions; ++q) {
      const std::string cell = "name=\"" + row.index + "." + std::to_string(q) +
                               "\" value=\"" +
                               (p == kAbsentPupil ? "" : MarkOf(p, q)) + "\"";
      EXPECT_NE(grid.body.find(cell), std::string::npos) << cell;
    }
  }

  // The statistics page shows the numbers `varneth-classes stats` gives.
  const HttpReply page = browser_->Get("/sets/" + set_ + "/stats");
  ASSERT_EQ(page.status, 200);
  // Blocks of the report: pupils, sections, most missed.
  std::vector<std::vector<std::vector<std::string>>> blocks(1);
  std::size_t start = 0;
  while (start < stats.out.size()) {
    std::size_t end = stats.out.find('\n', start);
    if (end == std::string::npos) end = stats.out.size();
    const std::string line = stats.out.substr(start, end - start);
    start = end + 1;
    if (line.empty()) {
      blocks.emplace_back();
      continue;
    }
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos;
         from = tab + 1) {
      fields.push_back(line.substr(from, tab - from));
    }
    fields.push_back(line.substr(from));
    blocks.back().push_back(fields);
  }
  ASSERT_EQ(blocks.size(), 3u) << stats.out;
  int below = 0;
  for (std::size_t i = 1; i < blocks[0].size(); ++i) {
    const std::vector<std::string>& pupil = blocks[0][i];
    if (pupil[2] == "缺考") continue;
    const int score = std::stoi(pupil[2]);
    const int full = std::stoi(pupil[3]);
    const std::string row = "<tr><td>" + pupil[0] + "</td><td>" + pupil[1] +
                            "</td><td>" + pupil[2] + "/" + pupil[3] +
                            "</td></tr>";
    const bool low = 10 * score < 6 * full;
    below += low;
    EXPECT_EQ(page.body.find(row) != std::string::npos, low) << row;
  }
  EXPECT_GT(below, 0) << "the marks should leave some pupils below 60%";
  ASSERT_GT(blocks[1].size(), 1u);
  for (std::size_t i = 1; i < blocks[1].size(); ++i) {
    const std::string row = "<th scope=\"row\">" + blocks[1][i][0] + "</th>";
    const std::size_t at = page.body.find(row);
    ASSERT_NE(at, std::string::npos) << row;
    EXPECT_NE(page.body.find("<td>" + blocks[1][i][1] + "（", at),
              std::string::npos)
        << row << " " << blocks[1][i][1];
  }
  ASSERT_GT(blocks[2].size(), 1u);
  for (std::size_t i = 1; i < blocks[2].size(); ++i) {
    const std::vector<std::string>& question = blocks[2][i];
    const std::string row = "<tr><td>" + question[0] + "</td><td>" +
                            question[2] + "</td><td>" + question[1] +
                            "</td></tr>";
    EXPECT_NE(page.body.find(row), std::string::npos) << row;
  }
  EXPECT_NE(page.body.find("已录入 40/40 人"), std::string::npos);
}

}  // namespace
