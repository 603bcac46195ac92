// The web front end through a real HTTP client against the real
// varneth-web: pages, errors and every security point.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "docx_check.h"
#include "pdf_check.h"
#include "store/paper_format.h"
#include "test_support.h"
#include "web_client.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using testing_support::FixtureHash;
using testing_support::ReadFile;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;
using web_testing::Browser;
using web_testing::HttpReply;
using web_testing::SendRaw;
using web_testing::WebServer;

// Runs the web server over a temporary directory holding two teachers' accounts and papers, sends
// it HTTP requests, and checks replies, log lines and the files left on disk. The fixture writes
// accounts and papers first and starts the server last, and a derived fixture then adds one more
// paper. Most tests take a logged-in browser from the fixture and follow the cookies and form
// token it keeps. Tests that need an option start a second server over the same directory, and
// must create their browsers after that. Where a browser would be too well behaved, the requests
// go out as raw text or over a bare socket.
constexpr char kPassword[] = "richtig-8";
constexpr char kOtherPassword[] = "anderes-9";
// The stamp is both the file name before .txt and the last part of the paper's address. This one
// is a day older than kComposedStamp, and the home page test depends on that order.
constexpr char kConsoleStamp[] = "20261220_080000";
constexpr char kComposedStamp[] = "20261221_090000";
// Belongs to 李四1, so it must never turn up in what 张三1 is shown.
constexpr char kJuniorStamp[] = "20261219_070000";

// The setting with 李四1's hash made once, so that only 张三1's changes.
std::string AccountsText(const std::string& zhang_hash) {
  // A function-local static is computed at the first call and reused after that. The password test
  // compares the whole accounts file with a rebuilt text, which works only while this line has the
  // same bytes each time.
  static const std::string li_hash = FixtureHash(kPassword);
  return "张三1 primary " + zhang_hash + "\n" + "李四1 junior " + li_hash +
         "\n";
}

// A paper as the compose command writes it, with a title that is markup.
std::string ComposedPaper() {
  return std::string("用户名: 张三1 (zhangsan1)\n生成时间: ") + kComposedStamp +
         "\n题目数量: 3\n方案: <script>alert(1)</script>口算\n学段: 小学\n"
         "版本: B\n版本数: 2\n种子: 42\n版式: 试卷\n纸张: A4\n"
         "==============================\n\n"
         "一、口算（每题2分，共4分）\n\n第1题: 3 + 5 = ?\n\n第2题: 12 / 4 = "
         "?\n\n"
         "二、有余数的除法\n\n第3题: 17 / 5 = ?……?\n\n";
}

class WebTest : public testing::Test {
 protected:
  // Accounts and papers are on disk before Start runs, so the server finds a complete directory. A
  // failed ASSERT returns from SetUp at once, and googletest then skips the test body.
  void SetUp() override {
    // Kept in a member so that a test can rebuild the original accounts text and compare it with
    // the file byte for byte.
    zhang_hash_ = FixtureHash(kPassword);
    ASSERT_TRUE(
        WriteFile(dir_.path() + "/accounts.conf", AccountsText(zhang_hash_)));
    const std::string zhang = dir_.path() + "/exams/zhangsan1";
    const std::string li = dir_.path() + "/exams/lisi1";
    std::filesystem::create_directories(zhang);
    std::filesystem::create_directories(li);
    // Two questions, which is the number the home page must show as "2 题".
    ASSERT_TRUE(
        WriteFile(zhang + "/" + kConsoleStamp + ".txt",
                  PaperFormat::Compose("张三1", "zhangsan1", kConsoleStamp,
                                       {"7 * 8 = ?", "81 / 9 - 2 = ?"})));
    ASSERT_TRUE(
        WriteFile(zhang + "/" + kComposedStamp + ".txt", ComposedPaper()));
    // The first question keeps an irrational part, 25 + √42 ≈ 31.48, and the second simplifies, √8
    // × 3 = 6√2 ≈ 8.49, so the answers cover both forms.
    ASSERT_TRUE(WriteFile(
        li + "/" + kJuniorStamp + ".txt",
        PaperFormat::Compose("李四1", "lisi1", kJuniorStamp,
                             {"sqrt(42) + 5^2 = ?", "sqrt(8) * 3 = ?"})));
    Start();
  }

  // May be called again inside a test to replace the server by one with other options. The new
  // server is constructed before the assignment destroys the old object, so both exist for a
  // moment over the same directory. A browser made earlier still holds the port it was given, so
  // create browsers after this call.
  void Start(const std::vector<std::string>& args = {}) {
    server_ = std::make_unique<WebServer>(dir_.path(), args);
    // ASSERT leaves only Start, not the test that called it; the log is printed because it is the
    // best hint why the server did not come up.
    ASSERT_TRUE(server_->started()) << server_->log();
  }

  // Asks the current server at every call, so it follows a restart made by Start.
  int port() const { return server_->port(); }

  // A browser logged in as 张三1.
  Browser LoggedIn(const std::string& user = "张三1",
                   const std::string& password = kPassword) {
    Browser browser(port());
    // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and this
    // function returns a Browser. After a failed login the caller still gets a browser, only
    // without a session.
    EXPECT_TRUE(browser.LogIn(user, password)) << server_->log();
    return browser;
  }

  // Rewrites the accounts file under the running server, without a restart. The line of 李四1 stays
  // the same, so a test can tell whether only the changed account loses its sessions.
  void SetZhangPassword(const std::string& password) {
    ASSERT_TRUE(WriteFile(dir_.path() + "/accounts.conf",
                          AccountsText(FixtureHash(password))));
  }

  // Members are destroyed in reverse order, so the server object goes before the directory it
  // works in. Keep dir_ declared above server_.
  ScopedTempDir dir_{false};
  std::string zhang_hash_;
  std::unique_ptr<WebServer> server_;
};

// ---- Logging in and out. ----

TEST_F(WebTest, LoginPageCarriesAFormTokenTiedToALoginCookie) {
  Browser browser(port());
  const HttpReply reply = browser.Get("/login");
  EXPECT_EQ(reply.status, 200);
  EXPECT_THAT(reply.body, HasSubstr("name=\"username\""));
  EXPECT_THAT(reply.body, HasSubstr("name=\"password\""));
  // The form token and the login cookie are the same 64 characters; the server can compare the two
  // before any session exists. ASSERT stops here, since comparing two empty strings on the next
  // line would prove nothing.
  ASSERT_EQ(browser.csrf().size(), 64u);
  EXPECT_EQ(browser.cookies()["varneth_login"], browser.csrf());
  EXPECT_THAT(reply.Header("set-cookie"),
              HasSubstr("; Path=/; HttpOnly; SameSite=Strict"));
  // The default server runs without --secure-cookies, so the attribute has to be absent;
  // SecureCookiesOnlyWhenAsked covers the other case.
  EXPECT_THAT(reply.Header("set-cookie"), Not(HasSubstr("Secure")));
}

// Posts the login by hand instead of through LoggedIn, so that the redirect and the exchange of
// the login cookie for the session cookie can be checked step by step.
TEST_F(WebTest, RightPasswordStartsASessionAndShowsOwnPapersNewestFirst) {
  Browser browser(port());
  browser.Get("/login");
  const HttpReply login = browser.Post("/login", {{"username", "张三1"},
                                                  {"password", kPassword},
                                                  {"csrf", browser.csrf()}});
  ASSERT_EQ(login.status, 303);
  EXPECT_EQ(login.Header("location"), "/");
  const std::string id = browser.cookies()["varneth_session"];
  EXPECT_EQ(id.size(), 64u);
  // The login cookie has served its purpose once the session exists, and the reply must make the
  // browser drop it.
  EXPECT_EQ(browser.cookies().count("varneth_login"), 0u);

  const HttpReply home = browser.Get("/");
  EXPECT_EQ(home.status, 200);
  const std::size_t composed = home.body.find(kComposedStamp);
  const std::size_t console = home.body.find(kConsoleStamp);
  // Both positions are checked before they are compared: npos is the largest size_t, so a missing
  // older paper would otherwise pass as "comes later".
  ASSERT_NE(composed, std::string::npos);
  ASSERT_NE(console, std::string::npos);
  EXPECT_LT(composed, console);
  EXPECT_THAT(home.body, HasSubstr("href=\"/papers/20261220_080000.pdf\""));
  EXPECT_THAT(home.body, HasSubstr("href=\"/papers/20261220_080000-key.pdf\""));
  EXPECT_THAT(home.body, HasSubstr("2 题"));
  // The paper of 李四1 lies in a neighbouring directory and must not be listed here.
  EXPECT_THAT(home.body, Not(HasSubstr(kJuniorStamp)));
  // Every page of a teacher carries the logout form with its token.
  EXPECT_THAT(home.body, HasSubstr("action=\"/logout\""));
  EXPECT_THAT(home.body, HasSubstr("name=\"csrf\" value=\"" + browser.csrf()));
}

