// WebApp::Handle in process, with the collaborators varneth-web wires up
// (the accounts setting, the papers, the templates of src/web/templates,
// the sessions, the login limits, the log) over a scratch directory: the
// whole answers of the main pages and refusals, and the route table's
// promise that its slow routes, and only they, run on the server's pools
// of slow work.

#include "web/web_app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "accounts/password_hash.h"
#include "classes/class_store.h"
#include "test_support.h"
#include "web/command_composer.h"
#include "web/compose_pages.h"
#include "web/delete_pages.h"
#include "web/download_pages.h"
#include "web/http_server.h"
#include "web/login_limiter.h"
#include "web/page_renderer.h"
#include "web/paper_allowance.h"
#include "web/paper_downloads.h"
#include "web/paper_library.h"
#include "web/paper_view_pages.h"
#include "web/recipe_pages.h"
#include "web/session_store.h"
#include "web/teacher_recipes.h"
#include "web/web_accounts.h"
#include "web/web_log.h"
#include "web_client.h"

namespace {

using testing_support::CachedFixtureHash;
using testing_support::ListDirectory;
using testing_support::ReadFile;
using testing_support::ScopedTempDir;
using testing_support::WriteFile;
using Headers = std::vector<std::pair<std::string, std::string>>;

constexpr char kPassword[] = "richtig-8";
constexpr char kStamp[] = "20261221_090000";
// The login form's token as the test's browser holds it in its login
// cookie; the form then carries this one instead of a fresh random one.
const std::string kLoginToken(64, 'a');
const std::string kLoginCookie = "varneth_login=" + kLoginToken;
// What stands for the session's random CSRF token in an expected page.
constexpr char kCsrfMask[] = "<session-csrf>";
constexpr char kHtml[] = "text/html; charset=utf-8";

// 张三1's one saved paper, as the compose command writes it, with a title
// that is markup.
std::string Paper() {
  return std::string("用户名: 张三1 (zhangsan1)\n生成时间: ") + kStamp +
         "\n题目数量: 3\n方案: 口算<练习>\n学段: 小学\n版本: B\n版本数: "
         "2\n种子: 42\n"
         "版式: 试卷\n纸张: A4\n==============================\n\n"
         "一、口算（每题2分，共4分）\n\n第1题: 3 + 5 = ?\n\n"
         "第2题: 12 / 4 = ?\n\n二、有余数的除法\n\n第3题: 17 / 5 = ?……?\n\n";
}

// A console paper of 张三1's saved at `stamp`.
std::string PaperFormatPaper(const std::string& stamp) {
  return "用户名: 张三1 (zhangsan1)\n生成时间: " + stamp +
         "\n题目数量: 1\n==============================\n\n第1题: 3 + 4 = "
         "?\n\n";
}

// A whole page as templates/layout.mustache frames `main`; `bar` is what
// the header shows after the brand.
std::string Framed(const std::string& title, const std::string& bar,
                   const std::string& main) {
  return "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n"
         "<meta charset=\"utf-8\">\n<meta name=\"viewport\" "
         "content=\"width=device-width, initial-scale=1\">\n<title>" +
         title +
         " - Varneth</title>\n<link rel=\"stylesheet\" "
         "href=\"/static/style.css\">\n</head>\n<body>\n<header "
         "class=\"bar\">\n<a class=\"brand\" href=\"/\">Varneth 组卷</a>\n" +
         bar + "</header>\n<main>\n" + main + "\n</main>\n</body>\n</html>\n";
}

// The header of a page of nobody logged in, and of 张三1's pages.
constexpr char kNobodyBar[] = "\n";
constexpr char kZhangBar[] = R"(<nav>
<a href="/">我的试卷</a>
<a href="/compose">组卷</a>
<a href="/recipes">组卷方案</a>
<a href="/classes">我的班级</a>
<a href="/password">修改密码</a>
</nav>
<form class="logout" method="post" action="/logout">
<input type="hidden" name="csrf" value="<session-csrf>">
<span class="who">张三1（小学老师）</span>
<button type="submit">退出登录</button>
</form>
)";

// The login page, with `error` above the form (a whole line, or "") and
// `username` in its field.
std::string LoginPage(const std::string& error, const std::string& username,
                      const std::string& token) {
  return Framed("登录", kNobodyBar,
                "<h1>教师登录</h1>\n" + error +
                    "\n<form class=\"card\" method=\"post\" "
                    "action=\"/login\">\n<input type=\"hidden\" name=\"csrf\" "
                    "value=\"" +
                    token +
                    "\">\n<label for=\"username\">用户名</label>\n<input "
                    "id=\"username\" name=\"username\" "
                    "autocomplete=\"username\" required value=\"" +
                    username +
                    "\">\n<label for=\"password\">密码</label>\n<input "
                    "id=\"password\" name=\"password\" type=\"password\" "
                    "autocomplete=\"current-password\" required>\n<button "
                    "type=\"submit\">登录</button>\n</form>\n");
}

// A message page of 张三1's.
std::string MessagePage(const std::string& title, const std::string& text) {
  return Framed(title, kZhangBar,
                "<h1>" + title + "</h1>\n<p class=\"message\">" + text +
                    "</p>\n<p><a href=\"/\">返回首页</a></p>\n");
}

// The links to the downloads of the paper, as both pages show them.
constexpr char kDownloadLinks[] =
    R"(<a href="/papers/20261221_090000.pdf">学生卷 PDF</a> )"
    R"(<a href="/papers/20261221_090000-key.pdf">答案 PDF</a> )"
    R"(<a href="/papers/20261221_090000-teacher.pdf">教师版 PDF</a> )"
    R"(<a href="/papers/20261221_090000.docx">Word 文件</a> )";

// An answer as the test expects it whole.
struct Answer {
  int status;
  Headers headers;
  std::string body;
};

// varneth-web's objects, wired as web_main.cc wires them, in the working
// directory.
struct Site {
  explicit Site(std::FILE* log_file)
      : log(log_file),
        accounts("accounts.conf"),
        renderer(VARNETH_WEB_DATA_DIR),
        downloads(VARNETH_PAPERS_BINARY),
        composer(VARNETH_PAPERS_BINARY, &own_recipes,
                 VARNETH_RECIPES_SOURCE_DIR),
        download_pages(&renderer, &library, &downloads, &log),
        paper_pages(&renderer, &library, &download_pages, &composer),
        compose_pages(&renderer, &composer, &allowance, &log),
        recipe_pages(&renderer, &composer, &own_recipes, &log),
        delete_pages(&renderer, &library, &own_recipes, &log),
        class_pages(&renderer, &composer, &downloads, "varneth.sqlite3", &log),
        app({}, &accounts, &renderer,
            {&paper_pages, &download_pages, &compose_pages, &recipe_pages,
             &delete_pages, &class_pages},
            &sessions, &limiter, &log) {}

  WebLog log;
  WebAccounts accounts;
  PageRenderer renderer;
  PaperLibrary library;
  PaperDownloads downloads;
  TeacherRecipes own_recipes;
  CommandComposer composer;
  PaperAllowance allowance{PaperAllowance::Limits()};
  DownloadPages download_pages;
  PaperViewPages paper_pages;
  ComposePages compose_pages;
  RecipePages recipe_pages;
  DeletePages delete_pages;
  ClassPages class_pages;
  SessionStore sessions;
  LoginLimiter limiter;
  WebApp app;
};

WebRequest Get(const std::string& target, const std::string& cookie) {
  WebRequest request;
  request.method = "GET";
  const std::size_t question = target.find('?');
  request.path = target.substr(0, question);
  if (question != std::string::npos) {
    request.query = target.substr(question + 1);
  }
  request.cookie = cookie;
  request.peer_address = "127.0.0.1";
  return request;
}

WebRequest Post(const std::string& path, const std::string& body,
                const std::string& cookie) {
  WebRequest request = Get(path, cookie);
  request.method = "POST";
  request.content_type = "application/x-www-form-urlencoded";
  request.body = body;
  return request;
}

// The form of a login as 张三1 with `password`, carrying the login token.
std::string LoginForm(const std::string& password) {
  return "username=%E5%BC%A0%E4%B8%891&password=" + password +
         "&csrf=" + kLoginToken;
}

class WebAppTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PasswordHash::Init());
    ASSERT_TRUE(
        WriteFile("accounts.conf",
                  "张三1 primary " + CachedFixtureHash(kPassword) + "\n"));
    std::filesystem::create_directories("exams/zhangsan1");
    ASSERT_TRUE(
        WriteFile(std::string("exams/zhangsan1/") + kStamp + ".txt", Paper()));
    log_file_ = std::fopen("web.log", "w");
    ASSERT_NE(log_file_, nullptr);
    site_ = std::make_unique<Site>(log_file_);
    ASSERT_TRUE(site_->accounts.loaded()) << site_->accounts.load_error();
    std::string error;
    ASSERT_TRUE(site_->renderer.Load(&error)) << error;
  }

  void TearDown() override {
    site_.reset();
    if (log_file_ != nullptr) std::fclose(log_file_);
  }

  WebResponse Handle(const WebRequest& request) {
    return site_->app.Handle(request);
  }

  // Logs 张三1 in through the login form; stores the session's cookie and
  // its CSRF token.
  void LogIn() {
    const WebResponse response =
        Handle(Post("/login", LoginForm(kPassword), kLoginCookie));
    ASSERT_EQ(response.status, 303);
    std::string id;
    for (const auto& [name, value] : response.headers) {
      if (name == "Set-Cookie" && value.starts_with("varneth_session=")) {
        id = value.substr(std::string("varneth_session=").size(), 64);
      }
    }
    SessionStore::Session session;
    ASSERT_TRUE(site_->sessions.Find(id, &session));
    session_ = "varneth_session=" + id;
    csrf_ = session.csrf_token;
    ASSERT_EQ(csrf_.size(), 64u);
  }

  // Compares `response` whole with `expected`, the session's CSRF token
  // written as kCsrfMask in it.
  void ExpectAnswer(const WebResponse& response, const Answer& expected) {
    EXPECT_EQ(response.status, expected.status);
    EXPECT_EQ(response.content_type, kHtml);
    EXPECT_EQ(response.headers, expected.headers);
    std::string body = response.body;
    for (std::size_t at = csrf_.empty() ? std::string::npos : body.find(csrf_);
         at != std::string::npos; at = body.find(csrf_, at)) {
      body.replace(at, csrf_.size(), kCsrfMask);
    }
    EXPECT_EQ(body, expected.body);
  }

  ScopedTempDir dir_;
  std::FILE* log_file_ = nullptr;
  std::unique_ptr<Site> site_;
  std::string session_;  // the Cookie header of 张三1's session
  std::string csrf_;
};

const Headers kNoStore = {{"Cache-Control", "no-store"}};

// ---- Logging in. ----

TEST_F(WebAppTest, LoginPageCarriesTheTokenOfItsLoginCookie) {
  ExpectAnswer(
      Handle(Get("/login", kLoginCookie)),
      {200,
       {{"Cache-Control", "no-store"},
        {"Set-Cookie", kLoginCookie + "; Path=/; HttpOnly; SameSite=Strict"}},
       LoginPage("", "", kLoginToken)});
}

