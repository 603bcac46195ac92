// The web front end under load: 200 clients at once, each from an address
// of its own, log in, list their papers, open one and download its PDF;
// every request is answered and every PDF is whole. Then the server is killed
// with SIGKILL in the middle of such a load: nothing is left half written
// beside the papers, and a restarted server serves every paper saved before.
// Loopback only; every loop is bounded.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store/paper_format.h"
#include "test_support.h"
#include "web_client.h"

namespace {

using testing_support::FixtureHash;
using testing_support::ListDirectory;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;
using web_testing::Browser;
using web_testing::HttpReply;
using web_testing::WebServer;

constexpr int kClients = 200;
constexpr int kTeachers = 20;
constexpr char kPassword[] = "lasttest-1";

std::string Teacher(int i) { return "老师" + std::to_string(i); }
std::string ClientAddress(int i) {
  return "127.0." + std::to_string(i / 250 + 1) + "." +
         std::to_string(i % 250 + 1);
}
std::string Stamp(int i) {
  return "20261222_10" + std::to_string(10 + i / 60) +
         (i % 60 < 10 ? "0" : "") + std::to_string(i % 60);
}

class WebLoadTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string hash = FixtureHash(kPassword);
    std::string setting;
    for (int t = 0; t < kTeachers; ++t) {
      setting += Teacher(t) + " junior " + hash + "\n";
      const std::string dir = dir_.path() + "/exams/" + Teacher(t);
      std::filesystem::create_directories(dir);
      for (int p = 0; p < 3; ++p) {
        const std::string stamp = Stamp(p);
        ASSERT_TRUE(WriteFile(
            dir + "/" + stamp + ".txt",
            PaperFormat::Compose(Teacher(t), Teacher(t), stamp,
                                 {"sqrt(8) * " + std::to_string(t + 2) + " = ?",
                                  std::to_string(p + 3) + "^2 - 7 = ?"})));
      }
    }
    ASSERT_TRUE(WriteFile(dir_.path() + "/accounts.conf", setting));
    saved_ = Saved();
  }

  // Every file under exams/, with its bytes.
  std::map<std::string, std::string> Saved() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             dir_.path() + "/exams")) {
      if (entry.is_regular_file()) {
        files[entry.path().string()] =
            testing_support::ReadFile(entry.path().string());
      }
    }
    return files;
  }

  // One client's visit; false at the first request not answered as it
  // should be.
  static bool Visit(int port, int client, std::string* why) {
    Browser browser(port);
    // Each client from an address of its own, as in a school's network.
    browser.ComeFrom(ClientAddress(client));
    const std::string user = Teacher(client % kTeachers);
    if (!browser.LogIn(user, kPassword)) {
      *why = "login of " + user;
      return false;
    }
    const std::string stamp = Stamp(client % 3);
    const HttpReply page = browser.Get("/papers/" + stamp);
    if (page.status != 200 ||
        page.body.find("√<span class=\"radicand\">8</span>") ==
            std::string::npos) {
      *why = "paper page: " + std::to_string(page.status);
      return false;
    }
    const HttpReply pdf =
        browser.Get("/papers/" + stamp + (client % 2 ? "-key.pdf" : ".pdf"));
    if (pdf.status != 200 || !pdf.body.starts_with("%PDF-") ||
        pdf.body.find("%%EOF") == std::string::npos) {
      *why = "pdf: " + std::to_string(pdf.status);
      return false;
    }
    const HttpReply composed =
        browser.Post("/compose", {{"recipe", "万以内加减法"},
                                  {"versions", "1"},
                                  {"csrf", browser.csrf()}});
    if (composed.status != 303 ||
        browser.Get(composed.Header("location")).status != 200) {
      *why = "compose: " + std::to_string(composed.status) + composed.body;
      return false;
    }
    return true;
  }

  ScopedTempDir dir_{false};
  std::map<std::string, std::string> saved_;
};

TEST_F(WebLoadTest, TwoHundredClientsAtOnceAreAllAnswered) {
  WebServer server(dir_.path());
  ASSERT_TRUE(server.started()) << server.log();
  std::atomic<int> answered{0};
  std::vector<std::string> failures(kClients);
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      if (Visit(server.port(), c, &failures[c])) ++answered;
    });
  }
  for (std::thread& client : clients) client.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  EXPECT_EQ(answered.load(), kClients);
  EXPECT_EQ(server.Stop(), 0);
  // The papers saved before are as they were; each client's paper is
  // whole (its 20 questions) and no two are the same.
  const std::map<std::string, std::string> after = Saved();
  std::set<std::string> composed;
  for (const auto& [path, bytes] : after) {
    if (saved_.count(path) != 0) {
      EXPECT_EQ(bytes, saved_.at(path));
      continue;
    }
    std::vector<std::string> questions;
    PaperFormat::AppendQuestions(bytes, &questions);
    EXPECT_EQ(questions.size(), 20u) << path;
    EXPECT_TRUE(path.ends_with(".txt")) << path;
    EXPECT_TRUE(composed.insert(bytes).second) << path;
  }
  EXPECT_EQ(composed.size(), static_cast<std::size_t>(kClients));
}

TEST_F(WebLoadTest,
       KilledUnderLoadLeavesThePapersAsTheyWereAndServesThemAgain) {
  {
    WebServer server(dir_.path());
    ASSERT_TRUE(server.started()) << server.log();
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < 50; ++c) {
      clients.emplace_back([&, c] {
        std::string why;
        for (int round = 0; round < 20 && !stop; ++round) {
          Visit(server.port(), c, &why);
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    server.Kill();
    stop = true;
    for (std::thread& client : clients) client.join();
  }
  // The papers saved before are as they were; beside them only whole
  // composed papers, no temporary file and no half a PDF.
  for (const auto& [path, bytes] : Saved()) {
    if (saved_.count(path) != 0) {
      EXPECT_EQ(bytes, saved_.at(path));
      continue;
    }
    EXPECT_TRUE(path.ends_with(".txt")) << path;
    std::vector<std::string> questions;
    PaperFormat::AppendQuestions(bytes, &questions);
    EXPECT_EQ(questions.size(), 20u) << path;
  }
  WebServer again(dir_.path());
  ASSERT_TRUE(again.started()) << again.log();
  for (int t = 0; t < kTeachers; ++t) {
    Browser browser(again.port());
    ASSERT_TRUE(browser.LogIn(Teacher(t), kPassword));
    const std::string home = browser.Get("/").body;
    for (int p = 0; p < 3; ++p) {
      EXPECT_THAT(home, testing::HasSubstr("/papers/" + Stamp(p) + "\""));
      EXPECT_EQ(browser.Get("/papers/" + Stamp(p)).status, 200);
    }
    const std::vector<std::string> files =
        ListDirectory(dir_.path() + "/exams/" + Teacher(t));
    for (const std::string& file : files) {
      const std::string stamp = file.substr(0, file.size() - 4);
      EXPECT_THAT(home, testing::HasSubstr("/papers/" + stamp + "\""));
    }
  }
}

}  // namespace