TEST_F(WebTest, WrongPasswordAndUnknownNameGetTheSameRefusalAndNoSession) {
  // A wrong password, an unknown name with a password that is right elsewhere, an empty password,
  // an empty form, and a right name with a trailing space, which must not be trimmed into a match.
  // These are five failures spread over several names, too few for the lock on one name to answer
  // with 429 instead.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"张三1", "falsch-123"},
      {"无此人", kPassword},
      {"张三1", ""},
      {"", ""},
      {"张三1 ", kPassword}};
  // Each case uses a new browser, so no cookie or token from one attempt reaches the next. The
  // refusal has status 200 with the same message for every case, and the final request shows that
  // the home page still redirects.
  for (const auto& [user, password] : cases) {
    Browser browser(port());
    browser.Get("/login");
    const HttpReply reply = browser.Post(
        "/login",
        {{"username", user}, {"password", password}, {"csrf", browser.csrf()}});
    EXPECT_EQ(reply.status, 200) << user;
    EXPECT_THAT(reply.body, HasSubstr("请输入正确的用户名、密码")) << user;
    EXPECT_EQ(browser.cookies().count("varneth_session"), 0u) << user;
    EXPECT_EQ(browser.Get("/").status, 303) << user;
  }
}

TEST_F(WebTest, LoginWithoutTheFormTokenIsForbidden) {
  Browser browser(port());
  browser.Get("/login");
  const std::string token = browser.csrf();
  // The token with its first character changed (to another one).
  const std::string altered = (token[0] == '0' ? "1" : "0") + token.substr(1);
  const std::vector<std::vector<std::pair<std::string, std::string>>> forms = {
      {{"username", "张三1"}, {"password", kPassword}},
      {{"username", "张三1"}, {"password", kPassword}, {"csrf", ""}},
      {{"username", "张三1"}, {"password", kPassword}, {"csrf", altered}},
  };
  for (const auto& form : forms) {
    const HttpReply reply = browser.Post("/login", form);
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(browser.cookies().count("varneth_session"), 0u);
  }
  // Without the login cookie the token proves nothing either, and no
  // token (missing or empty) matches the missing cookie.
  browser.cookies().erase("varneth_login");
  for (const auto& form :
       std::vector<std::vector<std::pair<std::string, std::string>>>{
           {{"username", "张三1"}, {"password", kPassword}, {"csrf", token}},
           {{"username", "张三1"}, {"password", kPassword}, {"csrf", ""}},
           {{"username", "张三1"}, {"password", kPassword}}}) {
    Browser fresh(port());
    EXPECT_EQ(fresh.Post("/login", form).status, 403);
    EXPECT_EQ(fresh.cookies().count("varneth_session"), 0u);
    EXPECT_EQ(fresh.Get("/").status, 303);
  }
}

TEST_F(WebTest, MarkupTypedAsAUserNameIsShownAsText) {
  Browser browser(port());
  browser.Get("/login");
  const std::string name = "\"><script>alert(1)</script><b x=\"";
  const HttpReply reply = browser.Post("/login", {{"username", name},
                                                  {"password", "falsch-123"},
                                                  {"csrf", browser.csrf()}});
  EXPECT_EQ(reply.status, 200);
  EXPECT_THAT(reply.body,
              HasSubstr("value=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/"
                        "script&gt;&lt;b x=&quot;\""));
  EXPECT_THAT(reply.body, Not(HasSubstr("<script")));
  EXPECT_THAT(reply.body, Not(HasSubstr("<b x")));
}

TEST_F(WebTest, LogoutEndsTheSessionOnTheServer) {
  Browser browser = LoggedIn();
  // Remembered before logging out, because the logout reply removes the cookie from the browser.
  const std::string id = browser.cookies()["varneth_session"];
  // A logout without the token must be refused and must leave the session alive, which the next
  // request for the home page shows.
  const HttpReply refused = browser.Post("/logout", {});
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(browser.Get("/").status, 200);

  const HttpReply out = browser.Post("/logout", {{"csrf", browser.csrf()}});
  EXPECT_EQ(out.status, 303);
  EXPECT_EQ(out.Header("location"), "/login");
  EXPECT_EQ(browser.cookies().count("varneth_session"), 0u);
  // The old id, sent again, is worth nothing.
  browser.cookies()["varneth_session"] = id;
  // Clearing the cookie in the browser would not be enough: the server itself has to have
  // forgotten the id, so the same id now leads to the login page.
  EXPECT_EQ(browser.Get("/").status, 303);
  EXPECT_EQ(browser.Get("/").Header("location"), "/login");
}

TEST_F(WebTest, SecureCookiesOnlyWhenAsked) {
  // Replaces the server that SetUp started, so the browser below is created after it.
  Start({"--secure-cookies"});
  Browser browser(port());
  browser.Get("/login");
  const HttpReply login = browser.Post("/login", {{"username", "张三1"},
                                                  {"password", kPassword},
                                                  {"csrf", browser.csrf()}});
  for (const std::string& cookie : login.Headers("set-cookie")) {
    EXPECT_THAT(cookie, HasSubstr("; HttpOnly; SameSite=Strict"));
    EXPECT_THAT(cookie, HasSubstr("; Secure"));
  }
  // The loop above passes on an empty list, so this line requires that there was at least one
  // cookie to look at.
  EXPECT_FALSE(login.Headers("set-cookie").empty());
}

// ---- Sessions end when the account changes. ----

TEST_F(WebTest, ChangedPasswordInTheSettingEndsSessions) {
  Browser browser = LoggedIn();
  Browser other = LoggedIn("李四1");
  // Both sessions are open when the file changes. The session of 张三1 must end at its next request,
  // while that of 李四1 goes on because its line in the file is unchanged.
  SetZhangPassword(kOtherPassword);
  EXPECT_EQ(browser.Get("/").status, 303);
  EXPECT_EQ(other.Get("/").status, 200);
  EXPECT_FALSE(Browser(port()).LogIn("张三1", kPassword));
  EXPECT_TRUE(Browser(port()).LogIn("张三1", kOtherPassword));
}

TEST_F(WebTest, RemovedAccountEndsItsSessions) {
  Browser browser = LoggedIn();
  // The new file holds no line for 张三1 at all. Both the home page and a paper that is still on
  // disk must then redirect instead of being served.
  ASSERT_TRUE(WriteFile(dir_.path() + "/accounts.conf",
                        "李四1 junior " + FixtureHash(kPassword) + "\n"));
  EXPECT_EQ(browser.Get("/").status, 303);
  EXPECT_EQ(browser.Get("/papers/20261220_080000").status, 303);
}

// ---- Every POST carries the session's token. ----

TEST_F(WebTest, PostsWithoutTheSessionTokenAreForbiddenAndDoNothing) {
  // Each target is posted to twice, first with no token and then with a token that is valid for
  // another session. The second case shows that a token is tied to its session and not merely
  // known to the server.
  Browser browser = LoggedIn();
  Browser other = LoggedIn("李四1");
  const std::vector<std::string> targets = {"/logout", "/password", "/compose",
                                            "/recipes"};
  for (const std::string& target : targets) {
    // The fields are those of a valid password change, so for /password nothing but the token is
    // wrong. The other targets get the same fields, and the 403 has to come before their contents
    // matter.
    EXPECT_EQ(browser
                  .Post(target, {{"old", kPassword},
                                 {"new", kOtherPassword},
                                 {"new2", kOtherPassword}})
                  .status,
              403)
        << target;
    // Another session's token is no token for this one.
    EXPECT_EQ(browser
                  .Post(target, {{"csrf", other.csrf()},
                                 {"old", kPassword},
                                 {"new", kOtherPassword},
                                 {"new2", kOtherPassword}})
                  .status,
              403)
        << target;
  }
  // Had one of the refused posts worked, the session would be gone or the old password would no
  // longer log in; these two lines rule out both.
  EXPECT_EQ(browser.Get("/").status, 200);
  EXPECT_TRUE(Browser(port()).LogIn("张三1", kPassword));
}

TEST_F(WebTest, PostWithoutSessionIsForbidden) {
  Browser browser(port());
  // Without a session a POST is refused with 403, while a GET of the same page is redirected with
  // 303.
  EXPECT_EQ(browser.Post("/password", {{"csrf", "x"}}).status, 403);
  EXPECT_EQ(browser.Get("/password").status, 303);
}

// ---- Password page. ----