TEST_F(WebAppTest, LoginPageWithoutLoginCookieCarriesAFreshToken) {
  const WebResponse response = Handle(Get("/login", ""));
  ASSERT_EQ(response.headers.size(), 2u);
  const std::string& cookie = response.headers[1].second;
  ASSERT_TRUE(cookie.starts_with("varneth_login=")) << cookie;
  const std::string token = cookie.substr(14, 64);
  ASSERT_EQ(token.size(), 64u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(token, kLoginToken);
  // But for the random token, the page and its cookie are those above.
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(
      response.headers,
      (Headers{{"Cache-Control", "no-store"},
               {"Set-Cookie", "varneth_login=" + token +
                                  "; Path=/; HttpOnly; SameSite=Strict"}}));
  EXPECT_EQ(response.body, LoginPage("", "", token));
}

TEST_F(WebAppTest, FailedLoginShowsTheFormAgainWithTheNameAndLogsIt) {
  ExpectAnswer(
      Handle(Post("/login", LoginForm("falsch-123"), kLoginCookie)),
      {200,
       {{"Cache-Control", "no-store"},
        {"Set-Cookie", kLoginCookie + "; Path=/; HttpOnly; SameSite=Strict"}},
       LoginPage(
           "<p class=\"error\" role=\"alert\">请输入正确的用户名、密码</p>",
           "张三1", kLoginToken)});
  EXPECT_EQ(ReadFile("web.log"), "登录失败 用户 张三1 地址 127.0.0.1\n");
  EXPECT_EQ(site_->sessions.size(), 0u);
}

// ---- A teacher's papers. ----

TEST_F(WebAppTest, PaperListShowsTheSavedPaperWithItsDownloads) {
  LogIn();
  ExpectAnswer(
      Handle(Get("/", session_)), {200, kNoStore,
                                   Framed("我的试卷", kZhangBar,
                                          std::string(R"(<h1>我的试卷</h1>
<p><a class="button" href="/compose">组一份新试卷</a></p>

<ul class="papers">
<li class="paper">
<a class="paper-title" href="/papers/20261221_090000">口算&lt;练习&gt; B卷</a>
<span class="meta"><time>2026-12-21 09:00:00</time> · 3 题</span>
<span class="downloads">)") + kDownloadLinks +
                                              R"(</span>
</li>
</ul>
)")});
}

TEST_F(WebAppTest, PaperPageShowsSectionsInSchoolNotation) {
  LogIn();
  ExpectAnswer(Handle(Get(std::string("/papers/") + kStamp, session_)),
               {200, kNoStore,
                Framed("口算&lt;练习&gt;", kZhangBar,
                       std::string(R"(<h1>口算&lt;练习&gt; B卷</h1>
<p class="meta">小学 · 3 题 · <time>2026-12-21 09:00:00</time></p>
<p class="actions">

<a class="button" href="/papers/20261221_090000?answers=1">显示答案</a>
)") + kDownloadLinks +
                           R"(
</p>
<form class="inline" method="post" action="/papers/delete"><input type="hidden" name="csrf" value="<session-csrf>"><input type="hidden" name="stamp" value="20261221_090000"><button type="submit" class="danger">删除这份试卷</button></form>
<section class="section">
<h2>一、口算（每题2分，共4分）</h2>
<ol class="questions">
<li class="question"><span class="number">1.</span> <span class="math">3 + 5 = <span class="blank"></span></span></li>
<li class="question"><span class="number">2.</span> <span class="math">12 ÷ 4 = <span class="blank"></span></span></li>
</ol>
</section>
<section class="section">
<h2>二、有余数的除法</h2>
<ol class="questions">
<li class="question"><span class="number">3.</span> <span class="math">17 ÷ 5 = （　　）……（　　）</span></li>
</ol>
</section>
)")});
}

// Every download is an attachment named by the paper's title, its version
// and its edition: filename* in UTF-8, an ASCII filename beside it.
TEST_F(WebAppTest, DownloadsAreNamedByTitleVersionAndEdition) {
  LogIn();
  const struct {
    std::string suffix;
    std::string disposition;
  } cases[] = {
      {".pdf",
       "attachment; filename=\"paper_20261221_090000_B.pdf\"; "
       "filename*=UTF-8''%E5%8F%A3%E7%AE%97%3C%E7%BB%83%E4%B9%A0%3E%20B%E5%8D%"
       "B7.pdf"},
      {"-key.pdf",
       "attachment; filename=\"paper_20261221_090000_B-key.pdf\"; "
       "filename*=UTF-8''%E5%8F%A3%E7%AE%97%3C%E7%BB%83%E4%B9%A0%3E%20B%E5%8D%"
       "B7%20%E5%8F%82%E8%80%83%E7%AD%94%E6%A1%88.pdf"},
      {"-teacher.pdf",
       "attachment; filename=\"paper_20261221_090000_B-teacher.pdf\"; "
       "filename*=UTF-8''%E5%8F%A3%E7%AE%97%3C%E7%BB%83%E4%B9%A0%3E%20B%E5%8D%"
       "B7%20%E6%95%99%E5%B8%88%E7%89%88.pdf"},
      {".docx",
       "attachment; filename=\"paper_20261221_090000_B.docx\"; "
       "filename*=UTF-8''%E5%8F%A3%E7%AE%97%3C%E7%BB%83%E4%B9%A0%3E%20B%E5%8D%"
       "B7.docx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suffix);
    const WebResponse response =
        Handle(Get(std::string("/papers/") + kStamp + c.suffix, session_));
    ASSERT_EQ(response.status, 200) << response.body;
    std::string disposition;
    for (const auto& [name, value] : response.headers) {
      if (name == "Content-Disposition") disposition = value;
    }
    EXPECT_EQ(disposition, c.disposition);
  }
}

// The ASCII name keeps the title's ASCII words; a paper of one version is
// named without one.
TEST(DownloadNameTest, AsciiWordsOfTheTitleAndNoVersionOfASinglePaper) {
  PaperSheet sheet;
  sheet.title = "Grade 2 口算 (A+B)";
  EXPECT_EQ(DownloadPages::Disposition(sheet, "20261221_090000",
                                       PaperDownloads::Kind::kKey),
            "attachment; filename=\"Grade_2_A_B_20261221_090000-key.pdf\"; "
            "filename*=UTF-8''Grade%202%20%E5%8F%A3%E7%AE%97%20%28A+B%29%20%"
            "E5%8F%82%E8%80%83%E7%AD%94%E6%A1%88.pdf");
  sheet.title = "";
  sheet.level_name = "初中";
  EXPECT_EQ(DownloadPages::Disposition(sheet, "20261221_090000",
                                       PaperDownloads::Kind::kPaper),
            "attachment; filename=\"paper_20261221_090000.pdf\"; "
            "filename*=UTF-8''%E5%88%9D%E4%B8%AD%E8%AF%95%E5%8D%B7.pdf");
}

// ---- Composing. ----

// A composer of fixed recipes: one of each level, two primary ones, and the
// teacher's own; it refuses "口算" for too few fresh questions and composes
// anything else, noting what it was asked.
class FixedComposer : public PaperComposer {
 public:
  bool Available() const override { return true; }
  std::vector<RecipeChoice> Recipes(const std::string&) override {
    return {{"平方根", "初中", "20", "完全平方数的平方根", "八年级", false},
            {"口算", "小学", "30", "20 以内的加减", "一年级", false},
            {"三角", "高中", "12", "特殊角的三角函数", "", false},
            {"表内乘法", "小学", "30", "九九表", "二年级", false},
            {"mine-1", "我的方案", "", "我的<口算>", "", true}};
  }
  bool Compose(const std::string&, const std::string& recipe, int versions,
               bool allow_repeats, const std::string& seed,
               std::vector<std::string>* stamps,
               std::string* message) override {
    asked = recipe + " " + std::to_string(versions) +
            (allow_repeats ? " repeats" : "") + " seed=" + seed;
    if (recipe == "口算") {
      *message =
          "错误：第 1 节“口算”的新题不够：版本 A 需要 30 道，只剩 10 道与"
          "已保存的试卷和本次的题目都不重复；未保存任何试卷。可勾选“" +
          std::string(kAllowRepeats) + "”后再组卷。";
      return false;
    }
    *stamps = {"20261222_101010"};
    return true;
  }
  // The compose page sets no class work going.
  bool ComposeForClass(const std::string&, const std::string&,
                       const std::string&, std::string*,
                       std::string* message) override {
    *message = "not asked of the compose page";
    return false;
  }
  bool ComposeFollowUp(const std::string&, const std::string&, std::string*,
                       std::string* message) override {
    *message = "not asked of the compose page";
    return false;
  }
  std::string asked;
};

// The compose form's pages, whole, with the fixed composer.
class ComposePageTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(renderer_.Load(&error)) << error;
  }
  ~ComposePageTest() override { std::fclose(log_file_); }

  // The compose page of 张三1 with `message` at its top and the options
  // selected: `recipe` (empty: none), `versions`, repeats ticked, `seed`.
  static std::string Page(const std::string& message, const std::string& recipe,
                          int versions, bool repeats, const std::string& seed) {
    const auto option = [&](const std::string& name, const std::string& label) {
      return "<option value=\"" + name + "\"" +
             (name == recipe ? " selected" : "") + ">" + label + "</option>\n";
    };
    std::string versions_options;
    for (int n = 1; n <= 4; ++n) {
      versions_options += "<option value=\"" + std::to_string(n) + "\"" +
                          (n == versions ? " selected" : "") + ">" +
                          std::to_string(n) + "（" +
                          std::string("ABCD").substr(0, n) + "）</option>\n";
    }
    return Framed(
        "组卷", kZhangBar,
        "<h1>组卷</h1>\n" + message +
            "\n<form class=\"card\" method=\"post\" action=\"/compose\">\n"
            "<input type=\"hidden\" name=\"csrf\" value=\"<session-csrf>\">\n"
            "<label for=\"recipe\">组卷方案</label>\n"
            "<select id=\"recipe\" name=\"recipe\" required>\n"
            "<optgroup label=\"小学\">\n" +
            option("口算", "口算（一年级，30 题）：20 以内的加减") +
            option("表内乘法", "表内乘法（二年级，30 题）：九九表") +
            "</optgroup>\n<optgroup label=\"我的方案\">\n" +
            option("mine-1", "我的&lt;口算&gt;") +
            "</optgroup>\n<optgroup label=\"初中\">\n" +
            option("平方根", "平方根（八年级，20 题）：完全平方数的平方根") +
            "</optgroup>\n<optgroup label=\"高中\">\n" +
            option("三角", "三角（12 题）：特殊角的三角函数") +
            "</optgroup>\n</select>\n"
            "<label for=\"versions\">版本数（各版本题目互不相同）</label>\n"
            "<select id=\"versions\" name=\"versions\">\n" +
            versions_options +
            "</select>\n<label class=\"check\"><input type=\"checkbox\" "
            "id=\"repeats\" name=\"repeats\" value=\"1\"" +
            (repeats ? " checked" : "") +
            "> 允许与已出过的题重复</label>\n<details" +
            (seed.empty() ? "" : " open") +
            ">\n<summary>更多选项</summary>\n<label "
            "for=\"seed\">种子（同一方案、同一种子出同样的题；不填则随机）"
            "</label>\n<input id=\"seed\" name=\"seed\" value=\"" +
            seed +
            "\" inputmode=\"numeric\" autocomplete=\"off\">\n</details>\n"
            "<button type=\"submit\">组卷</button>\n</form>\n\n");
  }

  static std::string Error(const std::string& text, const std::string& field) {
    return "<p class=\"error\" role=\"alert\" id=\"page-error\">" + text +
           " <a href=\"#" + field + "\">去修改</a></p>";
  }

  WebResponse Post(const HttpForm::Fields& form) {
    return Masked(pages_.Compose(teacher_, form, "127.0.0.1"));
  }

  // `response` with the teacher's token written as kCsrfMask.
  WebResponse Masked(WebResponse response) const {
    for (std::size_t at = response.body.find(teacher_.csrf_token);
         at != std::string::npos;
         at = response.body.find(teacher_.csrf_token, at)) {
      response.body.replace(at, teacher_.csrf_token.size(), kCsrfMask);
    }
    return response;
  }

  ScopedTempDir dir_;
  std::FILE* log_file_ = std::fopen("web.log", "w");
  WebLog log_{log_file_};
  PageRenderer renderer_{VARNETH_WEB_DATA_DIR};
  FixedComposer composer_;
  PaperAllowance allowance_{PaperAllowance::Limits{3, 100}};
  ComposePages pages_{&renderer_, &composer_, &allowance_, &log_};
  const Teacher teacher_{"张三1", "primary", "", std::string(64, 'c')};
};

TEST_F(ComposePageTest, ListsTheTeachersLevelFirstThenTheirOwnThenTheRest) {
  const WebResponse page = Masked(pages_.Form(teacher_, ""));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, Page("", "", 0, false, ""));
}

// Each refusal shows the form again with the choices sent, its message at
// the top linking to the field to change.
TEST_F(ComposePageTest, ARefusalKeepsTheChoicesAndLinksToItsField) {
  const struct {
    HttpForm::Fields form;
    std::string message;
    std::string field;
    std::string recipe;
    int versions;
    bool repeats;
    std::string seed;
  } cases[] = {
      {{{"recipe", "口算"}, {"versions", "2"}, {"seed", "17"}},
       "错误：第 1 节“口算”的新题不够：版本 A 需要 30 道，只剩 10 道与"
       "已保存的试卷和本次的题目都不重复；未保存任何试卷。可勾选“"
       "允许与已出过的题重复”后再组卷。",
       "repeats",
       "口算",
       2,
       false,
       "17"},
      {{{"recipe", "表内乘法"},
        {"versions", "3"},
        {"repeats", "1"},
        {"seed", "1e3"}},
       "种子应为 0 到 18446744073709551615 之间的整数",
       "seed",
       "表内乘法",
       3,
       true,
       "1e3"},
      {{{"recipe", "表内乘法"}, {"versions", "5"}},
       "请选择版本数（1 到 4 个）",
       "versions",
       "表内乘法",
       0,
       false,
       ""},
      {{{"versions", "1"}}, "请选择组卷方案", "recipe", "", 1, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    composer_.asked.clear();
    const WebResponse page = Post(c.form);
    EXPECT_EQ(page.status, 422);
    EXPECT_EQ(page.body, Page(Error(c.message, c.field), c.recipe, c.versions,
                              c.repeats, c.seed));
  }
  // Only the first took papers of the hour (two of three): a refusal of
  // the form takes none.
  EXPECT_EQ(Post({{"recipe", "表内乘法"}, {"versions", "1"}}).status, 303);
  EXPECT_EQ(Post({{"recipe", "表内乘法"}, {"versions", "1"}}).status, 429);
}

TEST_F(ComposePageTest, PassesTheChoicesOnAndOpensTheFirstVersion) {
  const WebResponse done = Post({{"recipe", "表内乘法"},
                                 {"versions", "2"},
                                 {"repeats", "1"},
                                 {"seed", "42"}});
  EXPECT_EQ(done.status, 303);
  EXPECT_EQ(done.headers, (Headers{{"Location", "/papers/20261222_101010"}}));
  EXPECT_EQ(composer_.asked, "表内乘法 2 repeats seed=42");
}

// ---- What no route takes. ----

TEST_F(WebAppTest, UnknownPathIsNotFoundForATeacherAndLoginForAStranger) {
  LogIn();
  ExpectAnswer(Handle(Get("/nothing", session_)),
               {404, kNoStore, MessagePage("找不到页面", "这个地址不存在。")});
  const WebResponse stranger = Handle(Get("/nothing", ""));
  EXPECT_EQ(stranger.status, 303);
  EXPECT_EQ(stranger.headers,
            (Headers{{"Location", "/login"}, {"Cache-Control", "no-store"}}));
}

TEST_F(WebAppTest, KnownPathWithAnotherMethodIsRefusedWithItsMethods) {
  LogIn();
  ExpectAnswer(Handle(Get("/logout", session_)),
               {405,
                {{"Cache-Control", "no-store"}, {"Allow", "POST"}},
                MessagePage("请求无效", "不支持这种请求。")});
  const std::string token = "csrf=" + csrf_;
  struct Case {
    WebRequest request;
    std::string allow;
  };
  WebRequest remove = Get("/login", "");
  remove.method = "DELETE";
  WebRequest remove_unknown = Get("/nothing", session_);
  remove_unknown.method = "PUT";
  const Case cases[] = {
      {Post("/", token, session_), "GET"},
      {Post(std::string("/papers/") + kStamp + ".pdf", token, session_), "GET"},
      {Post("/static/style.css", token, session_), "GET"},
      {remove, "GET, POST"},
      // A method no route takes, on a path none takes: every method.
      {remove_unknown, "GET, POST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.method + " " + c.request.path);
    const WebResponse response = Handle(c.request);
    EXPECT_EQ(response.status, 405);
    EXPECT_EQ(response.headers,
              (Headers{{"Cache-Control", "no-store"}, {"Allow", c.allow}}));
  }
}

// ---- Every POST of a teacher carries the session's token. ----

TEST_F(WebAppTest, TeacherPostsWithoutTheSessionTokenAreForbiddenAndDoNothing) {
  LogIn();
  const std::string accounts = ReadFile("accounts.conf");
  int posts = 0;
  for (const WebApp::Route& route : WebApp::Routes()) {
    if (route.method != "POST" || !route.needs_teacher) continue;
    ++posts;
    const std::string path(route.prefix ? route.example : route.path);
    SCOPED_TRACE(path);
    // Every field any of these forms reads, but the token.
    ExpectAnswer(Handle(Post(path,
                             "old=" + std::string(kPassword) +
                                 "&new=anderes-9&new2=anderes-9&recipe=%E6%9C%"
                                 "89%E4%BD%99%E6%95%B0%E7%9A%84%E9%99%A4%E6%B3%"
                                 "95&versions=1&s1_count=5&stamp=" +
                                 kStamp + "&id=1&confirm=1",
                             session_)),
                 {403, kNoStore,
                  MessagePage("请求无效", "表单已失效，请返回页面后重试。")});
  }
  // logout, password, compose, recipes, deleting papers and recipes at
  // least
  EXPECT_GE(posts, 6);
  EXPECT_EQ(Handle(Get("/", session_)).status, 200);
  EXPECT_EQ(ReadFile("accounts.conf"), accounts);
  EXPECT_EQ(ListDirectory("exams/zhangsan1"),
            (std::vector<std::string>{std::string(kStamp) + ".txt"}));
}

// ---- A teacher's own recipes. ----

// What the page holds between `from` and the next `to` after it; empty
// when `from` is not there.
std::string Between(const std::string& page, const std::string& from,
                    const std::string& to) {
  const std::size_t start = page.find(from);
  if (start == std::string::npos) return {};
  return page.substr(start, page.find(to, start) - start);
}

// A new recipe may start as a copy of a built-in one: every key of it in
// the form, no number of the teacher's. Only a listed one is copied.
TEST_F(WebAppTest, ANewRecipeMayStartAsACopyOfABuiltInOne) {
  LogIn();
  const WebResponse copy = Handle(
      Get("/recipes?copy=%E8%A1%A8%E5%86%85%E4%B9%98%E6%B3%95", session_));
  ASSERT_EQ(copy.status, 200);
  EXPECT_THAT(copy.body,
              testing::HasSubstr("<h2 id=\"recipe-form\">新建方案（复制自“"
                                 "表内乘法”）</h2>"));
  for (const std::string field :
       {"name=\"title\" value=\"二年级 表内乘法\"",
        "name=\"grade\" value=\"二年级\"",
        "name=\"description\" value=\"二年级上册：用乘法口诀口算表内乘法，"
        "因数从 2 到 9，6 × 7 与 7 × 6 都练。\"",
        "<option value=\"drill\" selected>", "name=\"sections\" value=\"1\"",
        "name=\"s1_count\" value=\"50\"",
        "name=\"s1_mul\" type=\"checkbox\" value=\"1\" checked",
        "name=\"s1_result_min\" value=\"4\""}) {
    EXPECT_THAT(copy.body, testing::HasSubstr(field));
  }
  EXPECT_THAT(Between(copy.body, "<form class=\"recipe\"", "</form>"),
              testing::Not(testing::HasSubstr("name=\"id\"")));
  for (const std::string copied :
       {"x", "", "..%2F..%2Fetc%2Fpasswd", "%2Fetc%2Fpasswd",
        "%E8%A1%A8%E5%86%85%E4%B9%98%E6%B3%95.toml"}) {
    EXPECT_EQ(Handle(Get("/recipes?copy=" + copied, session_)).status, 404)
        << copied;
  }
}

// The buttons that add and remove a section post the form back with its
// values, one section more or one fewer, and save nothing.
TEST_F(WebAppTest, SectionButtonsReturnTheFormWithOneSectionMoreOrFewer) {
  LogIn();
  const std::string form = "csrf=" + csrf_ +
                           "&title=T&level=primary&sections=2&s1_count=5"
                           "&s1_heading=A&s2_count=6&s2_heading=B";
  const WebResponse added =
      Handle(Post("/recipes", form + "&add_section=1", session_));
  ASSERT_EQ(added.status, 200);
  EXPECT_THAT(added.body,
              testing::HasSubstr("<input type=\"hidden\" name=\"sections\" "
                                 "value=\"3\">"));
  EXPECT_THAT(added.body, testing::HasSubstr("<fieldset id=\"section-3\">"));
  EXPECT_THAT(added.body,
              testing::HasSubstr("name=\"s2_heading\" value=\"B\""));
  EXPECT_THAT(added.body, testing::HasSubstr("name=\"s3_heading\" value=\"\""));
  const WebResponse removed =
      Handle(Post("/recipes", form + "&remove_section=1", session_));
  ASSERT_EQ(removed.status, 200);
  EXPECT_THAT(removed.body,
              testing::HasSubstr("<input type=\"hidden\" name=\"sections\" "
                                 "value=\"1\">"));
  EXPECT_THAT(removed.body,
              testing::HasSubstr("name=\"s1_heading\" value=\"B\""));
  EXPECT_THAT(removed.body,
              testing::Not(testing::HasSubstr("<fieldset id=\"section-2\">")));
  // A lone section has no button to remove it.
  EXPECT_THAT(removed.body,
              testing::Not(testing::HasSubstr("name=\"remove_section\"")));
  EXPECT_EQ(ListDirectory("exams/zhangsan1"),
            (std::vector<std::string>{std::string(kStamp) + ".txt"}));
}

// A section shows its main rules; the others fold under 更多规则, open
// only where one of them is given (a choice other than its default).
TEST_F(WebAppTest, RulesBeyondTheMainOnesFoldAwayUnlessGiven) {
  LogIn();
  const WebResponse page = Handle(
      Post("/recipes",
           "csrf=" + csrf_ +
               "&sections=3&s1_count=5&s1_space=12&s2_count=5&s2_angles=none"
               "&s2_brackets=some&s3_count=5&s3_angle_min=0&s3_angle_max=90"
               "&s4_angles=none&s4_unit=degree&s4_swapped=same&add_section=1",
           session_));
  ASSERT_EQ(page.status, 200);
  const struct {
    int section;
    bool open;
  } cases[] = {{1, true}, {2, true}, {3, true}, {4, false}};
  for (const auto& c : cases) {
    const std::string fieldset =
        Between(page.body,
                "<fieldset id=\"section-" + std::to_string(c.section) + "\">",
                "</fieldset>");
    ASSERT_FALSE(fieldset.empty()) << c.section;
    EXPECT_THAT(fieldset,
                testing::HasSubstr(c.open ? "<details open>" : "<details>\n"))
        << c.section;
    // The main rules come before it, the others within it.
    EXPECT_LT(fieldset.find("id=\"s" + std::to_string(c.section) + "_result\""),
              fieldset.find("<details"));
    EXPECT_GT(fieldset.find("id=\"s" + std::to_string(c.section) + "_space\""),
              fieldset.find("<details"));
  }
}

// A refused recipe: every message at the top of the page, before the
// form, each linking to its field in the form's words; the field carries
// it too.
TEST_F(WebAppTest, ARefusedRecipeListsItsMessagesAtTheTop) {
  LogIn();
  const WebResponse refused =
      Handle(Post("/recipes",
                  "csrf=" + csrf_ +
                      "&title=T&level=primary&minutes=x&s1_count=5&s1_add=1"
                      "&s1_operand_min=1&s1_operand_max=9&s1_result_min=50"
                      "&s1_result_max=60",
                  session_));
  ASSERT_EQ(refused.status, 422);
  EXPECT_EQ(Between(refused.body, "<div class=\"error problems\"", "</div>"),
            "<div class=\"error problems\" role=\"alert\" id=\"page-error\">\n"
            "<p>方案未保存，请修改下面的内容：</p>\n<ul>\n"
            "<li><a href=\"#minutes\">考试时间（分钟）</a>：请填写整数</li>\n"
            "</ul>\n");
  EXPECT_LT(refused.body.find("id=\"page-error\""),
            refused.body.find("<form class=\"recipe\""));
  const WebResponse infeasible = Handle(
      Post("/recipes",
           "csrf=" + csrf_ +
               "&title=T&level=primary&s1_heading=%E5%8A%A0&s1_count=5&s1_add=1"
               "&s1_operand_min=1&s1_operand_max=9&s1_result_min=50"
               "&s1_result_max=60",
           session_));
  ASSERT_EQ(infeasible.status, 422);
  const std::string why =
      "第 1 节“加”无法出题：没有一道题能在满足其余规则的同时满足“结果范围："
      "50 至 60”";
  EXPECT_EQ(Between(infeasible.body, "<div class=\"error problems\"", "</div>"),
            "<div class=\"error problems\" role=\"alert\" id=\"page-error\">\n"
            "<p>方案未保存，请修改下面的内容：</p>\n<ul>\n"
            "<li><a href=\"#s1_result\">第 1 节 结果范围</a>：" +
                why + "</li>\n</ul>\n");
  EXPECT_THAT(Between(infeasible.body, "id=\"s1_result\"", "</div>"),
              testing::HasSubstr("<span class=\"field-error\" role=\"alert\">" +
                                 why + "</span>"));
}

// ---- Deleting. ----

// The page that asks before deleting.
std::string ConfirmPage(const std::string& what, const std::string& action,
                        const std::string& field, const std::string& value,
                        const std::string& back) {
  return Framed("确认删除", kZhangBar,
                "<h1>确认删除</h1>\n<p class=\"message\">删除" + what +
                    "后无法恢复。确定要删除吗？</p>\n<form class=\"card\" "
                    "method=\"post\" action=\"" +
                    action +
                    "\">\n<input type=\"hidden\" name=\"csrf\" "
                    "value=\"<session-csrf>\">\n<input type=\"hidden\" "
                    "name=\"" +
                    field + "\" value=\"" + value +
                    "\">\n<input type=\"hidden\" name=\"confirm\" "
                    "value=\"1\">\n<button type=\"submit\" "
                    "class=\"danger\">确认删除</button>\n<a class=\"button\" "
                    "href=\"" +
                    back + "\">取消</a>\n</form>\n");
}

// A paper is deleted only when confirmed, and then with the files printed
// from it beside it: it is gone from the list, its page, and what
// varneth-papers check and index find.
TEST_F(WebAppTest, APaperIsDeletedOnlyOnceConfirmedAndWithItsPrintedFiles) {
  LogIn();
  const std::string dir = "exams/zhangsan1/";
  for (const char* printed : {".pdf", "-key.pdf", "-teacher.docx"}) {
    ASSERT_TRUE(WriteFile(dir + kStamp + printed, "printed"));
  }
  ASSERT_TRUE(WriteFile(dir + "20261221_090001.txt",
                        PaperFormatPaper("20261221_090001")));
  const std::string form = std::string("stamp=") + kStamp + "&csrf=";
  ExpectAnswer(
      Handle(Post("/papers/delete", form + csrf_, session_)),
      {200, kNoStore,
       ConfirmPage("试卷“口算&lt;练习&gt; B卷”", "/papers/delete", "stamp",
                   kStamp, std::string("/papers/") + kStamp)});
  EXPECT_EQ(ListDirectory("exams/zhangsan1").size(), 5u);
  const auto check = [] {
    return testing_support::RunProcess(
               {VARNETH_PAPERS_BINARY, "check", "张三1", "17 / 5 = ?……?"}, "",
               ".")
        .out;
  };
  EXPECT_EQ(check(), "已存在\n");
  const WebResponse deleted =
      Handle(Post("/papers/delete", form + csrf_ + "&confirm=1", session_));
  EXPECT_EQ(deleted.status, 303);
  EXPECT_EQ(deleted.headers, (Headers{{"Location", "/"}}));
  // The other paper stays, and what was printed from it would too.
  EXPECT_EQ(ListDirectory("exams/zhangsan1"),
            std::vector<std::string>{"20261221_090001.txt"});
  EXPECT_EQ(Handle(Get(std::string("/papers/") + kStamp, session_)).status,
            404);
  EXPECT_THAT(Handle(Get("/", session_)).body,
              testing::Not(testing::HasSubstr(kStamp)));
  EXPECT_EQ(ReadFile("web.log"),
            "登录成功 用户 张三1 地址 127.0.0.1\n删除试卷 用户 张三1 试卷 " +
                std::string(kStamp) + "\n");
  EXPECT_EQ(check(), "不存在\n");
  const testing_support::ProcessResult index = testing_support::RunProcess(
      {VARNETH_PAPERS_BINARY, "index", "张三1"}, "", ".");
  EXPECT_EQ(index.exit_code, 0) << index.err;
  EXPECT_THAT(index.out, testing::Not(testing::HasSubstr(kStamp)));
  EXPECT_THAT(index.out, testing::HasSubstr("20261221_090001"));
}

// Only the teacher's own: another's paper or recipe, one that does not
// exist, or a name that is no stamp or number is the 404 of a missing one,
// confirmed or not, and nothing is removed.
TEST_F(WebAppTest, OnlyTheTeachersOwnPapersAndRecipesAreDeleted) {
  LogIn();
  std::filesystem::create_directories("exams/lisi1");
  ASSERT_TRUE(WriteFile("exams/lisi1/20261221_090002.txt",
                        PaperFormatPaper("20261221_090002")));
  ASSERT_TRUE(WriteFile("exams/lisi1/recipe-1.toml",
                        "title = \"李老师的\"\n[[section]]\ncount = 5\n"));
  const std::string cases[] = {
      "/papers/delete?stamp=20261221_090002",
      "/papers/delete?stamp=20261221_090003",
      "/papers/delete?stamp=../lisi1/20261221_090002",
      "/papers/delete?stamp=",
      "/recipes/delete?id=1",
      "/recipes/delete?id=01",
      "/recipes/delete?id=../../lisi1/recipe-1",
  };
  for (const std::string& c : cases) {
    const std::size_t query = c.find('?');
    for (const std::string confirm : {"", "&confirm=1"}) {
      SCOPED_TRACE(c + confirm);
      ExpectAnswer(
          Handle(Post(c.substr(0, query),
                      c.substr(query + 1) + "&csrf=" + csrf_ + confirm,
                      session_)),
          {404, kNoStore,
           MessagePage("找不到页面", "没有这份试卷，或这个地址不存在。")});
    }
  }
  EXPECT_EQ(ListDirectory("exams/lisi1"),
            (std::vector<std::string>{"20261221_090002.txt", "recipe-1.toml"}));
  EXPECT_EQ(ListDirectory("exams/zhangsan1"),
            (std::vector<std::string>{std::string(kStamp) + ".txt"}));
}

TEST_F(WebAppTest, AnOwnRecipeIsDeletedOnlyOnceConfirmed) {
  LogIn();
  int id = 0;
  std::string error;
  ASSERT_TRUE(site_->own_recipes.Save(
      "张三1", "title = \"我的<口算>\"\n[[section]]\ncount = 5\n", &id, &error))
      << error;
  ASSERT_EQ(id, 1);
  ExpectAnswer(Handle(Post("/recipes/delete", "id=1&csrf=" + csrf_, session_)),
               {200, kNoStore,
                ConfirmPage("组卷方案“我的&lt;口算&gt;”", "/recipes/delete",
                            "id", "1", "/recipes?id=1")});
  EXPECT_EQ(Handle(Get("/recipes?id=1", session_)).status, 200);
  const WebResponse deleted =
      Handle(Post("/recipes/delete", "id=1&confirm=1&csrf=" + csrf_, session_));
  EXPECT_EQ(deleted.status, 303);
  EXPECT_EQ(deleted.headers, (Headers{{"Location", "/recipes"}}));
  EXPECT_EQ(Handle(Get("/recipes?id=1", session_)).status, 404);
  EXPECT_EQ(ListDirectory("exams/zhangsan1"),
            (std::vector<std::string>{std::string(kStamp) + ".txt"}));
}

// ---- Slow routes run on the pools of slow work. ----

// Hands each request to the site's pages and records the thread that
// handled it, by method and path.
class RecordingHandler : public RequestHandler {
 public:
  explicit RecordingHandler(WebApp* app) : app_(app) {}

  WebAdmission Admit(const WebRequest& request) override {
    return app_->Admit(request);
  }
  WebResponse Busy(const WebRequest& request,
                   WebAdmission::Lane lane) override {
    return app_->Busy(request, lane);
  }
  WebResponse Handle(const WebRequest& request) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      threads_[request.method + " " + request.path] =
          std::this_thread::get_id();
    }
    return app_->Handle(request);
  }
  // The thread that handled `key` ("GET /"); a default id for none.
  std::thread::id ThreadOf(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = threads_.find(key);
    return found == threads_.end() ? std::thread::id() : found->second;
  }

 private:
  WebApp* app_;
  std::mutex mutex_;
  std::map<std::string, std::thread::id> threads_;
};

TEST_F(WebAppTest, EverySlowRouteAndNoOtherRunsOnTheWorkerPool) {
  RecordingHandler handler(&site_->app);
  HttpServer::Options options;
  options.port = 0;
  options.io_threads = 1;  // the thread that runs Run
  options.login_pool = {1, 2, 8};
  options.teacher_pool = {2, 2, 8};
  HttpServer server(options, &handler, &site_->log);
  std::string error;
  ASSERT_TRUE(server.Listen(&error)) << error;
  const std::string url = server.Url();
  const int port = std::stoi(url.substr(url.rfind(':') + 1));
  std::thread io_thread([&server] { server.Run(); });
  int slow = 0;
  int fast = 0;
  for (const WebApp::Route& route : WebApp::Routes()) {
    const std::string method(route.method);
    const std::string path(route.prefix ? route.example : route.path);
    SCOPED_TRACE(method + " " + path);
    // The request sent is this route's.
    ASSERT_EQ(WebApp::FindRoute(method, path), &route);
    const web_testing::HttpReply reply = web_testing::SendRaw(
        port, method + " " + path +
                  " HTTP/1.1\r\nHost: x\r\nContent-Type: "
                  "application/x-www-form-urlencoded\r\nContent-Length: "
                  "0\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(reply.ok);
    const std::thread::id thread = handler.ThreadOf(method + " " + path);
    ASSERT_NE(thread, std::thread::id());
    // Without a session a route that is slow only when its page is not at
    // hand is quick: its answer is the way to the login page.
    if (route.lane == WebApp::Lane::kLogin ||
        route.lane == WebApp::Lane::kTeacher) {
      ++slow;
      EXPECT_NE(thread, io_thread.get_id());
    } else {
      ++fast;
      EXPECT_EQ(thread, io_thread.get_id());
    }
  }
  server.Stop();
  io_thread.join();
  EXPECT_GT(slow, 0);
  EXPECT_GT(fast, 0);
}

// The papers list is read on a pool thread when it is not at hand (the
// first time, and after the directory changed), and shown from what is
// kept on the I/O thread while the directory stays as it was.
TEST_F(WebAppTest, ThePapersListIsReadOffTheIoThreadsOncePerChange) {
  LogIn();
  RecordingHandler handler(&site_->app);
  HttpServer::Options options;
  options.port = 0;
  options.io_threads = 1;
  HttpServer server(options, &handler, &site_->log);
  std::string error;
  ASSERT_TRUE(server.Listen(&error)) << error;
  const std::string url = server.Url();
  const int port = std::stoi(url.substr(url.rfind(':') + 1));
  std::thread io_thread([&server] { server.Run(); });
  const auto list = [&] {
    const web_testing::HttpReply reply = web_testing::SendRaw(
        port, "GET / HTTP/1.1\r\nHost: x\r\nCookie: " + session_ +
                  "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(reply.status, 200);
    return std::make_pair(handler.ThreadOf("GET /"), reply.body);
  };
  EXPECT_NE(list().first, io_thread.get_id());
  EXPECT_EQ(list().first, io_thread.get_id());
  EXPECT_EQ(list().first, io_thread.get_id());
  ASSERT_TRUE(WriteFile("exams/zhangsan1/20261222_101010.txt",
                        PaperFormatPaper("20261222_101010")));
  const auto [thread, body] = list();
  EXPECT_NE(thread, io_thread.get_id());
  EXPECT_NE(body.find("/papers/20261222_101010\""), std::string::npos);
  EXPECT_EQ(list().first, io_thread.get_id());
  server.Stop();
  io_thread.join();
}

// ---- Classes, class sets and marks. ----

// A paper of 张三1's class set saved at `stamp`: two sections, the first
// of two questions worth 2 points each, the second of one worth 1.
std::string SetPaperText(const std::string& stamp, const std::string& first) {
  return std::string("用户名: 张三1 (zhangsan1)\n生成时间: ") + stamp +
         "\n题目数量: 3\n方案: 口算练习\n学段: 小学\n版本: A\n种子: 7\n"
         "版式: 试卷\n纸张: A4\n==============================\n\n"
         "一、口算（每题2分，共4分）\n\n第1题: " +
         first +
         "\n\n第2题: 12 / 4 = ?\n\n二、有余数的除法\n\n第3题: 17 / 5 = "
         "?……?\n\n";
}

constexpr char kSetId[] = "S20270104_080000";
// The set's papers, by 学号, and their pupils; the third pupil's name is
// markup.
constexpr const char* kSetStamps[] = {"20270104_080001", "20270104_080002",
                                      "20270104_080003"};
const std::vector<ClassStore::Pupil> kClassPupils = {
    {"1", "王一"}, {"2", "李二"}, {"3", "<b>赵三</b>"}};

class ClassPagesTest : public WebAppTest {
 protected:
  void SetUp() override {
    WebAppTest::SetUp();
    std::string error;
    store_ = ClassStore::Open("varneth.sqlite3", &error);
    ASSERT_NE(store_, nullptr) << error;
    ASSERT_TRUE(store_->ReplaceRoster("张三1", "三年级1班", kClassPupils,
                                      nullptr, nullptr, nullptr, &error))
        << error;
    ClassStore::ClassSet set{kSetId, "三年级1班", "口算练习", {}};
    for (std::size_t i = 0; i < kClassPupils.size(); ++i) {
      ASSERT_TRUE(WriteFile(
          std::string("exams/zhangsan1/") + kSetStamps[i] + ".txt",
          SetPaperText(kSetStamps[i], std::to_string(i + 1) + " + 5 = ?")));
      set.papers.push_back(
          {kSetStamps[i], kClassPupils[i].number, kClassPupils[i].name});
    }
    ASSERT_TRUE(store_->AddSet("张三1", set, &error)) << error;
    // Another teacher's class and set, which 张三1 must never reach.
    ASSERT_TRUE(store_->ReplaceRoster("李四2", "初一2班", {{"9", "钱九"}},
                                      nullptr, nullptr, nullptr, &error));
    ASSERT_TRUE(store_->AddSet("李四2",
                               {"S20270104_090000",
                                "初一2班",
                                "x",
                                {{"20270104_090001", "9", "钱九"}}},
                               &error));
    LogIn();
  }

  // The marks the store holds for paper `stamp`; absent() is not found.
  std::optional<ClassStore::PaperMarks> Marks(const std::string& stamp) {
    ClassStore::PaperMarks marks;
    bool found = false;
    std::string error;
    EXPECT_TRUE(store_->FindMarks("张三1", stamp, &marks, &found, &error))
        << error;
    if (!found) return std::nullopt;
    return marks;
  }

  WebResponse PostForm(const std::string& path, const std::string& fields) {
    return Handle(Post(path, "csrf=" + csrf_ + "&" + fields, session_));
  }

  std::unique_ptr<ClassStore> store_;
};

bool Has(const std::string& body, const std::string& part) {
  return body.find(part) != std::string::npos;
}

TEST_F(ClassPagesTest, ClassListShowsOnlyTheTeachersClassesWithCounts) {
  const WebResponse response = Handle(Get("/classes", session_));
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(
      Has(response.body,
          "<tr><td><a href=\"/classes?name=%E4%B8%89%E5%B9%B4%E7%BA%A71%"
          "E7%8F%AD\">三年级1班</a></td><td>3</td></tr>"))
      << response.body;
  EXPECT_FALSE(Has(response.body, "初一2班"));
}

TEST_F(ClassPagesTest, ClassPageShowsTheRosterEscapedAndTheSets) {
  const WebResponse response =
      Handle(Get("/classes?name=" + HttpForm::Encode("三年级1班"), session_));
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(
      Has(response.body, "<tr><td>3</td><td>&lt;b&gt;赵三&lt;/b&gt;</td></tr>"))
      << response.body;
  EXPECT_FALSE(Has(response.body, "<b>赵三"));
  EXPECT_TRUE(
      Has(response.body, std::string("<a href=\"/sets/") + kSetId + "\">"));
  EXPECT_TRUE(Has(response.body, "<h2>名单（3 人）</h2>"));
}

TEST_F(ClassPagesTest, AnotherTeachersClassAndSetAreNotFound) {
  const std::vector<WebRequest> requests = {
      Get("/classes?name=" + HttpForm::Encode("初一2班"), session_),
      Get("/sets/S20270104_090000", session_),
      Get("/sets/S20270104_090000/marks", session_),
      Get("/sets/S20270104_090000/stats", session_),
      Get("/sets/S20270104_090000/export.csv", session_),
      Get("/sets/S20270104_090000.pdf", session_),
      Post("/sets/S20270104_090000/marks",
           "csrf=" + csrf_ + "&0=20270104_090001&0.1=x", session_),
      Post("/sets/S20270104_090000/follow-up", "csrf=" + csrf_, session_),
  };
  for (const WebRequest& request : requests) {
    EXPECT_EQ(Handle(request).status, 404)
        << request.method << " " << request.path;
  }
  ClassStore::PaperMarks marks;
  bool found = true;
  std::string error;
  ASSERT_TRUE(
      store_->FindMarks("李四2", "20270104_090001", &marks, &found, &error));
  EXPECT_FALSE(found);
}

TEST_F(ClassPagesTest, RosterIsTakenWholeOrRefusedWholeWithTheReason) {
  struct Case {
    std::string fields;
    int status;
    std::vector<ClassStore::Pupil> pupils;  // the class afterwards
    std::string shown;                      // on the page that answers
  };
  const std::string cls = "class=" + HttpForm::Encode("三年级1班");
  const Case cases[] = {
      {"action=roster&" + cls +
           "&roster=" + HttpForm::Encode("姓名,学号\r\n赵三,3\r\n孙四,4\r\n"),
       303,
       {{"3", "赵三"}, {"4", "孙四"}},
       ""},
      {"action=roster&" + cls +
           "&roster=" + HttpForm::Encode("学号,姓名\n1,甲\n1,乙\n"),
       422, kClassPupils, "第 3 行"},
      {"action=roster&" + cls + "&roster=" + HttpForm::Encode("a;b\n"), 422,
       kClassPupils, "<p class=\"error\""},
      {"action=pupil&" + cls +
           "&number=7&name=" + HttpForm::Encode("<img src=x>"),
       422, kClassPupils, "<p class=\"error\""},
      {"action=pupil&" + cls + "&number=2&name=" + HttpForm::Encode("李贰"),
       303,
       {{"1", "王一"}, {"2", "李贰"}, {"3", "<b>赵三</b>"}},
       ""},
      {"action=pupil&" + cls + "&number=10&name=" + HttpForm::Encode("周十"),
       303,
       {{"1", "王一"}, {"2", "李二"}, {"3", "<b>赵三</b>"}, {"10", "周十"}},
       ""},
  };
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(store_->ReplaceRoster("张三1", "三年级1班", kClassPupils,
                                      nullptr, nullptr, nullptr, &error));
    const WebResponse response = PostForm("/classes", c.fields);
    EXPECT_EQ(response.status, c.status) << c.fields << "\n" << response.body;
    EXPECT_TRUE(Has(response.body, c.shown)) << c.fields << "\n"
                                             << response.body;
    EXPECT_FALSE(Has(response.body, "<img")) << response.body;
    std::vector<ClassStore::Pupil> pupils;
    bool found = false;
    ASSERT_TRUE(
        store_->ListPupils("张三1", "三年级1班", &pupils, &found, &error));
    EXPECT_EQ(pupils, c.pupils) << c.fields;
  }
}

// A workbook of `rows` on its first sheet, as a school's office saves a
// roster (a cell of digits as a number).
std::string RosterWorkbook(const std::vector<std::vector<std::string>>& rows) {
  testing_support::ScopedTempDir dir(/*enter=*/false);
  const std::string path = dir.path() + "/roster.xlsx";
  lxw_workbook* workbook = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const std::string& cell = rows[r][c];
      const auto row = static_cast<lxw_row_t>(r);
      const auto col = static_cast<lxw_col_t>(c);
      if (cell.find_first_not_of("0123456789") == std::string::npos) {
        worksheet_write_number(sheet, row, col, std::stod(cell), nullptr);
      } else {
        worksheet_write_string(sheet, row, col, cell.c_str(), nullptr);
      }
    }
  }
  EXPECT_EQ(workbook_close(workbook), LXW_NO_ERROR);
  return testing_support::ReadFile(path);
}

// A multipart/form-data POST of the class page's roster form: `fields` in
// order, then the file input "roster_file" holding `file` as `filename`.
WebRequest Upload(
    const std::vector<std::pair<std::string, std::string>>& fields,
    const std::string& filename, const std::string& file,
    const std::string& cookie) {
  const std::string boundary = "----VarnethTestBoundary7MA4YWxk";
  std::string body;
  for (const auto& [name, value] : fields) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
            name + "\"\r\n\r\n" + value + "\r\n";
  }
  body += "--" + boundary +
          "\r\nContent-Disposition: form-data; name=\"roster_file\"; "
          "filename=\"" +
          filename + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
          file + "\r\n--" + boundary + "--\r\n";
  WebRequest request = Post("/classes", body, cookie);
  request.content_type = "multipart/form-data; boundary=\"" + boundary + "\"";
  return request;
}

TEST_F(ClassPagesTest, UploadedRosterFileIsTakenWholeOrRefusedWhole) {
  const std::string workbook =
      RosterWorkbook({{"学号", "姓名"}, {"20230101", "赵三"}, {"7", "孙四"}});
  ASSERT_TRUE(workbook.starts_with("PK\x03\x04"));
  const std::string repeated =
      RosterWorkbook({{"姓名", "学号"}, {"甲", "5"}, {"乙", "6"}, {"丙", "5"}});
  struct Case {
    std::string label;
    std::string csrf;  // "" for none
    std::string filename;
    std::string file;
    std::string pasted;
    int status;
    // The class afterwards, in the store's order (by 学号).
    std::vector<ClassStore::Pupil> pupils;
    std::string shown;  // on the page that answers
  };
  const Case cases[] = {
      {"an XLSX workbook",
       csrf_,
       "名单.xlsx",
       workbook,
       "",
       303,
       {{"7", "孙四"}, {"20230101", "赵三"}},
       ""},
      {"the kind is told by the bytes, not the name",
       csrf_,
       "名单.csv",
       workbook,
       "",
       303,
       {{"7", "孙四"}, {"20230101", "赵三"}},
       ""},
      {"a CSV file with a byte order mark",
       csrf_,
       "roster.csv",
       "\xEF\xBB\xBF学号,姓名\r\n8,周八\r\n9,吴九\r\n",
       "",
       303,
       {{"8", "周八"}, {"9", "吴九"}},
       ""},
      {"a file outweighs the pasted text",
       csrf_,
       "roster.csv",
       "学号,姓名\n8,周八\n",
       "学号,姓名\n9,吴九\n",
       303,
       {{"8", "周八"}},
       ""},
      {"no file chosen: the pasted text",
       csrf_,
       "",
       "",
       "学号,姓名\n9,吴九\n",
       303,
       {{"9", "吴九"}},
       ""},
      {"a workbook with a 学号 twice", csrf_, "名单.xlsx", repeated, "", 422,
       kClassPupils, "第 4 行：学号 5 与第 2 行重复"},
      {"a CSV file with an empty 姓名", csrf_, "roster.csv",
       "学号,姓名\n1,甲\n2,\n", "", 422, kClassPupils, "第 3 行：姓名为空"},
      {"a file that is not a table", csrf_, "roster.xlsx",
       std::string("PK\x03\x04garbage", 11), "", 422, kClassPupils,
       "<p class=\"error\""},
      {"no token", "", "名单.xlsx", workbook, "", 403, kClassPupils,
       "表单已失效"},
      {"a wrong token", std::string(64, 'a'), "名单.xlsx", workbook, "", 403,
       kClassPupils, "表单已失效"},
  };
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(store_->ReplaceRoster("张三1", "三年级1班", kClassPupils,
                                      nullptr, nullptr, nullptr, &error));
    std::vector<std::pair<std::string, std::string>> fields;
    if (!c.csrf.empty()) fields.emplace_back("csrf", c.csrf);
    fields.emplace_back("action", "roster");
    fields.emplace_back("class", "三年级1班");
    fields.emplace_back("roster", c.pasted);
    const WebResponse response =
        Handle(Upload(fields, c.filename, c.file, session_));
    EXPECT_EQ(response.status, c.status) << c.label << "\n" << response.body;
    EXPECT_TRUE(Has(response.body, c.shown)) << c.label << "\n"
                                             << response.body;
    std::vector<ClassStore::Pupil> pupils;
    bool found = false;
    ASSERT_TRUE(
        store_->ListPupils("张三1", "三年级1班", &pupils, &found, &error));
    EXPECT_EQ(pupils, c.pupils) << c.label;
    if (c.status == 303) {
      // The class page then shows the roster the file held.
      const WebResponse page = Handle(
          Get("/classes?name=" + HttpForm::Encode("三年级1班"), session_));
      ASSERT_EQ(page.status, 200) << c.label;
      for (const ClassStore::Pupil& pupil : c.pupils) {
        EXPECT_TRUE(Has(page.body, "<td>" + pupil.number + "</td><td>" +
                                       pupil.name + "</td>"))
            << c.label << "\n"
            << page.body;
      }
    }
  }
}

