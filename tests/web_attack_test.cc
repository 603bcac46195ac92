// Attacks on the real varneth-web over loopback, each from one teacher or
// one address, and the other teachers served meanwhile as they normally
// are: password guesses aimed at every name, at one name from many
// addresses and inside a session, one address holding its connections,
// one teacher's slow requests, sessions, papers and a name that looks like
// an option. Every loop is bounded; clients come from addresses of the
// loopback network of their own. The cases that load the machine for
// long (suite WebUnderLoadTest) carry the label heavy.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "accounts/default_accounts.h"
#include "accounts/password_hash.h"
#include "store/paper_format.h"
#include "test_support.h"
#include "web_client.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using testing_support::CachedFixtureHash;
using testing_support::ReadFile;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;
using web_testing::Browser;
using web_testing::HttpReply;
using web_testing::WebServer;

constexpr char kPassword[] = "richtig-8";
constexpr char kWrong[] = "falsch-123";
constexpr char kStamp[] = "20261220_080000";
// Where the attacker's requests come from.
constexpr char kAttacker[] = "127.0.0.2";

// The address of teacher or client `i`, in a network of its own.
std::string OwnAddress(int i) {
  return "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
}

// The nine default teachers and "-bob", each with one paper, in a scratch
// directory.
class WebAttackTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string setting;
    for (const DefaultAccount& account : kDefaultAccounts) {
      setting += std::string(account.username) + " " +
                 std::string(account.difficulty) + " " +
                 CachedFixtureHash(kPassword) + "\n";
      AddPaper(std::string(account.directory_name),
               std::string(account.username));
    }
    setting += "-bob primary " + CachedFixtureHash(kPassword) + "\n";
    AddPaper("-bob", "-bob");
    ASSERT_TRUE(WriteFile(dir_.path() + "/accounts.conf", setting));
  }

  void AddPaper(const std::string& directory, const std::string& user) {
    const std::string path = dir_.path() + "/exams/" + directory;
    std::filesystem::create_directories(path);
    ASSERT_TRUE(WriteFile(path + "/" + kStamp + ".txt",
                          PaperFormat::Compose(user, directory, kStamp,
                                               {"7 * 8 = ?", "81 / 9 = ?"})));
  }

  void Start(const std::vector<std::string>& args = {}) {
    server_ = std::make_unique<WebServer>(dir_.path(), args);
    ASSERT_TRUE(server_->started()) << server_->log();
  }

  int port() const { return server_->port(); }

  // A login from `address` as `user`; its answer.
  HttpReply LogInFrom(const std::string& address, const std::string& user,
                      const std::string& password, Browser* browser) {
    browser->ComeFrom(address);
    browser->Get("/login");
    return browser->Post("/login", {{"username", user},
                                    {"password", password},
                                    {"csrf", browser->csrf()}});
  }
  HttpReply LogInFrom(const std::string& address, const std::string& user,
                      const std::string& password) {
    Browser browser(port());
    return LogInFrom(address, user, password, &browser);
  }

  ScopedTempDir dir_{false};
  std::unique_ptr<WebServer> server_;
};

// ---- Password guesses. ----

// Five wrong passwords for each of the nine names from one address (45
// requests): that address is refused those names, even with the right
// password, and every teacher logs in from an address of their own, in
// the attacker's network too.
TEST_F(WebAttackTest, NineTeachersLogInFromTheirOwnAddressesAfter45Failures) {
  Start();
  for (const DefaultAccount& account : kDefaultAccounts) {
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(
          LogInFrom(kAttacker, std::string(account.username), kWrong).status,
          200);
    }
  }
  for (const DefaultAccount& account : kDefaultAccounts) {
    const HttpReply locked =
        LogInFrom(kAttacker, std::string(account.username), kPassword);
    EXPECT_EQ(locked.status, 429) << account.username;
    EXPECT_FALSE(locked.Header("retry-after").empty());
  }
  int i = 0;
  for (const DefaultAccount& account : kDefaultAccounts) {
    for (const std::string& address :
         {OwnAddress(i), "127.0.0." + std::to_string(10 + i)}) {
      Browser browser(port());
      const HttpReply login = LogInFrom(address, std::string(account.username),
                                        kPassword, &browser);
      EXPECT_EQ(login.status, 303) << account.username << " " << address;
      EXPECT_EQ(browser.Get("/").status, 200) << account.username;
    }
    ++i;
  }
}