TEST_F(WebTest, PasswordChangeChecksOldAndRepeatedNewAndEndsOtherSessions) {
  Browser browser = LoggedIn();
  // A second session of the same account; it must end when the password is changed through the
  // first one.
  Browser elsewhere = LoggedIn();
  struct Case {
    std::string old_password, new_password, repeated, message;
  };
  // Each row breaks one rule: a wrong old password, a repetition that differs in its last
  // character, a password of four characters, and one with a blank in it. The message is checked
  // as well as the status, so a refusal for another reason fails the test.
  const std::vector<Case> refusals = {
      {"falsch-123", kOtherPassword, kOtherPassword, "原密码不正确"},
      {kPassword, kOtherPassword, "anderes-8", "两次输入的新密码不一致"},
      {kPassword, "kurz", "kurz", "密码太短"},
      {kPassword, "mit leer", "mit leer", "空白"},
  };
  for (const Case& c : refusals) {
    const HttpReply reply = browser.Post("/password", {{"csrf", browser.csrf()},
                                                       {"old", c.old_password},
                                                       {"new", c.new_password},
                                                       {"new2", c.repeated}});
    EXPECT_EQ(reply.status, 422) << c.message;
    EXPECT_THAT(reply.body, HasSubstr(c.message));
  }
  // Comparing the whole file shows that none of the refusals wrote anything, not even a new hash
  // of the same password.
  EXPECT_EQ(ReadFile(dir_.path() + "/accounts.conf"),
            AccountsText(zhang_hash_));

  const HttpReply done = browser.Post("/password", {{"csrf", browser.csrf()},
                                                    {"old", kPassword},
                                                    {"new", kOtherPassword},
                                                    {"new2", kOtherPassword}});
  EXPECT_EQ(done.status, 200);
  EXPECT_THAT(done.body, HasSubstr("密码已修改"));
  // The session that made the change stays logged in, and the other session of the same account is
  // ended.
  EXPECT_EQ(browser.Get("/").status, 200);
  EXPECT_EQ(elsewhere.Get("/").status, 303);
  EXPECT_FALSE(Browser(port()).LogIn("张三1", kPassword));
  EXPECT_TRUE(Browser(port()).LogIn("张三1", kOtherPassword));
  // The server rewrites the file for one teacher, and the other teacher's line has to survive it.
  EXPECT_THAT(ReadFile(dir_.path() + "/accounts.conf"),
              HasSubstr("李四1 junior"));
  EXPECT_THAT(server_->log(), HasSubstr("修改密码 用户 张三1"));
}

// ---- Rate limits. ----

TEST_F(WebTest, FiveFailuresForOneNameLockThatNameOnly) {
  // Every attempt comes from a new browser without old cookies, so the count has to be kept on the
  // server by name.
  for (int i = 0; i < 5; ++i) {
    Browser browser(port());
    EXPECT_FALSE(browser.LogIn("张三1", "falsch-123"));
  }
  Browser browser(port());
  browser.Get("/login");
  // The password is right this time; the lock must answer before that helps.
  const HttpReply locked = browser.Post("/login", {{"username", "张三1"},
                                                   {"password", kPassword},
                                                   {"csrf", browser.csrf()}});
  EXPECT_EQ(locked.status, 429);
  EXPECT_THAT(locked.body, HasSubstr("10 分钟后再试"));
  const int retry = std::stoi(locked.Header("retry-after"));
  // Ten minutes are 600 seconds. The lower bound leaves room for the seconds that pass between the
  // fifth failure and this request, so 595 passes and 590 does not.
  EXPECT_GT(retry, 590);
  EXPECT_LE(retry, 600);
  EXPECT_EQ(browser.cookies().count("varneth_session"), 0u);
  // Same address, other name: five failures lock the name but not the address.
  EXPECT_TRUE(Browser(port()).LogIn("李四1", kPassword));
}

TEST_F(WebTest, HundredFailuresFromOneAddressLockThatAddress) {
  // Each attempt uses a different name, 猜测0 to 猜测99, so no name comes near its own limit of five
  // and only the count for the address can grow to 100.
  for (int i = 0; i < 100; ++i) {
    Browser browser(port());
    EXPECT_FALSE(browser.LogIn("猜测" + std::to_string(i), "falsch-123"));
  }
  Browser browser(port());
  browser.Get("/login");
  // A name without failures and its right password are still refused, so the lock can only come
  // from the address.
  const HttpReply locked = browser.Post("/login", {{"username", "李四1"},
                                                   {"password", kPassword},
                                                   {"csrf", browser.csrf()}});
  EXPECT_EQ(locked.status, 429);
  EXPECT_FALSE(locked.Header("retry-after").empty());
}

TEST_F(WebTest, BehindAProxyEachClientAddressIsCountedOnItsOwn) {
  Start({"--behind-proxy"});
  for (int i = 0; i < 100; ++i) {
    Browser browser(port());
    // Every connection comes from the loopback address, so the header is what tells the clients
    // apart when the server runs with --behind-proxy.
    browser.AddHeader("X-Real-IP: 10.1.1.1");
    EXPECT_FALSE(browser.LogIn("猜测" + std::to_string(i), "falsch-123"));
  }
  Browser same(port());
  same.AddHeader("X-Real-IP: 10.1.1.1");
  same.Get("/login");
  EXPECT_EQ(same.Post("/login", {{"username", "李四1"},
                                 {"password", kPassword},
                                 {"csrf", same.csrf()}})
                .status,
            429);
  Browser other(port());
  other.AddHeader("X-Real-IP: 10.1.1.2");
  EXPECT_TRUE(other.LogIn("李四1", kPassword));
  EXPECT_THAT(server_->log(), HasSubstr("登录成功 用户 李四1 地址 10.1.1.2"));
  // A header that is no address counts as the proxy's own address.
  Browser odd(port());
  odd.AddHeader("X-Real-IP: not-an-address");
  EXPECT_TRUE(odd.LogIn("李四1", kPassword));
  EXPECT_THAT(server_->log(), HasSubstr("登录成功 用户 李四1 地址 127.0.0.1"));
}

TEST_F(WebTest, WithoutTheProxyOptionTheHeaderIsIgnored) {
  Browser browser(port());
  browser.AddHeader("X-Real-IP: 10.1.1.1");
  EXPECT_TRUE(browser.LogIn("李四1", kPassword));
  EXPECT_THAT(server_->log(), HasSubstr("登录成功 用户 李四1 地址 127.0.0.1"));
  // Anyone can send this header to a server without a proxy, so its value must not reach the log
  // as an address.
  EXPECT_THAT(server_->log(), Not(HasSubstr("10.1.1.1")));
}

// ---- Papers. ----

TEST_F(WebTest, PaperPageShowsSchoolNotation) {
  Browser browser = LoggedIn("李四1");
  const HttpReply page = browser.Get(std::string("/papers/") + kJuniorStamp);
  EXPECT_EQ(page.status, 200);
  // Covers the translation from the stored text: sqrt(42) becomes a root with its radicand, 5^2 a
  // superscript and the question mark a blank. The next check does the same for * and ×.
  EXPECT_THAT(page.body,
              HasSubstr("√<span class=\"radicand\">42</span> + 5<sup>2</sup> = "
                        "<span class=\"blank\"></span>"));
  EXPECT_THAT(page.body, HasSubstr("√<span class=\"radicand\">8</span> × 3"));
  EXPECT_THAT(page.body, Not(HasSubstr("答案：")));
}

TEST_F(WebTest, AnswerSwitchShowsTheEvaluatorsAnswers) {
  Browser browser = LoggedIn("李四1");
  const HttpReply page =
      browser.Get(std::string("/papers/") + kJuniorStamp + "?answers=1");
  EXPECT_EQ(page.status, 200);
  // 25 + √42 and 6√2, as varneth-papers answers gives them.
  EXPECT_THAT(page.body,
              HasSubstr("答案：25 + √<span class=\"radicand\">42</span> ≈ "
                        "31.48"));
  EXPECT_THAT(page.body,
              HasSubstr("答案：6√<span class=\"radicand\">2</span> ≈ 8.49"));
  EXPECT_THAT(page.body, HasSubstr("隐藏答案"));
}

TEST_F(WebTest, ComposedPaperShowsSectionsPointsAndEscapedTitle) {
  Browser browser = LoggedIn();
  const HttpReply page = browser.Get(std::string("/papers/") + kComposedStamp);
  EXPECT_EQ(page.status, 200);
  EXPECT_THAT(page.body, HasSubstr("<h2>一、口算（每题2分，共4分）</h2>"));
  EXPECT_THAT(page.body, HasSubstr("<h2>二、有余数的除法</h2>"));
  EXPECT_THAT(page.body, HasSubstr("12 ÷ 4 = <span class=\"blank\">"));
  EXPECT_THAT(page.body, HasSubstr("3.</span>"));
  EXPECT_THAT(page.body, HasSubstr(" B卷"));
  EXPECT_THAT(page.body,
              HasSubstr("&lt;script&gt;alert(1)&lt;/script&gt;口算"));
  EXPECT_THAT(page.body, Not(HasSubstr("<script>")));
  EXPECT_THAT(browser.Get("/").body, Not(HasSubstr("<script>")));
}