TEST_F(ClassPagesTest, MalformedUploadIsRefusedAndChangesNothing) {
  struct Case {
    std::string label;
    std::string content_type;
    std::string body;
    int status;
  };
  const std::string head = "--b\r\nContent-Disposition: form-data; name=\"";
  const std::string fields = head + "csrf\"\r\n\r\n" + csrf_ + "\r\n" + head +
                             "action\"\r\n\r\nroster\r\n" + head +
                             "class\"\r\n\r\n三年级1班\r\n" + head +
                             "roster\"\r\n\r\n学号,姓名\n9,吴九\n\r\n";
  const Case cases[] = {
      {"no final boundary", "multipart/form-data; boundary=b", fields, 400},
      {"no boundary", "multipart/form-data", fields + "--b--", 415},
      {"a part without a name", "multipart/form-data; boundary=b",
       fields + "--b\r\nContent-Disposition: form-data\r\n\r\nx\r\n--b--", 400},
      {"a text field that is not UTF-8", "multipart/form-data; boundary=b",
       fields + head + "x\"\r\n\r\n\xFF\r\n--b--", 400},
  };
  for (const Case& c : cases) {
    WebRequest request = Post("/classes", c.body, session_);
    request.content_type = c.content_type;
    const WebResponse response = Handle(request);
    EXPECT_EQ(response.status, c.status) << c.label << "\n" << response.body;
    std::vector<ClassStore::Pupil> pupils;
    bool found = false;
    std::string error;
    ASSERT_TRUE(
        store_->ListPupils("张三1", "三年级1班", &pupils, &found, &error));
    EXPECT_EQ(pupils, kClassPupils) << c.label;
  }
  // The same fields, well closed, are taken: the refusals above are the
  // body's faults.
  WebRequest request = Post("/classes", fields + "--b--\r\n", session_);
  request.content_type = "multipart/form-data; boundary=b";
  EXPECT_EQ(Handle(request).status, 303);
}