// One name failed from several addresses is never locked: each address is
// refused it, and its teacher still logs in from their own, after the
// growing delay.
TEST_F(WebAttackTest, ANameFailedFromManyAddressesStillLetsItsTeacherIn) {
  Start();
  for (int a = 0; a < 3; ++a) {
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(
          LogInFrom("127.0.9." + std::to_string(a + 1), "张三1", kWrong).status,
          200);
    }
    EXPECT_EQ(LogInFrom("127.0.9." + std::to_string(a + 1), "张三1", kPassword)
                  .status,
              429);
  }
  EXPECT_EQ(LogInFrom(OwnAddress(7), "张三1", kPassword).status, 303);
  // Another name from an attacking address is not refused.
  EXPECT_EQ(LogInFrom("127.0.9.1", "李四1", kPassword).status, 303);
}

// Wrong old passwords in a session count as failed logins; the third ends
// the session, and the fifth from that address refuses the name there.
TEST_F(WebAttackTest, OldPasswordGuessesAreCountedAndEndTheSession) {
  Start();
  const std::string accounts = ReadFile(dir_.path() + "/accounts.conf");
  const auto guess = [&](Browser& browser, const std::string& old) {
    return browser.Post("/password", {{"csrf", browser.csrf()},
                                      {"old", old},
                                      {"new", "anderes-9"},
                                      {"new2", "anderes-9"}});
  };
  Browser browser(port());
  ASSERT_EQ(LogInFrom(kAttacker, "张三1", kPassword, &browser).status, 303);
  browser.Get("/password");
  for (int i = 0; i < 2; ++i) {
    const HttpReply refused = guess(browser, "guess-" + std::to_string(i));
    EXPECT_EQ(refused.status, 422);
    EXPECT_THAT(refused.body, HasSubstr("原密码不正确"));
  }
  const HttpReply ended = guess(browser, "guess-2");
  EXPECT_EQ(ended.status, 403);
  EXPECT_THAT(ended.body, HasSubstr("请重新登录"));
  EXPECT_EQ(browser.cookies().count("varneth_session"), 0u);
  EXPECT_EQ(browser.Get("/").status, 303);

  Browser again(port());
  ASSERT_EQ(LogInFrom(kAttacker, "张三1", kPassword, &again).status, 303);
  again.Get("/password");
  EXPECT_EQ(guess(again, "guess-3").status, 422);
  EXPECT_EQ(guess(again, "guess-4").status, 422);
  // Five failures of the name from this address: refused there, with the
  // right old password too; the teacher elsewhere is not.
  const HttpReply locked = guess(again, kPassword);
  EXPECT_EQ(locked.status, 429);
  EXPECT_FALSE(locked.Header("retry-after").empty());
  EXPECT_EQ(LogInFrom(kAttacker, "张三1", kPassword).status, 429);
  EXPECT_EQ(LogInFrom(OwnAddress(1), "张三1", kPassword).status, 303);
  EXPECT_EQ(ReadFile(dir_.path() + "/accounts.conf"), accounts);
}