TEST_F(WebTest, TeacherReachesOnlyOwnPapers) {
  Browser browser = LoggedIn();
  // Another teacher's paper as page and as PDFs, the stored .txt of an own paper, paths that climb
  // out with encoded and plain dots, a stamp with the letter O in place of a zero, a trailing
  // slash, an empty name, a stamp with one digit too many, and a path that does not exist.
  const std::vector<std::string> targets = {
      std::string("/papers/") + kJuniorStamp,
      std::string("/papers/") + kJuniorStamp + ".pdf",
      std::string("/papers/") + kJuniorStamp + "-key.pdf",
      "/papers/20261220_080000.txt",
      "/papers/..%2F..%2Faccounts.conf",
      "/papers/../../accounts.conf",
      "/papers/2026122O_080000",
      "/papers/20261220_080000/",
      "/papers/",
      "/papers/20261220_0800001",
      "/nothing-here",
  };
  for (const std::string& target : targets) {
    const HttpReply reply = browser.Get(target);
    // Another teacher's paper gets the same 404 as a path that does not exist, so the reply does
    // not tell that the paper is there.
    EXPECT_EQ(reply.status, 404) << target;
    EXPECT_THAT(reply.body, Not(HasSubstr("%PDF"))) << target;
    EXPECT_THAT(reply.body, Not(HasSubstr("argon2"))) << target;
  }
}