TEST_F(ClassPagesTest, FirstRosterMakesANewClass) {
  const WebResponse response = PostForm(
      "/classes", "action=roster&class=" + HttpForm::Encode("四年级2班") +
                      "&roster=" + HttpForm::Encode("学号,姓名\n01,甲\n"));
  ASSERT_EQ(response.status, 303) << response.body;
  std::vector<ClassStore::Pupil> pupils;
  bool found = false;
  std::string error;
  ASSERT_TRUE(
      store_->ListPupils("张三1", "四年级2班", &pupils, &found, &error));
  EXPECT_TRUE(found);
  EXPECT_EQ(pupils, (std::vector<ClassStore::Pupil>{{"01", "甲"}}));
}

TEST_F(ClassPagesTest, SetPageListsPapersByNumberAndTheWholeSetsDownloads) {
  const WebResponse response =
      Handle(Get(std::string("/sets/") + kSetId, session_));
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(
      Has(response.body,
          "<tr><td>1</td><td>王一</td><td><a "
          "href=\"/papers/20270104_080001\">20270104_080001</a></td><td>3</"
          "td></tr>\n<tr><td>2</td><td>李二</td>"))
      << response.body;
  EXPECT_TRUE(Has(response.body, std::string("<a href=\"/sets/") + kSetId +
                                     ".pdf\">全套学生卷 PDF</a>"));
  EXPECT_TRUE(Has(response.body, std::string("<a href=\"/sets/") + kSetId +
                                     "-key.pdf\">答案 PDF</a>"));
}