// Logins from one address at once take its share of the password checks,
// two at a time and eight waiting; the rest are answered at once with 429
// and Retry-After, and a login from elsewhere goes through meanwhile.
TEST_F(WebAttackTest, OneAddressesFloodOfLoginsIsCutToItsShare) {
  // Real hashes: a check takes its time, as in service.
  std::string hash;
  ASSERT_TRUE(PasswordHash::Init());
  ASSERT_TRUE(PasswordHash::Hash(kPassword, &hash));
  ASSERT_TRUE(
      WriteFile(dir_.path() + "/accounts.conf",
                "张三1 primary " + hash + "\n李四1 junior " + hash + "\n"));
  Start();
  constexpr int kFlood = 30;
  Browser form(port());
  form.ComeFrom(kAttacker);
  form.Get("/login");
  const std::string body =
      "username=%E5%BC%A0%E4%B8%891&password=" + std::string(kPassword) +
      "&csrf=" + form.csrf();
  const std::string request =
      "POST /login HTTP/1.1\r\nHost: x\r\nCookie: varneth_login=" +
      form.cookies()["varneth_login"] +
      "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  std::atomic<int> in{0};
  std::atomic<int> refused{0};
  std::atomic<int> other{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kFlood; ++c) {
    clients.emplace_back([&] {
      const HttpReply reply = web_testing::SendRaw(port(), request, kAttacker);
      if (reply.status == 303) {
        ++in;
      } else if (reply.status == 429 && reply.Header("retry-after") == "2") {
        ++refused;
      } else {
        ++other;
      }
    });
  }
  EXPECT_EQ(LogInFrom(OwnAddress(1), "李四1", kPassword).status, 303);
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(other.load(), 0);
  EXPECT_GE(in.load(), 10);
  EXPECT_GT(refused.load(), 0);
  EXPECT_EQ(in.load() + refused.load(), kFlood);
}

// ---- Sessions. ----

// One teacher's logins end their own oldest sessions and leave room for
// everyone else.
TEST_F(WebAttackTest, ATeachersManyLoginsEndTheirOwnOldestSessionsOnly) {
  Start();
  Browser other(port());
  ASSERT_EQ(LogInFrom(OwnAddress(1), "李四1", kPassword, &other).status, 303);
  std::vector<Browser> sessions;
  for (int i = 0; i < 25; ++i) {
    sessions.emplace_back(port());
    ASSERT_EQ(
        LogInFrom(OwnAddress(2), "张三1", kPassword, &sessions.back()).status,
        303)
        << i;
  }
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(sessions[i].Get("/").status, i < 5 ? 303 : 200) << i;
  }
  EXPECT_EQ(other.Get("/").status, 200);
}

// ---- Connections. ----