// A path kept as sent (as curl --path-as-is sends it) that climbs out of
// the teacher's directory names no paper, whatever route it reaches.
TEST_F(WebTest, DotDotPathsToAnotherTeachersPaperAreNotFound) {
  Browser browser = LoggedIn();
  const std::string cookie =
      "Cookie: varneth_session=" + browser.cookies()["varneth_session"];
  const std::string other = std::string("../lisi1/") + kJuniorStamp;
  for (const std::string& target :
       {"/papers/" + other + "?answers=1", "/papers/" + other,
        "/papers/" + other + ".pdf", "/papers/" + other + "-key.pdf",
        "/papers/./../lisi1/" + std::string(kJuniorStamp),
        "/papers/%2E%2E/lisi1/" + std::string(kJuniorStamp)}) {
    const HttpReply reply =
        SendRaw(port(), "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + cookie +
                            "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(reply.status, 404) << target;
    EXPECT_THAT(reply.body, Not(HasSubstr("radicand"))) << target;
    EXPECT_THAT(reply.body, Not(HasSubstr("答案："))) << target;
    EXPECT_THAT(reply.body, Not(HasSubstr("%PDF"))) << target;
  }
}

TEST_F(WebTest, MarkupInAPapersTitleAndHeadingsIsShownAsText) {
  constexpr char kStamp[] = "20261223_090000";
  ASSERT_TRUE(WriteFile(
      dir_.path() + "/exams/zhangsan1/" + kStamp + ".txt",
      std::string("用户名: 张三1 (zhangsan1)\n生成时间: ") + kStamp +
          "\n题目数量: 1\n方案: 口算<img src=x>\n学段: 小学\n版本: A\n"
          "种子: 1\n版式: 试卷\n纸张: A4\n"
          "==============================\n\n"
          "一、口算<img src=x onerror=alert(1)>（每题2分，共2分）\n\n"
          "第1题: 3 + 5 = ?\n\n"));
  Browser browser = LoggedIn();
  for (const std::string& target :
       {std::string("/papers/") + kStamp, std::string("/")}) {
    const HttpReply page = browser.Get(target);
    ASSERT_EQ(page.status, 200) << target;
    EXPECT_THAT(page.body, HasSubstr("口算&lt;img src=x&gt;")) << target;
    EXPECT_THAT(page.body, Not(HasSubstr("<img"))) << target;
  }
  EXPECT_THAT(browser.Get(std::string("/papers/") + kStamp).body,
              HasSubstr("<h2>一、口算&lt;img src=x onerror=alert(1)&gt;"
                        "（每题2分，共2分）</h2>"));
}

TEST_F(WebTest, DownloadsAreThePrintProgramsPdfs) {
  Browser browser = LoggedIn();
  // A console paper has no title: it is named by its level.
  const std::vector<std::pair<std::string, std::string>> names = {
      {std::string(kConsoleStamp) + ".pdf",
       "attachment; filename=\"paper_20261220_080000.pdf\"; "
       "filename*=UTF-8''%E5%B0%8F%E5%AD%A6%E8%AF%95%E5%8D%B7.pdf"},
      {std::string(kConsoleStamp) + "-key.pdf",
       "attachment; filename=\"paper_20261220_080000-key.pdf\"; "
       "filename*=UTF-8''%E5%B0%8F%E5%AD%A6%E8%AF%95%E5%8D%B7%20%E5%8F%82%E8%"
       "80%83%E7%AD%94%E6%A1%88.pdf"}};
  for (const auto& [name, disposition] : names) {
    const HttpReply pdf = browser.Get("/papers/" + name);
    EXPECT_EQ(pdf.status, 200) << server_->log();
    EXPECT_EQ(pdf.Header("content-type"), "application/pdf");
    EXPECT_EQ(pdf.body.substr(0, 5), "%PDF-");
    EXPECT_EQ(pdf.Header("content-disposition"), disposition);
  }
  // Nothing is written beside the papers.
  EXPECT_EQ(testing_support::ListDirectory(dir_.path() + "/exams/zhangsan1"),
            (std::vector<std::string>{std::string(kConsoleStamp) + ".txt",
                                      std::string(kComposedStamp) + ".txt"}));
}

// A composed paper whose questions only the evaluator of the composed
// notation answers: the unknown operand, brackets and a remainder.
constexpr char kNotationStamp[] = "20261222_101010";

// The expected answers are worked out from these lines: □ + 5 = 12 gives 7, (3 + 5) * 2 gives 16,
// and 17 / 5 gives 3 remainder 2.
std::string NotationPaper() {
  return std::string("用户名: 张三1 (zhangsan1)\n生成时间: ") + kNotationStamp +
         "\n题目数量: 3\n方案: 三年级练习\n学段: 小学\n版本: A\n"
         "种子: 7\n版式: 试卷\n纸张: A4\n"
         "==============================\n\n"
         "一、填空（每题2分，共4分）\n\n第1题: □ + 5 = 12\n\n"
         "第2题: (3 + 5) * 2 = ?\n\n"
         "二、有余数的除法\n\n第3题: 17 / 5 = ?……?\n\n";
}

class ComposedPaperTest : public WebTest {
 protected:
  // The base fixture must run first, since it creates the teacher's directory. The paper is
  // therefore added while the server is already running, and the tests need it to be found without
  // a restart.
  void SetUp() override {
    WebTest::SetUp();
    ASSERT_TRUE(
        WriteFile(dir_.path() + "/exams/zhangsan1/" + kNotationStamp + ".txt",
                  NotationPaper()));
  }

  // What `varneth-papers print 张三1 <stamp> [option] -o -` writes, run in
  // the server's directory.
  std::string Printed(const std::string& option) const {
    std::vector<std::string> argv = {VARNETH_PAPERS_BINARY, "print", "张三1",
                                     kNotationStamp};
    // An empty option is left out entirely, because an empty string would reach the program as an
    // argument of its own.
    if (!option.empty()) argv.push_back(option);
    argv.insert(argv.end(), {"-o", "-"});
    const testing_support::ProcessResult result =
        testing_support::RunProcess(argv, "", dir_.path());
    // EXPECT, since a function that returns a value cannot use ASSERT; on failure the caller gets
    // whatever was printed, and its comparison will most likely fail too.
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out;
  }
};

TEST_F(ComposedPaperTest, AnswerSwitchAnswersUnknownsBracketsAndRemainders) {
  Browser browser = LoggedIn();
  const std::string path = std::string("/papers/") + kNotationStamp;
  const HttpReply hidden = browser.Get(path);
  ASSERT_EQ(hidden.status, 200);
  // The unknown and a remainder's parts are brackets, as a school writes
  // them.
  EXPECT_THAT(hidden.body, HasSubstr("（　　） + 5 = 12"));
  EXPECT_THAT(hidden.body, HasSubstr("17 ÷ 5 = （　　）……（　　）"));
  EXPECT_THAT(hidden.body, Not(HasSubstr("?……")));
  EXPECT_THAT(hidden.body, Not(HasSubstr("□")));
  EXPECT_THAT(hidden.body, HasSubstr("(3 + 5) × 2 = <span class=\"blank\">"));
  EXPECT_THAT(hidden.body, Not(HasSubstr("答案：")));
  const HttpReply shown = browser.Get(path + "?answers=1");
  ASSERT_EQ(shown.status, 200);
  for (const char* answer : {"答案：7<", "答案：16<", "答案：3……2<"}) {
    EXPECT_THAT(shown.body, HasSubstr(answer)) << shown.body;
  }
  EXPECT_THAT(shown.body, Not(HasSubstr("无法")));
}

TEST_F(ComposedPaperTest, PaperPageAndListOfferEveryDownload) {
  Browser browser = LoggedIn();
  const std::string pages[] = {"/", std::string("/papers/") + kNotationStamp};
  for (const std::string& page : pages) {
    const HttpReply reply = browser.Get(page);
    ASSERT_EQ(reply.status, 200) << page;
    for (const std::string& link :
         {std::string(".pdf\">学生卷 PDF"), std::string("-key.pdf\">答案 PDF"),
          std::string("-teacher.pdf\">教师版 PDF"),
          std::string(".docx\">Word 文件")}) {
      // The link text follows the stamp directly, so the student link ".pdf" cannot be satisfied
      // by "-key.pdf" or "-teacher.pdf".
      EXPECT_THAT(reply.body, HasSubstr(std::string("href=\"/papers/") +
                                        kNotationStamp + link))
          << page;
    }
  }
}

// One download: the ending of its address, the print option that makes the same file, and the
// headers expected with it. The disposition is given without the file name, which the test adds.
struct DownloadCase {
  std::string suffix;
  std::string option;  // of the print command
  std::string content_type;
  std::string disposition;
};

TEST_F(ComposedPaperTest, EachDownloadIsWhatThePrintProgramMakes) {
  Browser browser = LoggedIn();
  // Named by the paper's title and edition (the paper has no versions).
  const DownloadCase cases[] = {
      {".pdf", "", "application/pdf",
       "attachment; filename=\"paper_20261222_101010.pdf\"; "
       "filename*=UTF-8''%E4%B8%89%E5%B9%B4%E7%BA%A7%E7%BB%83%E4%B9%A0.pdf"},
      {"-key.pdf", "--key", "application/pdf",
       "attachment; filename=\"paper_20261222_101010-key.pdf\"; "
       "filename*=UTF-8''%E4%B8%89%E5%B9%B4%E7%BA%A7%E7%BB%83%E4%B9%A0%20%E5%"
       "8F%82%E8%80%83%E7%AD%94%E6%A1%88.pdf"},
      {"-teacher.pdf", "--teacher", "application/pdf",
       "attachment; filename=\"paper_20261222_101010-teacher.pdf\"; "
       "filename*=UTF-8''%E4%B8%89%E5%B9%B4%E7%BA%A7%E7%BB%83%E4%B9%A0%20%E6%"
       "95%99%E5%B8%88%E7%89%88.pdf"},
      {".docx", "--docx",
       "application/"
       "vnd.openxmlformats-officedocument.wordprocessingml.document",
       "attachment; filename=\"paper_20261222_101010.docx\"; "
       "filename*=UTF-8''%E4%B8%89%E5%B9%B4%E7%BA%A7%E7%BB%83%E4%B9%A0.docx"},
  };
  for (const DownloadCase& c : cases) {
    const std::string name = kNotationStamp + c.suffix;
    SCOPED_TRACE(name);
    const HttpReply reply = browser.Get("/papers/" + name);
    ASSERT_EQ(reply.status, 200) << server_->log();
    EXPECT_EQ(reply.Header("content-type"), c.content_type);
    EXPECT_EQ(reply.Header("content-disposition"), c.disposition);
    EXPECT_FALSE(reply.body.empty());
    EXPECT_TRUE(reply.body == Printed(c.option))
        << reply.body.size() << " bytes differ from the print program's";
  }
  // The teacher's edition has the evaluator's answers in its blanks (and
  // the result of the question worked out step by step under it).
  ScopedTempDir scratch(false);
  const std::string teacher = scratch.path() + "/teacher.pdf";
  ASSERT_TRUE(WriteFile(
      teacher,
      browser.Get(std::string("/papers/") + kNotationStamp + "-teacher.pdf")
          .body));
  std::string text = pdf_check::Text(teacher);
  std::erase(text, ' ');
  for (const char* line : {"（教师版）", "1．（7）+5=12", "2．(3+5)×2", "=16",
                           "3．17÷5=（3）……（2）"}) {
    EXPECT_THAT(text, HasSubstr(line));
  }
  // The Word file is a package whose document holds every question.
  const std::string document = docx_check::ZipEntry(
      browser.Get(std::string("/papers/") + kNotationStamp + ".docx").body,
      "word/document.xml");
  EXPECT_THAT(document, HasSubstr("有余数的除法"));
  // Nothing is written beside the papers.
  EXPECT_EQ(
      testing_support::ListDirectory(dir_.path() + "/exams/zhangsan1").size(),
      3u);
}

TEST_F(ComposedPaperTest, AnotherTeacherGetsNotFoundForEveryDownload) {
  Browser browser = LoggedIn("李四1");
  for (const char* suffix :
       {"", "?answers=1", ".pdf", "-key.pdf", "-teacher.pdf", ".docx"}) {
    const std::string target =
        std::string("/papers/") + kNotationStamp + suffix;
    const HttpReply reply = browser.Get(target);
    EXPECT_EQ(reply.status, 404) << target;
    EXPECT_THAT(reply.body, Not(HasSubstr("%PDF"))) << target;
    // These four bytes begin a ZIP package, which is what a .docx is, as %PDF begins a PDF.
    EXPECT_THAT(reply.body, Not(HasSubstr("PK\x03\x04"))) << target;
    EXPECT_THAT(reply.body, Not(HasSubstr("有余数的除法"))) << target;
  }
  // Nor are they in the other teacher's list.
  EXPECT_THAT(browser.Get("/").body, Not(HasSubstr(kNotationStamp)));
}

// A paper is read by the rules of varneth-papers: a link in a teacher's
// directory that leads out of it (to another teacher's paper) is no paper
// of theirs, one that stays in it is, and a file larger than a paper can
// be (a sparse 768 MiB one, say) is never read.
TEST_F(WebTest, PapersAreReadByTheRulesOfThePapersTool) {
  const std::string zhang = dir_.path() + "/exams/zhangsan1/";
  constexpr char kLinkOut[] = "20261224_080000";
  constexpr char kLinkIn[] = "20261224_090000";
  constexpr char kHuge[] = "20261224_100000";
  std::filesystem::create_symlink(
      std::string("../lisi1/") + kJuniorStamp + ".txt",
      zhang + kLinkOut + ".txt");
  std::filesystem::create_symlink(std::string(kConsoleStamp) + ".txt",
                                  zhang + kLinkIn + ".txt");
  {
    std::FILE* huge = std::fopen((zhang + kHuge + ".txt").c_str(), "w");
    ASSERT_NE(huge, nullptr);
    std::fclose(huge);
    std::filesystem::resize_file(zhang + kHuge + ".txt", 768ull << 20);
  }
  Browser browser = LoggedIn();
  const std::string home = browser.Get("/").body;
  EXPECT_THAT(home, HasSubstr(std::string("/papers/") + kLinkIn + "\""));
  EXPECT_THAT(home, HasSubstr(std::string("/papers/") + kConsoleStamp + "\""));
  EXPECT_THAT(home, Not(HasSubstr(kLinkOut)));
  EXPECT_THAT(home, Not(HasSubstr(kHuge)));
  EXPECT_EQ(browser.Get(std::string("/papers/") + kLinkIn).status, 200);
  for (const std::string stamp : {kLinkOut, kHuge}) {
    for (const std::string suffix : {"", "?answers=1", ".pdf", "-key.pdf"}) {
      const HttpReply reply = browser.Get("/papers/" + stamp + suffix);
      EXPECT_EQ(reply.status, 404) << stamp << suffix;
      EXPECT_THAT(reply.body, Not(HasSubstr("radicand"))) << stamp << suffix;
      EXPECT_THAT(reply.body, Not(HasSubstr("%PDF"))) << stamp << suffix;
    }
  }
  // The server never held the huge file.
  const std::string status =
      ReadFile("/proc/" + std::to_string(server_->pid()) + "/status");
  const std::size_t peak = status.find("VmHWM:");
  ASSERT_NE(peak, std::string::npos);
  EXPECT_LT(std::stol(status.substr(peak + 6)), 200 * 1024) << "KiB";
}

// ---- Composing. ----

TEST_F(WebTest, ComposeFormListsTheBuiltInRecipes) {
  Browser browser = LoggedIn();
  const HttpReply form = browser.Get("/compose");
  EXPECT_EQ(form.status, 200);
  EXPECT_THAT(form.body, HasSubstr("<option value=\"有余数的除法\">"));
  EXPECT_THAT(form.body, HasSubstr("name=\"versions\""));
  const HttpReply recipes = browser.Get("/recipes");
  EXPECT_THAT(recipes.body,
              HasSubstr("<span class=\"recipe-name\">表内乘法</span> <span "
                        "class=\"meta\">小学 · 二年级 · 50 题</span>"));
}

TEST_F(WebTest, ComposeSavesEveryVersionAndOpensTheFirst) {
  Browser browser = LoggedIn();
  browser.Get("/compose");
  const HttpReply composed =
      browser.Post("/compose", {{"recipe", "有余数的除法"},
                                {"versions", "2"},
                                {"csrf", browser.csrf()}});
  ASSERT_EQ(composed.status, 303) << composed.body;
  const std::string location = composed.Header("location");
  ASSERT_TRUE(location.starts_with("/papers/")) << location;
  const std::vector<std::string> files =
      testing_support::ListDirectory(dir_.path() + "/exams/zhangsan1");
  ASSERT_EQ(files.size(), 4u);
  const HttpReply first = browser.Get(location);
  EXPECT_EQ(first.status, 200);
  EXPECT_THAT(first.body, HasSubstr(" A卷"));
  EXPECT_THAT(first.body,
              HasSubstr("<h2>一、有余数的除法（每题5分，共100分）</h2>"));
  EXPECT_THAT(first.body, HasSubstr(" ÷ "));
  const std::string home = browser.Get("/").body;
  EXPECT_THAT(home, HasSubstr(" B卷"));
  EXPECT_THAT(server_->log(),
              HasSubstr("组卷 用户 张三1 地址 127.0.0.1 方案 有余数的除法"));
}

// The check box lets a drill repeat the teacher's saved questions: 10以内
// 加减法 has 90 questions, so a third paper of 40 is refused without it and
// composed with it.
TEST_F(WebTest, ComposeMayAllowRepeatsOfSavedPapers) {
  Browser browser = LoggedIn();
  EXPECT_THAT(browser.Get("/compose").body,
              HasSubstr("name=\"repeats\" value=\"1\"> 允许与已出过的题重复"));
  const auto compose = [&](bool repeats) {
    std::vector<std::pair<std::string, std::string>> form = {
        {"recipe", "10以内加减法"},
        {"versions", "1"},
        {"csrf", browser.csrf()}};
    if (repeats) form.emplace_back("repeats", "1");
    return browser.Post("/compose", form).status;
  };
  EXPECT_EQ(compose(false), 303);
  EXPECT_EQ(compose(false), 303);
  EXPECT_EQ(compose(false), 422);
  EXPECT_EQ(compose(true), 303);
}

TEST_F(WebTest, ComposeRefusalsSaveNothing) {
  Browser browser = LoggedIn();
  browser.Get("/compose");
  // An unknown recipe, a recipe name shaped like a path, a version count above and one below the
  // range, and one form each without the versions and without the recipe.
  const std::vector<std::vector<std::pair<std::string, std::string>>> forms = {
      {{"recipe", "没有的方案"}, {"versions", "1"}},
      {{"recipe", "../accounts.conf"}, {"versions", "1"}},
      {{"recipe", "有余数的除法"}, {"versions", "5"}},
      {{"recipe", "有余数的除法"}, {"versions", "0"}},
      {{"recipe", "有余数的除法"}},
      {{"versions", "1"}},
  };
  // Taken by value, because the token is appended to each form before it is sent; with a right
  // token the refusal must come from the other fields.
  for (auto form : forms) {
    form.emplace_back("csrf", browser.csrf());
    const HttpReply reply = browser.Post("/compose", form);
    EXPECT_EQ(reply.status, 422);
    EXPECT_THAT(reply.body, HasSubstr("class=\"error\""));
  }
  EXPECT_EQ(
      testing_support::ListDirectory(dir_.path() + "/exams/zhangsan1").size(),
      2u);
}

// ---- The teacher's own recipes. ----

TEST_F(WebTest, OwnRecipeIsCheckedSavedShownAndComposed) {
  Browser browser = LoggedIn();
  EXPECT_EQ(browser.Get("/recipes").status, 200);
  std::vector<std::pair<std::string, std::string>> form = {
      {"title", "我的口算"},    {"level", "primary"},
      {"layout", "exam"},       {"paper", "A4"},
      {"s1_heading", "加法"},   {"s1_count", "10"},
      {"s1_points", "3"},       {"s1_add", "1"},
      {"s1_operand_min", "50"}, {"s1_operand_max", "20"},
      {"csrf", browser.csrf()}};
  const HttpReply refused = browser.Post("/recipes", form);
  EXPECT_EQ(refused.status, 422);
  // The reader's message stands beside the operand range it concerns.
  // It names the range by the form's label, and stands at the top of the
  // page too, linking to the field.
  const std::size_t top =
      refused.body.find("<li><a href=\"#s1_operand\">第 1 节 运算数范围</a>：");
  const std::size_t field = refused.body.find("id=\"s1_operand\"");
  const std::size_t message = refused.body.find("第 1 节的运算数范围：");
  ASSERT_NE(top, std::string::npos) << refused.body;
  ASSERT_NE(field, std::string::npos);
  ASSERT_NE(message, std::string::npos);
  EXPECT_LT(top, refused.body.find("<form class=\"recipe\""));
  EXPECT_LT(field, message);
  EXPECT_LT(message, refused.body.find("class=\"field\"", field));
  EXPECT_THAT(refused.body, HasSubstr("value=\"我的口算\""));  // kept
  EXPECT_EQ(
      testing_support::ListDirectory(dir_.path() + "/exams/zhangsan1").size(),
      2u);

  form[8].second = "1";
  const HttpReply saved = browser.Post("/recipes", form);
  ASSERT_EQ(saved.status, 303) << saved.body;
  EXPECT_EQ(saved.Header("location"), "/recipes?id=1&saved=1");
  const HttpReply shown = browser.Get(saved.Header("location"));
  EXPECT_THAT(shown.body, HasSubstr("方案已保存"));
  EXPECT_EQ(shown.body.find("name=\"s1_heading\"",
                            shown.body.find("name=\"s1_heading\"") + 1),
            std::string::npos);  // one input per field
  EXPECT_THAT(shown.body, HasSubstr("name=\"s1_operand_min\" value=\"1\""));
  EXPECT_THAT(shown.body, HasSubstr("<a href=\"/recipes?id=1\">我的口算</a>"));

  EXPECT_THAT(browser.Get("/compose").body,
              HasSubstr("<optgroup label=\"我的方案\">\n"
                        "<option value=\"mine-1\">我的口算</option>"));
  const HttpReply composed = browser.Post(
      "/compose",
      {{"recipe", "mine-1"}, {"versions", "1"}, {"csrf", browser.csrf()}});
  ASSERT_EQ(composed.status, 303) << composed.body;
  const HttpReply paper = browser.Get(composed.Header("location"));
  EXPECT_THAT(paper.body, HasSubstr("<h1>我的口算</h1>"));
  EXPECT_THAT(paper.body, HasSubstr("一、加法（每题3分，共30分）"));

  // Another teacher neither sees nor composes it.
  Browser other = LoggedIn("李四1");
  EXPECT_EQ(other.Get("/recipes?id=1").status, 404);
  EXPECT_THAT(other.Get("/compose").body, Not(HasSubstr("mine-1")));
  EXPECT_EQ(other
                .Post("/compose", {{"recipe", "mine-1"},
                                   {"versions", "1"},
                                   {"csrf", other.csrf()}})
                .status,
            422);
  EXPECT_EQ(other
                .Post("/recipes",
                      {{"id", "1"}, {"s1_count", "5"}, {"csrf", other.csrf()}})
                .status,
            404);
}

// Refusals of the composer are shown without what only its command line
// needs: the recipe used up, composed again, says so without an option.
TEST_F(WebTest, ComposeRefusalsShowNoCommandLineWordsOrPaths) {
  Browser browser = LoggedIn();
  browser.Get("/recipes");
  const HttpReply saved = browser.Post("/recipes", {{"title", "三题"},
                                                    {"level", "primary"},
                                                    {"layout", "exam"},
                                                    {"paper", "A4"},
                                                    {"s1_heading", "加法"},
                                                    {"s1_count", "3"},
                                                    {"s1_add", "1"},
                                                    {"s1_operand_min", "1"},
                                                    {"s1_operand_max", "3"},
                                                    {"csrf", browser.csrf()}});
  ASSERT_EQ(saved.status, 303) << saved.body;
  HttpReply refused;
  for (int i = 0; i < 6; ++i) {
    refused = browser.Post(
        "/compose",
        {{"recipe", "mine-1"}, {"versions", "1"}, {"csrf", browser.csrf()}});
    if (refused.status != 303) break;
  }
  ASSERT_EQ(refused.status, 422) << refused.body;
  EXPECT_THAT(refused.body, HasSubstr("新题不够"));
  for (const char* word : {"--", "varneth", "exams/", ".toml", "用法"}) {
    EXPECT_THAT(refused.body, Not(HasSubstr(word))) << word;
  }
}

// The form of a recipe with every field of its most sections filled and
// the button pressed (the largest a browser sends) is read; one field more
// is not.
TEST_F(WebTest, TheLargestRecipeFormIsTakenOneFieldMoreIsNot) {
  Browser browser = LoggedIn();
  browser.Get("/recipes");
  ASSERT_EQ(browser
                .Post("/recipes", {{"title", "一节"},
                                   {"level", "primary"},
                                   {"s1_count", "5"},
                                   {"s1_add", "1"},
                                   {"csrf", browser.csrf()}})
                .status,
            303);
  // The form of recipe 1, every field of it, its one section's fields
  // given for every section the form may hold, and the save button.
  const std::string page = browser.Get("/recipes?id=1").body;
  const std::size_t form = page.find("<form class=\"recipe\"");
  ASSERT_NE(form, std::string::npos);
  const std::string body = page.substr(form, page.find("</form>", form) - form);
  std::vector<std::pair<std::string, std::string>> fields;
  std::set<std::string> names;
  for (std::size_t at = body.find(" name=\""); at != std::string::npos;
       at = body.find(" name=\"", at + 1)) {
    const std::size_t start = at + 7;
    const std::string name = body.substr(start, body.find('"', start) - start);
    if (name == "csrf" || name == "add_section" || name == "remove_section" ||
        !names.insert(name).second) {
      continue;
    }
    fields.emplace_back(name, name == "sections" ? "20" : "1");
    if (!name.starts_with("s1_")) continue;
    for (int section = 2; section <= 20; ++section) {
      fields.emplace_back("s" + std::to_string(section) + name.substr(2), "1");
    }
  }
  EXPECT_GE(names.size(), 65u);
  EXPECT_EQ(names.count("id"), 1u);
  EXPECT_EQ(names.count("save"), 1u);
  EXPECT_EQ(names.count("sections"), 1u);
  fields.emplace_back("csrf", browser.csrf());
  // Read, and checked by the recipe reader: its messages beside the
  // fields, every value kept.
  const HttpReply whole = browser.Post("/recipes", fields);
  EXPECT_EQ(whole.status, 422) << whole.body;
  EXPECT_THAT(whole.body, Not(HasSubstr("表单字段过多")));
  EXPECT_THAT(whole.body, HasSubstr("name=\"s20_heading\" value=\"1\""));
  fields.emplace_back("one_more", "1");
  const HttpReply more = browser.Post("/recipes", fields);
  EXPECT_EQ(more.status, 400);
  EXPECT_THAT(more.body, HasSubstr("表单字段过多"));
}

// ---- Headers, methods, forms. ----

TEST_F(WebTest, EveryResponseCarriesTheSecurityHeaders) {
  Browser browser = LoggedIn();
  // The list mixes a page, a style sheet, an error, a refused post, a redirect, a method that is
  // not allowed and a line that is not HTTP, because these replies may be built in different
  // places. Checks below use positions 2, 6 and 7, so add new requests at the end.
  const std::vector<HttpReply> replies = {
      browser.Get("/login"),
      browser.Get("/"),
      browser.Get("/static/style.css"),
      browser.Get("/nothing"),
      browser.Post("/logout", {}),
      Browser(port()).Get("/"),
      SendRaw(port(), "DELETE / HTTP/1.1\r\nHost: x\r\n\r\n"),
      SendRaw(port(), "GARBAGE\r\n\r\n"),
  };
  for (const HttpReply& reply : replies) {
    // Stops at a request that got no usable reply, before its headers are read.
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.Header("content-security-policy"), "default-src 'self'")
        << reply.status;
    EXPECT_EQ(reply.Header("x-content-type-options"), "nosniff");
    EXPECT_EQ(reply.Header("referrer-policy"), "same-origin");
    EXPECT_EQ(reply.Header("x-frame-options"), "DENY");
  }
  EXPECT_EQ(replies[2].Header("content-type"), "text/css; charset=utf-8");
  EXPECT_EQ(replies[6].status, 405);
  EXPECT_EQ(replies[7].status, 400);
}