TEST_F(ClassPagesTest, MarksPostedAreStoredAndShownOnTheGridAfterReload) {
  const std::string path = std::string("/sets/") + kSetId + "/marks";
  // Row 0 by the script (one row, answered with its score), rows 1 and 2
  // by the whole form.
  WebResponse saved = PostForm(path, "ajax=1&0=20270104_080001&0.1=x&0.3=b");
  EXPECT_EQ(saved.status, 200);
  EXPECT_EQ(saved.body, "2/5");
  saved = PostForm(
      path, "1=20270104_080002&1.1=&1.2=X&1.3=&2=20270104_080003&2.a=1&2.2=x");
  EXPECT_EQ(saved.status, 303);
  const auto first = Marks(kSetStamps[0]);
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(first->absent);
  EXPECT_EQ(first->misses,
            (std::vector<ClassStore::QuestionMark>{
                {1, ClassStore::Miss::kWrong}, {3, ClassStore::Miss::kBlank}}));
  EXPECT_EQ(first->entered_by, "张三1");
  const auto second = Marks(kSetStamps[1]);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(
      second->misses,
      (std::vector<ClassStore::QuestionMark>{{2, ClassStore::Miss::kWrong}}));
  const auto third = Marks(kSetStamps[2]);
  ASSERT_TRUE(third.has_value());
  EXPECT_TRUE(third->absent);
  EXPECT_TRUE(third->misses.empty());

  const WebResponse grid = Handle(Get(path, session_));
  EXPECT_EQ(grid.status, 200);
  EXPECT_TRUE(Has(grid.body, "name=\"0.1\" value=\"x\""));
  EXPECT_TRUE(Has(grid.body, "name=\"0.2\" value=\"\""));
  EXPECT_TRUE(Has(grid.body, "name=\"0.3\" value=\"b\""));
  EXPECT_TRUE(Has(grid.body, "name=\"1.2\" value=\"x\""));
  EXPECT_TRUE(Has(grid.body,
                  "name=\"2.a\" value=\"1\" "
                  "aria-label=\"&lt;b&gt;赵三&lt;/b&gt; 缺考\" checked"))
      << grid.body;
  EXPECT_TRUE(Has(grid.body, "<td class=\"score\">2/5</td>"));
  EXPECT_TRUE(Has(grid.body, "<td class=\"score\">缺考</td>"));
  EXPECT_FALSE(Has(grid.body, "<b>赵三"));
}