// Whether the server has closed `fd`, waiting at most `wait`.
bool ClosedByServer(int fd, std::chrono::milliseconds wait) {
  pollfd polled{fd, POLLIN | POLLRDHUP, 0};
  if (poll(&polled, 1, static_cast<int>(wait.count())) <= 0) return false;
  char byte;
  return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// One address opens far more connections than it may hold and keeps them
// idle: past its bound each is closed at once, a client from elsewhere is
// served as usual, and the idle ones near the bound are closed well before
// the usual ten seconds.
TEST_F(WebAttackTest, OneAddressHoldingItsConnectionsShutsNobodyOut) {
  Start({"--max-per-address", "16"});
  namespace asio = boost::asio;
  asio::io_context io;
  std::vector<std::unique_ptr<asio::ip::tcp::socket>> held;
  for (int i = 0; i < 100; ++i) {
    auto socket = std::make_unique<asio::ip::tcp::socket>(io);
    socket->open(asio::ip::tcp::v4());
    socket->bind({asio::ip::make_address(kAttacker), 0});
    socket->connect({asio::ip::make_address("127.0.0.1"),
                     static_cast<unsigned short>(port())});
    held.push_back(std::move(socket));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int refused = 0;
  for (auto& socket : held) {
    if (ClosedByServer(socket->native_handle(), std::chrono::milliseconds(0))) {
      ++refused;
    }
  }
  EXPECT_EQ(refused, 100 - 16);
  // Another client, and one from the attacker's own network.
  for (const std::string& address : {OwnAddress(3), std::string("127.0.0.3")}) {
    Browser browser(port());
    EXPECT_EQ(LogInFrom(address, "张三1", kPassword, &browser).status, 303)
        << address;
    EXPECT_EQ(browser.Get("/").status, 200) << address;
  }
  // The sixteen held idle at the address's bound are closed early.
  const auto start = std::chrono::steady_clock::now();
  int closed = 0;
  for (auto& socket : held) {
    if (ClosedByServer(socket->native_handle(), std::chrono::seconds(8))) {
      ++closed;
    }
  }
  EXPECT_EQ(closed, 100);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

// ---- One teacher's slow work. ----

// One teacher asks for forty PDFs at once: two are made at a time, eight
// more wait, the rest are refused at once with Retry-After; another
// teacher's pages and PDF are served meanwhile.
TEST_F(WebAttackTest, OneTeachersFloodOfSlowRequestsIsCutToItsShare) {
  constexpr int kFlood = 40;
  Start();
  Browser flood(port());
  ASSERT_EQ(LogInFrom(OwnAddress(1), "张三1", kPassword, &flood).status, 303);
  const std::string cookie =
      "Cookie: varneth_session=" + flood.cookies()["varneth_session"] + "\r\n";
  std::atomic<int> made{0};
  std::atomic<int> refused{0};
  std::atomic<int> other{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kFlood; ++c) {
    clients.emplace_back([&, c] {
      const HttpReply reply =
          web_testing::SendRaw(port(),
                               std::string("GET /papers/") + kStamp +
                                   ".pdf HTTP/1.1\r\nHost: x\r\n" + cookie +
                                   "Connection: close\r\n\r\n",
                               OwnAddress(100 + c));
      if (reply.status == 200 && reply.body.starts_with("%PDF-")) {
        ++made;
      } else if (reply.status == 429 && reply.Header("retry-after") == "5") {
        ++refused;
      } else {
        ++other;
      }
    });
  }
  Browser li(port());
  EXPECT_EQ(LogInFrom(OwnAddress(2), "李四1", kPassword, &li).status, 303);
  EXPECT_EQ(li.Get(std::string("/papers/") + kStamp).status, 200);
  EXPECT_EQ(li.Get(std::string("/papers/") + kStamp + ".pdf").status, 200);
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(other.load(), 0);
  EXPECT_GE(made.load(), 10);
  EXPECT_GT(refused.load(), 0);
  EXPECT_EQ(made.load() + refused.load(), kFlood);
}

// Composing is limited per teacher: papers of the hour, and papers saved.
TEST_F(WebAttackTest, ComposingStopsAtTheHoursPapersAndAtTheQuota) {
  const auto compose = [](Browser& browser, const std::string& versions) {
    return browser.Post("/compose", {{"recipe", "万以内加减法"},
                                     {"versions", versions},
                                     {"csrf", browser.csrf()}});
  };
  Start({"--papers-per-hour", "3"});
  Browser browser(port());
  ASSERT_EQ(LogInFrom(OwnAddress(1), "张三1", kPassword, &browser).status, 303);
  browser.Get("/compose");
  EXPECT_EQ(compose(browser, "2").status, 303);  // 2 of the hour
  const HttpReply hour = compose(browser, "2");
  EXPECT_EQ(hour.status, 429);
  EXPECT_THAT(hour.body, HasSubstr("每小时至多组 3 份试卷"));
  EXPECT_GT(std::stoi("0" + hour.Header("retry-after")), 3000);
  EXPECT_EQ(compose(browser, "1").status, 303);  // 3 of the hour
  EXPECT_EQ(compose(browser, "1").status, 429);
  // Another teacher has an hour of their own.
  Browser li(port());
  ASSERT_EQ(LogInFrom(OwnAddress(2), "李四1", kPassword, &li).status, 303);
  li.Get("/compose");
  EXPECT_EQ(compose(li, "2").status, 303);

  // 张三1 has four papers saved: a quota of five takes one more.
  Start({"--paper-quota", "5"});
  Browser again(port());
  ASSERT_EQ(LogInFrom(OwnAddress(1), "张三1", kPassword, &again).status, 303);
  again.Get("/compose");
  EXPECT_EQ(compose(again, "2").status, 422);
  EXPECT_EQ(compose(again, "1").status, 303);
  const HttpReply quota = compose(again, "1");
  EXPECT_EQ(quota.status, 422);
  EXPECT_THAT(quota.body, HasSubstr("已保存 5 份试卷，每位老师至多 5 份"));
  EXPECT_EQ(
      testing_support::ListDirectory(dir_.path() + "/exams/zhangsan1").size(),
      5u);
}

// ---- A name that looks like an option. ----

TEST_F(WebAttackTest, AUserNameBeginningWithADashComposesAndDownloads) {
  Start();
  Browser bob(port());
  ASSERT_EQ(LogInFrom(OwnAddress(1), "-bob", kPassword, &bob).status, 303);
  const HttpReply pdf = bob.Get(std::string("/papers/") + kStamp + ".pdf");
  EXPECT_EQ(pdf.status, 200) << server_->log();
  EXPECT_TRUE(pdf.body.starts_with("%PDF-"));
  bob.Get("/compose");
  const HttpReply composed = bob.Post(
      "/compose",
      {{"recipe", "10以内加减法"}, {"versions", "1"}, {"csrf", bob.csrf()}});
  ASSERT_EQ(composed.status, 303) << composed.body;
  EXPECT_EQ(bob.Get(composed.Header("location")).status, 200);
  EXPECT_EQ(testing_support::ListDirectory(dir_.path() + "/exams/-bob").size(),
            2u);
}

// ---- Long loads (label heavy). ----

// The 99th percentile of `milliseconds`.
double P99(std::vector<double> milliseconds) {
  std::sort(milliseconds.begin(), milliseconds.end());
  const std::size_t at = (milliseconds.size() * 99 + 99) / 100 - 1;
  return milliseconds[std::min(at, milliseconds.size() - 1)];
}

class WebUnderLoadTest : public WebAttackTest {
 protected:
  // The time of one login of 李四1 from its own address: the POST that
  // checks the password (the form loaded before).
  double TimedLogin(int i) {
    Browser browser(port());
    browser.ComeFrom(OwnAddress(200 + i % 50));
    browser.Get("/login");
    const auto start = std::chrono::steady_clock::now();
    const HttpReply reply = browser.Post("/login", {{"username", "李四1"},
                                                    {"password", kPassword},
                                                    {"csrf", browser.csrf()}});
    const double taken = std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    EXPECT_EQ(reply.status, 303) << i;
    return taken;
  }
};

// One teacher runs a hundred composes of a slow recipe of their own (200
// questions of four steps, every step carrying), from twenty clients that
// retry at once when refused; another teacher logs in forty times
// meanwhile. Their logins' 99th percentile stays under 200 ms, or under
// four times what it is on the same machine without the load, whichever
// is larger: a loaded machine of two cores slows the password check
// itself (the composes take both cores), which no share of the server can
// help, while a login queued behind the composes took seconds. 李四1's
// password has the real hash, as varneth-accounts makes it.
TEST_F(WebUnderLoadTest, AnotherTeachersLoginStaysQuickWhileOneComposesSlowly) {
  if (testing_support::kAddressSanitizer) {
    GTEST_SKIP() << "times of a sanitizer build say nothing of the server's";
  }
  std::string li_hash;
  ASSERT_TRUE(PasswordHash::Init());
  ASSERT_TRUE(PasswordHash::Hash(kPassword, &li_hash));
  std::string setting = ReadFile(dir_.path() + "/accounts.conf");
  const std::size_t li = setting.find("李四1 junior ");
  ASSERT_NE(li, std::string::npos);
  const std::size_t end = setting.find('\n', li);
  setting.replace(li, end - li, "李四1 junior " + li_hash);
  ASSERT_TRUE(WriteFile(dir_.path() + "/accounts.conf", setting));
  Start({"--papers-per-hour", "1000"});

  Browser attacker(port());
  ASSERT_EQ(LogInFrom(OwnAddress(1), "张三1", kPassword, &attacker).status,
            303);
  attacker.Get("/recipes");
  ASSERT_EQ(attacker
                .Post("/recipes", {{"title", "慢"},
                                   {"level", "primary"},
                                   {"s1_count", "200"},
                                   {"s1_add", "1"},
                                   {"s1_sub", "1"},
                                   {"s1_steps_min", "4"},
                                   {"s1_steps_max", "4"},
                                   {"s1_operand_min", "1"},
                                   {"s1_operand_max", "10000"},
                                   {"s1_carry", "all"},
                                   {"csrf", attacker.csrf()}})
                .status,
            303);

  std::vector<double> quiet;
  for (int i = 0; i < 40; ++i) quiet.push_back(TimedLogin(i));

  const std::string cookie =
      "Cookie: varneth_session=" + attacker.cookies()["varneth_session"] +
      "\r\n";
  const std::string form = "recipe=mine-1&versions=1&csrf=" + attacker.csrf();
  const std::string request =
      "POST /compose HTTP/1.1\r\nHost: x\r\n" + cookie +
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
      std::to_string(form.size()) + "\r\nConnection: close\r\n\r\n" + form;
  std::atomic<int> sent{0};
  std::atomic<int> composed{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  for (int c = 0; c < 20; ++c) {
    clients.emplace_back([&, c] {
      while (!stop && sent.fetch_add(1) < 100) {
        const HttpReply reply =
            web_testing::SendRaw(port(), request, OwnAddress(2 + c));
        if (reply.status == 303) {
          ++composed;
        } else {
          --sent;  // refused: sent again, as an attacker would
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }
    });
  }
  // Once two composes run, the logins are measured.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::vector<double> loaded;
  for (int i = 0; i < 40; ++i) loaded.push_back(TimedLogin(i));
  const int composed_meanwhile = composed.load();
  stop = true;
  for (std::thread& client : clients) client.join();

  const double quiet_p99 = P99(quiet);
  const double loaded_p99 = P99(loaded);
  std::printf(
      "login p99: %.1f ms without load, %.1f ms under load; %d "
      "composes done meanwhile\n",
      quiet_p99, loaded_p99, composed_meanwhile);
  EXPECT_GT(composed_meanwhile, 0);
  EXPECT_LT(loaded_p99, std::max(200.0, 4 * quiet_p99));
}

// The papers of a teacher with 10,000 of them, listed, and listed again
// after each of 15 changes of their directory (eight requests at once
// each time): the server's memory stays bounded, the list is read once
// per change, and the figure (its peak resident set) is printed.
TEST_F(WebUnderLoadTest, MemoryStaysBoundedAfterTenThousandPapersAnd15Changes) {
  if (testing_support::kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer's shadow and quarantine are no "
                    "measure of the server's memory";
  }
  const std::string zhang = dir_.path() + "/exams/zhangsan1/";
  std::vector<std::string> questions;
  for (int q = 0; q < 20; ++q) {
    questions.push_back(std::to_string(q + 12) + " * " + std::to_string(q + 3) +
                        " - " + std::to_string(q) + " = ?");
  }
  for (int p = 0; p < 10000; ++p) {
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "2026%02d%02d_%02d%02d%02d",
                  1 + p / 2000, 1 + p / 100 % 20, p / 60 % 24, p % 60, p % 60);
    ASSERT_TRUE(WriteFile(
        zhang + stamp + ".txt",
        PaperFormat::Compose("张三1", "zhangsan1", stamp, questions)));
  }
  Start();
  Browser browser(port());
  ASSERT_EQ(LogInFrom(OwnAddress(1), "张三1", kPassword, &browser).status, 303);
  EXPECT_EQ(browser.Get("/").status, 200);
  for (int change = 0; change < 15; ++change) {
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "20270101_0000%02d", change);
    ASSERT_TRUE(WriteFile(
        zhang + stamp + ".txt",
        PaperFormat::Compose("张三1", "zhangsan1", stamp, questions)));
    std::vector<std::thread> readers;
    std::atomic<int> listed{0};
    for (int r = 0; r < 8; ++r) {
      readers.emplace_back([&, r] {
        Browser reader(port());
        reader.cookies() = browser.cookies();
        reader.ComeFrom(OwnAddress(10 + r));
        const HttpReply list = reader.Get("/");
        if (list.status == 200 &&
            list.body.find(std::string("/papers/") + stamp + "\"") !=
                std::string::npos) {
          ++listed;
        }
      });
    }
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(listed.load(), 8) << change;
  }
  const std::string status =
      ReadFile("/proc/" + std::to_string(server_->pid()) + "/status");
  const auto kib = [&](const std::string& field) {
    const std::size_t at = status.find(field);
    return at == std::string::npos
               ? -1L
               : std::stol(status.substr(at + field.size()));
  };
  std::printf("server memory: peak %ld KiB, now %ld KiB\n", kib("VmHWM:"),
              kib("VmRSS:"));
  EXPECT_GT(kib("VmHWM:"), 0);
  EXPECT_LT(kib("VmHWM:"), 256 * 1024);
}

}  // namespace