TEST_F(WebTest, PagesHaveNoInlineScriptOrStyle) {
  Browser browser = LoggedIn();
  // The composed paper is among the pages because its title holds a script tag, which must not
  // come through as one.
  for (const std::string& target :
       {std::string("/"), std::string("/papers/") + kComposedStamp,
        std::string("/password"), std::string("/compose"),
        std::string("/recipes")}) {
    const HttpReply reply = browser.Get(target);
    EXPECT_EQ(reply.status, 200) << target;
    EXPECT_THAT(reply.body, Not(HasSubstr("<script"))) << target;
    EXPECT_THAT(reply.body, Not(HasSubstr("style="))) << target;
    EXPECT_THAT(reply.body, HasSubstr("name=\"viewport\"")) << target;
  }
}

TEST_F(WebTest, MalformedFormsAreRefused) {
  Browser browser = LoggedIn();
  // The raw requests carry a valid session, so a refusal must come from the form and not from a
  // missing login.
  const std::string cookie =
      "Cookie: varneth_session=" + browser.cookies()["varneth_session"] +
      "\r\n";
  struct Case {
    std::string content_type, body;
    int status;
  };
  // A wrong type, a type that merely begins like the right one, an escape that is not hexadecimal,
  // a field sent twice, and bytes that are not UTF-8. The first two bodies hold the right token,
  // so the type alone must stop them.
  const std::vector<Case> cases = {
      {"text/plain", "csrf=" + browser.csrf(), 415},
      {"application/x-www-form-urlencodedX", "csrf=" + browser.csrf(), 415},
      {"application/x-www-form-urlencoded", "csrf=%zz", 400},
      {"application/x-www-form-urlencoded",
       "csrf=" + browser.csrf() + "&csrf=" + browser.csrf(), 400},
      {"application/x-www-form-urlencoded", "csrf=%FF%FE", 400},
  };
  for (const Case& c : cases) {
    const HttpReply reply = SendRaw(
        port(), "POST /logout HTTP/1.1\r\nHost: x\r\n" + cookie +
                    "Content-Type: " + c.content_type + "\r\nContent-Length: " +
                    std::to_string(c.body.size()) + "\r\n\r\n" + c.body);
    EXPECT_EQ(reply.status, c.status) << c.body;
  }
  // All of the forms went to /logout, so a session that still works shows that none of them was
  // carried out.
  EXPECT_EQ(browser.Get("/").status, 200);
}