TEST_F(ClassPagesTest, BadMarksAreRefusedAndNothingOfTheFormIsSaved) {
  const std::string path = std::string("/sets/") + kSetId + "/marks";
  struct Case {
    std::string fields;
    int status;
  };
  const Case cases[] = {
      // A question the paper lacks, after a good row.
      {"1=20270104_080002&1.1=x&0=20270104_080001&0.4=x", 422},
      {"0=20270104_080001&0.0=x", 422},
      // A mark that is none of the grid's.
      {"0=20270104_080001&0.1=y", 422},
      // A row that is another paper than the set's row.
      {"0=20270104_080002&0.1=x", 409},
      // A cell of a row the form does not hold.
      {"0=20270104_080001&0.1=x&1.1=x", 400},
      {"0=20270104_080001&00.1=x", 400},
      {"0.1=x", 400},
  };
  for (const Case& c : cases) {
    const WebResponse response = PostForm(path, c.fields);
    EXPECT_EQ(response.status, c.status) << c.fields;
    EXPECT_FALSE(Marks(kSetStamps[0]).has_value()) << c.fields;
    EXPECT_FALSE(Marks(kSetStamps[1]).has_value()) << c.fields;
  }
  // Without the session's token nothing is saved either.
  EXPECT_EQ(Handle(Post(path, "0=20270104_080001&0.1=x", session_)).status,
            403);
  EXPECT_FALSE(Marks(kSetStamps[0]).has_value());
}