// ---- Limits. ----

TEST_F(WebTest, OversizedHeadAndBodyAreRefusedAndTheConnectionClosed) {
  // The filler of 17 * 1024 = 17408 bytes is refused and the one of 15 * 1024 = 15360 at the end
  // is served, so the limit for the head is held between the two.
  const HttpReply head =
      SendRaw(port(), "GET /login HTTP/1.1\r\nHost: x\r\nX-Fill: " +
                          std::string(17 * 1024, 'a') + "\r\n\r\n");
  EXPECT_EQ(head.status, 431);
  EXPECT_TRUE(head.closed);
  // 65 * 1024 = 66560 bytes, sent in full with a matching Content-Length, so the size and not a
  // broken length is the reason for 413.
  const std::string body(65 * 1024, 'a');
  const HttpReply big =
      SendRaw(port(),
              "POST /login HTTP/1.1\r\nHost: x\r\nContent-Type: "
              "application/x-www-form-urlencoded\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_EQ(big.status, 413);
  EXPECT_TRUE(big.closed);
  // Just inside the limits is served.
  const HttpReply fits =
      SendRaw(port(), "GET /login HTTP/1.1\r\nHost: x\r\nX-Fill: " +
                          std::string(15 * 1024, 'a') + "\r\n\r\n");
  EXPECT_EQ(fits.status, 200);
}

TEST_F(WebTest, SlowClientIsCutOffAfterTenSecondsOthersAreServed) {
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::socket slow(io);
  slow.connect({asio::ip::make_address("127.0.0.1"),
                static_cast<unsigned short>(port())});
  // The head stops in the middle of a header name and is never finished, so the server is left
  // waiting for the rest.
  asio::write(slow, asio::buffer(std::string("GET /login HTTP/1.1\r\nHo")));
  EXPECT_EQ(Browser(port()).Get("/login").status, 200);
  // Measured after the other browser was served, while the server's own time began earlier. The
  // wait seen here can thus be shorter than ten seconds, which the lower bound of eight allows
  // for.
  const auto start = std::chrono::steady_clock::now();
  char byte;
  boost::system::error_code error;
  // Blocks until the server sends something or closes. The expected end of file means that it
  // closed without sending a byte.
  slow.read_some(asio::buffer(&byte, 1), error);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(error, asio::error::eof);
  EXPECT_GE(waited, std::chrono::seconds(8));
  EXPECT_LE(waited, std::chrono::seconds(15));
}

TEST_F(WebTest, ConnectionsPastTheBoundAreClosedOthersStayServed) {
  Start({"--max-connections", "4"});
  namespace asio = boost::asio;
  asio::io_context io;
  // Declared after io so that the sockets are destroyed first; a socket must not outlive its
  // io_context.
  std::vector<std::unique_ptr<asio::ip::tcp::socket>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<asio::ip::tcp::socket>(io));
    held.back()->connect({asio::ip::make_address("127.0.0.1"),
                          static_cast<unsigned short>(port())});
  }
  // connect returns once the operating system has made the connection, which can be before the
  // server has taken it. The pause gives the server time to count all four.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const HttpReply refused = Browser(port()).Get("/login");
  // Past the bound there is no error page; the connection is closed without a reply.
  EXPECT_FALSE(refused.ok);
  // The held ones are served.
  asio::write(*held[0],
              asio::buffer(std::string("GET /login HTTP/1.1\r\nHost: x\r\n"
                                       "Connection: close\r\n\r\n")));
  boost::beast::flat_buffer buffer;
  boost::beast::http::response<boost::beast::http::string_body> response;
  boost::beast::http::read(*held[0], buffer, response);
  EXPECT_EQ(response.result_int(), 200u);
  // Destroying the sockets closes the connections, and after a pause for the server to notice, a
  // new client must be served again.
  held.clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Browser(port()).Get("/login").status, 200);
}

// ---- Framing, methods and targets. ----

// RFC 9112: a Transfer-Encoding that does not end in chunked, one beside a
// Content-Length, or one in HTTP/1.0 is answered 400 and the connection
// closed, so its bytes never pass for a second request.
TEST_F(WebTest, TransferEncodingNotFramedAsRfc9112SaysIsRefusedAndClosed) {
  const std::string smuggled = "GET /smuggled HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::vector<std::string> heads = {
      "POST /login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n",
      "POST /login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, gzip\r\n",
      "POST /login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
      "Transfer-Encoding: identity\r\n",
      "POST /login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
      "Content-Length: 5\r\n",
      "POST /login HTTP/1.0\r\nHost: x\r\nTransfer-Encoding: chunked\r\n",
  };
  for (const std::string& head : heads) {
    const HttpReply reply = SendRaw(port(), head + "\r\n" + smuggled);
    EXPECT_EQ(reply.status, 400) << head;
    EXPECT_TRUE(reply.closed) << head;
  }
  EXPECT_THAT(server_->log(), Not(HasSubstr("/smuggled")));
  // A body framed as chunked is read as the form it holds.
  Browser browser(port());
  browser.Get("/login");
  const std::string form =
      "username=%E5%BC%A0%E4%B8%891&password=" + std::string(kPassword) +
      "&csrf=" + browser.csrf();
  char size[16];
  std::snprintf(size, sizeof size, "%zx", form.size());
  const HttpReply chunked = SendRaw(
      port(), "POST /login HTTP/1.1\r\nHost: x\r\nCookie: varneth_login=" +
                  browser.cookies()["varneth_login"] +
                  "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                  "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                  size + "\r\n" + form + "\r\n0\r\n\r\n");
  EXPECT_EQ(chunked.status, 303);
}

// The bytes a raw request gets back until the server closes (at most five
// seconds).
std::string RawExchange(int port, const std::string& raw) {
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect(
      {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
  asio::write(socket, asio::buffer(raw));
  timeval timeout{5, 0};
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout,
             sizeof timeout);
  std::string got;
  char buffer[4096];
  boost::system::error_code error;
  for (;;) {
    const std::size_t n = socket.read_some(asio::buffer(buffer), error);
    if (error) break;
    got.append(buffer, n);
  }
  return got;
}

TEST_F(WebTest, HeadIsAnsweredAsGetWithoutItsBody) {
  const HttpReply get = SendRaw(port(),
                                "GET /static/style.css HTTP/1.1\r\n"
                                "Host: x\r\nConnection: close\r\n\r\n");
  ASSERT_EQ(get.status, 200);
  const std::string head =
      RawExchange(port(),
                  "HEAD /static/style.css HTTP/1.1\r\nHost: x\r\nConnection: "
                  "close\r\n\r\n");
  EXPECT_TRUE(head.starts_with("HTTP/1.1 200 OK\r\n")) << head;
  EXPECT_THAT(
      head,
      HasSubstr("Content-Length: " + std::to_string(get.body.size()) + "\r\n"));
  EXPECT_THAT(head, HasSubstr("Content-Type: text/css; charset=utf-8\r\n"));
  EXPECT_TRUE(head.ends_with("\r\n\r\n")) << head;  // and nothing after
  // A page of a teacher's is as its GET is: without a session, to login.
  EXPECT_THAT(RawExchange(port(),
                          "HEAD / HTTP/1.1\r\nHost: x\r\n"
                          "Connection: close\r\n\r\n"),
              HasSubstr("Location: /login\r\n"));
  EXPECT_THAT(server_->log(), HasSubstr("HEAD /static/style.css 200 "));
}

TEST_F(WebTest, AbsoluteFormTargetsAreAnsweredByTheirPath) {
  const std::string host = "http://127.0.0.1:" + std::to_string(port());
  const HttpReply login =
      SendRaw(port(), "GET " + host + "/login HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(login.status, 200);
  EXPECT_THAT(login.body, HasSubstr("name=\"username\""));
  const HttpReply root =
      SendRaw(port(), "GET HTTP://example.com HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(root.status, 303);
  EXPECT_EQ(root.Header("location"), "/login");
  Browser browser = LoggedIn();
  const HttpReply paper = SendRaw(
      port(), "GET " + host + "/papers/" + kConsoleStamp +
                  "?answers=1 HTTP/1.1\r\nHost: x\r\nCookie: varneth_session=" +
                  browser.cookies()["varneth_session"] + "\r\n\r\n");
  EXPECT_EQ(paper.status, 200);
  EXPECT_THAT(paper.body, HasSubstr("答案：56"));
}

TEST_F(WebTest, HelpNamesEveryOption) {
  const testing_support::ProcessResult help = testing_support::RunProcess(
      {VARNETH_WEB_BINARY, "--help"}, "", dir_.path());
  EXPECT_EQ(help.exit_code, 0);
  for (const char* option :
       {"--listen", "--secure-cookies", "--behind-proxy", "--max-connections",
        "--max-per-address", "--papers-per-hour", "--paper-quota", "--help",
        "--version"}) {
    EXPECT_THAT(help.out, HasSubstr(std::string("  ") + option)) << option;
  }
  const testing_support::ProcessResult wrong = testing_support::RunProcess(
      {VARNETH_WEB_BINARY, "--paper-quota", "0"}, "", dir_.path());
  EXPECT_EQ(wrong.exit_code, 2);
  EXPECT_THAT(wrong.err, HasSubstr("--paper-quota"));
}

// ---- The log and stopping. ----

TEST_F(WebTest, LogHasOneLinePerRequestAndNoSecrets) {
  Browser browser = LoggedIn();
  browser.Get("/papers/20261220_080000?answers=1");
  // A failed login with a password used nowhere else, so that the log can be searched for it.
  Browser(port()).LogIn("张三1", "geheim-777");
  const std::string log = server_->log();
  // The path is logged without its query, which is why "answers" must not appear further down.
  EXPECT_THAT(log, HasSubstr("GET /papers/20261220_080000 200 "));
  EXPECT_THAT(log, HasSubstr("POST /login 303 "));
  EXPECT_THAT(log, HasSubstr("登录成功 用户 张三1 地址 127.0.0.1"));
  EXPECT_THAT(log, HasSubstr("登录失败 用户 张三1 地址 127.0.0.1"));
  EXPECT_THAT(log, Not(HasSubstr("answers")));
  EXPECT_THAT(log, Not(HasSubstr(kPassword)));
  EXPECT_THAT(log, Not(HasSubstr("geheim-777")));
  EXPECT_THAT(log, Not(HasSubstr(browser.cookies()["varneth_session"])));
  EXPECT_THAT(log, Not(HasSubstr(browser.csrf())));
}

// What a client sends never forges or disguises a line of the log: a path
// is logged with every control, line or direction mark and byte that is
// not UTF-8 escaped, and a user name that matches no account (a forged
// line, a password typed in the wrong field) not at all, only its digest.
TEST_F(WebTest, LoggedTextsCannotForgeOrDisguiseLines) {
  SendRaw(port(), "GET /a%0Afake HTTP/1.1\r\nHost: x\r\n\r\n");
  SendRaw(port(),
          "GET /b\xC2\x9B"
          "c\xE2\x80\xAE"
          "d\xE2\x80\xA8"
          "e\xFF HTTP/1.1\r\nHost: x\r\n\r\n");
  Browser(port()).LogIn("x\nPOST /login 303", "falsch-123");
  Browser(port()).LogIn(kPassword, "falsch-123");
  Browser(port()).LogIn("张三1", "falsch-123");
  const std::string log = server_->log();
  EXPECT_THAT(log, Not(HasSubstr("\nfake")));
  EXPECT_THAT(log, Not(HasSubstr("\nPOST /login 303")));
  EXPECT_THAT(log, Not(HasSubstr("x\\x0APOST")));
  EXPECT_THAT(log, HasSubstr("GET /b\\xC2\\x9Bc\\xE2\\x80\\xAEd\\xE2\\x80\\xA8e"
                             "\\xFF 303 "));
  EXPECT_THAT(log, Not(HasSubstr(kPassword)));
  EXPECT_THAT(log, HasSubstr("登录失败 用户 张三1 地址 127.0.0.1"));
  // Two names without an account: two digests, each of the same form.
  std::size_t digests = 0;
  for (std::size_t at = log.find("登录失败 用户 #"); at != std::string::npos;
       at = log.find("登录失败 用户 #", at + 1)) {
    const std::string digest =
        log.substr(at + std::string("登录失败 用户 #").size(), 13);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), 12u) << digest;
    ++digests;
  }
  EXPECT_EQ(digests, 2u);
}

TEST_F(WebTest, SigtermEndsCleanlyWithAnIdleConnectionOpen) {
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::socket idle(io);
  // Connects and sends nothing, so the server holds an open connection when it is told to stop.
  idle.connect({asio::ip::make_address("127.0.0.1"),
                static_cast<unsigned short>(port())});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(server_->Stop(), 0);
  // Five seconds is less than the ten after which a silent client is cut off, so stopping must not
  // wait for that limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_THAT(server_->log(), HasSubstr("varneth-web 已停止"));
}

}  // namespace