TEST_F(ClassPagesTest, StatisticsPageShowsSectionsMostMissedAndWeakPupils) {
  const std::string path = std::string("/sets/") + kSetId;
  // 王一: 1 wrong, 3 blank: 2/5. 李二: 2 wrong: 3/5. 赵三: all right: 5/5.
  ASSERT_EQ(PostForm(path + "/marks",
                     "0=20270104_080001&0.1=x&0.3=b&1=20270104_080002&1.2=x&"
                     "2=20270104_080003")
                .status,
            303);
  const WebResponse response = Handle(Get(path + "/stats", session_));
  EXPECT_EQ(response.status, 200);
  // Section 一: 6 answered, 4 right; section 二: 3 answered, 2 right.
  EXPECT_TRUE(
      Has(response.body,
          "<th scope=\"row\">口算</th><td><meter "
          "min=\"0\" max=\"100\" value=\"67\">66.7%</meter></td><td>66.7%"
          "（4/6）</td>"))
      << response.body;
  EXPECT_TRUE(Has(response.body,
                  "<th scope=\"row\">有余数的除法</th><td><meter min=\"0\" "
                  "max=\"100\" value=\"67\">66.7%</meter></td><td>66.7%（2/3）"
                  "</td>"));
  EXPECT_FALSE(Has(response.body, "<p class=\"error\""));
  // 12 / 4 is on every paper and was missed once; 17 / 5 likewise.
  EXPECT_TRUE(
      Has(response.body, "<tr><td>12 / 4 = ?</td><td>1</td><td>3</td></tr>"));
  EXPECT_TRUE(
      Has(response.body, "<tr><td>1 + 5 = ?</td><td>1</td><td>1</td></tr>"));
  // Below 60%: only 王一 (2/5); 李二 has 3/5, exactly 60%.
  EXPECT_TRUE(
      Has(response.body, "<tr><td>1</td><td>王一</td><td>2/5</td></tr>"));
  EXPECT_FALSE(Has(response.body, "<td>李二</td>"));
  EXPECT_TRUE(Has(response.body, "已录入 3/3 人"));
  EXPECT_TRUE(
      Has(response.body, "<button type=\"submit\">生成巩固练习</button>"));

  const WebResponse csv = Handle(Get(path + "/export.csv", session_));
  EXPECT_EQ(csv.status, 200);
  EXPECT_EQ(csv.content_type, "text/csv; charset=utf-8");
  EXPECT_TRUE(csv.body.starts_with("\xEF\xBB\xBF")) << csv.body;
  EXPECT_TRUE(Has(csv.body, "1,王一,2,5,0,1,0\r\n")) << csv.body;
  const WebResponse xlsx = Handle(Get(path + "/export.xlsx", session_));
  EXPECT_EQ(xlsx.status, 200);
  EXPECT_TRUE(xlsx.body.starts_with("PK")) << xlsx.body.substr(0, 100);
}

TEST_F(ClassPagesTest, WholeGridOfAClassIsSavedFromOneForm) {
  // A set of 40 papers: the grid's form holds a field per cell and row,
  // far more than any other form of the site.
  constexpr int kRows = 40;
  ClassStore::ClassSet set{"S20270104_070000", "三年级1班", "口算练习", {}};
  std::string form;
  for (int i = 0; i < kRows; ++i) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "20270104_07%04d", i + 1);
    ASSERT_TRUE(WriteFile(std::string("exams/zhangsan1/") + stamp + ".txt",
                          SetPaperText(stamp, "2 + 2 = ?")));
    set.papers.push_back({stamp, std::to_string(100 + i), "学生"});
    const std::string row = std::to_string(i);
    form += "&" + row + "=" + stamp + "&" + row + ".1=x&" + row + ".2=&" + row +
            ".3=" + (i % 2 == 0 ? "b" : "");
  }
  std::string error;
  ASSERT_TRUE(store_->AddSet("张三1", set, &error)) << error;
  const WebResponse response =
      PostForm("/sets/S20270104_070000/marks", form.substr(1));
  EXPECT_EQ(response.status, 303) << response.body;
  for (int i = 0; i < kRows; ++i) {
    const auto marks = Marks(set.papers[static_cast<std::size_t>(i)].paper);
    ASSERT_TRUE(marks.has_value()) << i;
    std::vector<ClassStore::QuestionMark> expected = {
        {1, ClassStore::Miss::kWrong}};
    if (i % 2 == 0) expected.push_back({3, ClassStore::Miss::kBlank});
    EXPECT_EQ(marks->misses, expected) << i;
  }
}

TEST_F(ClassPagesTest, RefusedFollowUpShowsTheStatisticsWithTheReason) {
  // The set's recipe is none the composer knows: it refuses, and the
  // statistics page says why; no paper is added.
  const auto before = ListDirectory("exams/zhangsan1");
  const WebResponse response =
      PostForm(std::string("/sets/") + kSetId + "/follow-up", "");
  EXPECT_EQ(response.status, 422) << response.body;
  EXPECT_TRUE(Has(response.body, "<p class=\"error\" role=\"alert\">"))
      << response.body;
  EXPECT_TRUE(Has(response.body, "<h1>错题统计 S20270104_080000</h1>"));
  // The composer's own reason, not that it could not run.
  EXPECT_FALSE(Has(response.body, "组卷程序未能运行")) << response.body;
  EXPECT_EQ(ListDirectory("exams/zhangsan1"), before);
}

}  // namespace
