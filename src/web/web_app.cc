#include "web/web_app.h"

#include <sodium.h>

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <utility>
#include <vector>

#include "classes/roster_reader.h"
#include "text/unicode_text.h"
#include "web/client_address.h"
#include "web/multipart_form.h"
#include "web/name_digest.h"
#include "web/page_layout.h"
#include "web/recipe_form.h"

namespace {

using Data = PageRenderer::Data;
using Route = WebApp::Route;
using Call = WebApp::Call;

// The words of the route table's rows.
constexpr bool kExact = false;
constexpr bool kPrefix = true;
constexpr bool kAnyone = false;
constexpr bool kTeacher = true;
constexpr WebApp::Lane kNow = WebApp::Lane::kNow;
constexpr WebApp::Lane kChecks = WebApp::Lane::kLogin;
constexpr WebApp::Lane kSlow = WebApp::Lane::kTeacher;
constexpr WebApp::Lane kSlowUnlessAtHand = WebApp::Lane::kTeacherUnlessAtHand;

constexpr std::string_view kFormType = "application/x-www-form-urlencoded";

// Where a class set's pages lie.
constexpr std::string_view kSetsPath = "/sets/";

// The one path whose form may carry a file (a class's roster), sent as
// multipart/form-data, and the most parts that form has.
constexpr std::string_view kUploadPath = "/classes";
constexpr std::size_t kMostUploadParts = 8;

// The most fields a POST to `path` may hold: the whole marks grid on a
// class set's routes, else the largest recipe form.
std::size_t MostFieldsFor(std::string_view path) {
  return path.starts_with(kSetsPath) ? ClassPages::kMostFormFields
                                     : RecipeForm::MostFields();
}

constexpr char kWrongLogin[] = "请输入正确的用户名、密码";
constexpr char kPasswordsDiffer[] = "两次输入的新密码不一致";
constexpr std::size_t kMostLoggedName = 100;

// True when `given` equals `expected`, compared in constant time; an empty
// `expected` matches nothing.
bool SameToken(const std::string& given, const std::string& expected) {
  // The sizes must be compared first, because sodium_memcmp reads given.size() bytes from both
  // strings.
  return !expected.empty() && given.size() == expected.size() &&
         sodium_memcmp(given.data(), expected.data(), given.size()) == 0;
}

// Accepts exactly 64 lowercase hex digits, the form of 32 bytes in hex. Cookie values of another
// shape are dropped before they reach the session store or a page.
bool IsToken(const std::string& text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A missing field reads as empty, so a form without "csrf" fails SameToken like one with a wrong
// token.
std::string Field(const HttpForm::Fields& form, std::string_view name) {
  auto found = form.find(name);
  return found == form.end() ? std::string() : found->second;
}

// Status 303 makes the browser fetch the target with GET even after a POST, so reloading the page
// does not send the form again.
WebResponse Redirect(const std::string& location) {
  WebResponse response;
  response.status = 303;
  response.headers.emplace_back("Location", location);
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

// True when `route` takes `path`, whatever the method.
bool TakesPath(const Route& route, std::string_view path) {
  if (!route.prefix) return path == route.path;
  return path.starts_with(route.path) &&
         (route.takes_rest == nullptr ||
          route.takes_rest(path.substr(route.path.size())));
}

// True when some route takes `method`.
bool TakesMethod(std::string_view method) {
  const auto routes = WebApp::Routes();
  return std::any_of(routes.begin(), routes.end(),
                     [method](const Route& r) { return r.method == method; });
}

// The methods of the routes for which `wanted` holds, each once, in the
// order of the table, as an Allow header lists them: "GET, POST". Empty
// when it holds for none.
template <typename Wanted>
std::string MethodList(Wanted wanted) {
  std::vector<std::string_view> methods;
  for (const Route& route : WebApp::Routes()) {
    if (wanted(route) && std::find(methods.begin(), methods.end(),
                                   route.method) == methods.end()) {
      methods.push_back(route.method);
    }
  }
  std::string list;
  for (const std::string_view method : methods) {
    if (!list.empty()) list += ", ";
    list += method;
  }
  return list;
}

// The methods `path` is taken with; empty when no route takes it.
std::string MethodsOf(std::string_view path) {
  return MethodList([path](const Route& r) { return TakesPath(r, path); });
}

// Every method some route takes.
std::string AllMethods() {
  return MethodList([](const Route&) { return true; });
}

// At most `most` bytes of `text`, cut between characters, with "…" when
// cut.
std::string Bounded(const std::string& text, std::size_t most) {
  if (text.size() <= most) return text;
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c;
    UnicodeText::NextCodePoint(text, &pos, &c);
    if (pos > most) break;
    end = pos;
  }
  return text.substr(0, end) + "…";
}

// The keys of the two lanes' shares: a teacher, or a client's address.
std::string TeacherKey(const std::string& username) { return "t" + username; }
std::string AddressKey(const std::string& address) {
  return "a" + ClientAddress::Connections(address);
}

}  // namespace

WebApp::WebApp(const Options& options, WebAccounts* accounts,
               const PageRenderer* renderer, const TeacherPages& pages,
               SessionStore* sessions, LoginLimiter* limiter, WebLog* log)
    : options_(options),
      accounts_(accounts),
      renderer_(renderer),
      pages_(pages),
      sessions_(sessions),
      limiter_(limiter),
      log_(log) {}

std::span<const Route> WebApp::Routes() {
  static constexpr Route kRoutes[] = {
      {"GET", "/static/", kPrefix, nullptr, kAnyone, kNow,
       [](WebApp& app, const Call& call) { return app.StaticFile(call.rest); },
       "/static/style.css"},
      {"GET", "/login", kExact, nullptr, kAnyone, kNow,
       [](WebApp& app, const Call& call) {
         return app.LoginPage(call.request);
       },
       ""},
      {"POST", "/login", kExact, nullptr, kAnyone, kChecks,
       [](WebApp& app, const Call& call) {
         return app.Login(call.request, call.form);
       },
       ""},
      {"GET", "/", kExact, nullptr, kTeacher, kSlowUnlessAtHand,
       [](WebApp& app, const Call& call) {
         return app.pages_.papers->List(*call.teacher);
       },
       ""},
      {"GET", "/papers/", kPrefix, &DownloadPages::IsDownload, kTeacher, kSlow,
       [](WebApp& app, const Call& call) {
         return app.pages_.downloads->Download(*call.teacher, call.rest);
       },
       "/papers/20261222_101010-key.pdf"},
      {"GET", "/papers/", kPrefix, nullptr, kTeacher, kSlow,
       [](WebApp& app, const Call& call) {
         return app.pages_.papers->Paper(*call.teacher, call.rest,
                                         call.request.query);
       },
       "/papers/20261222_101010"},
      {"POST", "/logout", kExact, nullptr, kTeacher, kNow,
       [](WebApp& app, const Call& call) { return app.Logout(*call.teacher); },
       ""},
      {"GET", "/password", kExact, nullptr, kTeacher, kNow,
       [](WebApp& app, const Call& call) {
         return app.PasswordForm(*call.teacher, "", false);
       },
       ""},
      {"POST", "/password", kExact, nullptr, kTeacher, kChecks,
       [](WebApp& app, const Call& call) {
         return app.ChangePassword(*call.teacher, call.form,
                                   app.ClientOf(call.request));
       },
       ""},
      {"GET", "/compose", kExact, nullptr, kTeacher, kSlow,
       [](WebApp& app, const Call& call) {
         return app.pages_.compose->Form(*call.teacher, "");
       },
       ""},
      {"POST", "/compose", kExact, nullptr, kTeacher, kSlow,
       [](WebApp& app, const Call& call) {
         return app.pages_.compose->Compose(*call.teacher, call.form,
                                            app.ClientOf(call.request));
       },
       ""},
      {"POST", "/papers/delete", kExact, nullptr, kTeacher, kSlow,
       [](WebApp& app, const Call& call) {
         return app.pages_.deletions->DeletePaper(*call.teacher, call.form);
       },
       ""},
      {"POST", "/recipes/delete", kExact, nullptr, kTeacher, kSlow,
       [](WebApp& app, const Call& call) {
         return app.pages_.deletions->DeleteRecipe(*call.teacher, call.form);
       },
       ""},
      {"GET", "/recipes", kExact, nullptr, kTeacher, kSlow,
       [](WebApp& app, const Call& call) {
         return app.pages_.recipes->Recipes(*call.teacher, call.request.query);
       },
       ""},
      {"POST", "/recipes", kExact, nullptr, kTeacher, kSlow,
       [](WebApp& app, const Call& call) {
         return app.pages_.recipes->SaveRecipe(*call.teacher, call.form);
       },
       ""},
      {"GET", "/classes", kExact, nullptr, kTeacher, kSlow,
       [](WebApp& app, const Call& call) {
         return app.pages_.classes->Classes(*call.teacher, call.request.query);
       },
       ""},
      {"POST", "/classes", kExact, nullptr, kTeacher, kSlow,
       [](WebApp& app, const Call& call) {
         return app.pages_.classes->ChangeClass(*call.teacher, call.form);
       },
       ""},
      {"GET", kSetsPath, kPrefix, &ClassPages::IsSetPath, kTeacher, kSlow,
       [](WebApp& app, const Call& call) {
         return app.pages_.classes->SetPage(*call.teacher, call.rest,
                                            call.request.query);
       },
       "/sets/S20270104_101500/marks"},
      {"POST", kSetsPath, kPrefix, &ClassPages::IsSetPost, kTeacher, kSlow,
       [](WebApp& app, const Call& call) {
         return app.pages_.classes->SetPost(*call.teacher, call.rest,
                                            call.form);
       },
       "/sets/S20270104_101500/marks"},
  };
  return kRoutes;
}

const Route* WebApp::FindRoute(std::string_view method, std::string_view path) {
  for (const Route& route : Routes()) {
    if (route.method == method && TakesPath(route, path)) return &route;
  }
  return nullptr;
}

WebAdmission WebApp::Admit(const WebRequest& request) {
  WebAdmission admission;
  const Route* route = FindRoute(request.method, request.path);
  if (route == nullptr || route->lane == kNow) return admission;
  const std::string address = ClientOf(request);
  if (!route->needs_teacher) {
    // A login: the client's share of the checks, after its name's delay.
    // One the limits refuse is answered now: it checks no password.
    HttpForm::Fields form;
    WebResponse refusal;
    std::int64_t retry_after = 0;
    if (!ReadForm(request, &form, &refusal)) return admission;
    const std::string username = Field(form, "username");
    if (limiter_->Blocked(username, address, &retry_after)) return admission;
    admission.lane = WebAdmission::Lane::kLogin;
    admission.key = AddressKey(address);
    admission.delay = limiter_->Delay(username);
    return admission;
  }
  Teacher teacher;
  const bool known = FindTeacher(request, &teacher);
  if (route->lane == kChecks) {
    std::int64_t retry_after = 0;
    if (known && limiter_->Blocked(teacher.username, address, &retry_after)) {
      return admission;
    }
    admission.lane = WebAdmission::Lane::kLogin;
    admission.key = AddressKey(address);
    return admission;
  }
  if (route->lane == kSlowUnlessAtHand &&
      (!known || pages_.papers->ListIsAtHand(teacher.username))) {
    return admission;
  }
  admission.lane = WebAdmission::Lane::kTeacher;
  admission.key = known ? TeacherKey(teacher.username) : AddressKey(address);
  return admission;
}

WebResponse WebApp::Busy(const WebRequest&, WebAdmission::Lane lane) {
  const bool login = lane == WebAdmission::Lane::kLogin;
  WebResponse response =
      Refuse(429, nullptr, "请稍后再试",
             login ? "同时登录的请求过多，请稍后再试。"
                   : "您同时提交的请求过多，请等前面的完成后再试。");
  response.headers.emplace_back(
      "Retry-After",
      std::to_string(login ? kLoginRetrySeconds : kTeacherRetrySeconds));
  return response;
}

WebResponse WebApp::TooManyFailures(const Teacher* teacher,
                                    std::int64_t retry_after) const {
  const std::int64_t minutes = (retry_after + 59) / 60;
  WebResponse response =
      Refuse(429, teacher, "请稍后再试",
             std::string(teacher == nullptr ? "登录失败次数过多"
                                            : "原密码错误次数过多") +
                 "，请在 " + std::to_string(minutes) + " 分钟后再试。");
  response.headers.emplace_back("Retry-After", std::to_string(retry_after));
  return response;
}

std::string WebApp::LoggedName(const std::string& username) {
  WebAccounts::Account account;
  if (!username.empty() && accounts_->Current(username, &account)) {
    return Bounded(username, kMostLoggedName);
  }
  return NameDigest::ForLog(username);
}

// Removal sends the same name and path with Max-Age=0, because a browser replaces a cookie only
// when these match.
std::string WebApp::Cookie(std::string_view name, const std::string& value,
                           bool remove) const {
  std::string cookie =
      std::string(name) + "=" + value + "; Path=/; HttpOnly; SameSite=Strict";
  if (remove) cookie += "; Max-Age=0";
  if (options_.secure_cookies) cookie += "; Secure";
  return cookie;
}

WebResponse WebApp::Refuse(int status, const Teacher* teacher,
                           const std::string& title,
                           const std::string& text) const {
  return PageLayout::Message(*renderer_, teacher, status, title, text);
}

WebResponse WebApp::NoRoute(const Teacher* teacher,
                            const std::string& allowed) const {
  if (allowed.empty()) {
    return Refuse(404, teacher, "找不到页面", "这个地址不存在。");
  }
  WebResponse response = Refuse(405, teacher, "请求无效", "不支持这种请求。");
  response.headers.emplace_back("Allow", allowed);
  return response;
}

WebResponse WebApp::StaticFile(std::string_view name) const {
  const std::string* file = renderer_->StaticFile(std::string(name));
  if (file == nullptr) return NoRoute(nullptr, "");
  WebResponse response;
  response.content_type = name.ends_with(".css") ? "text/css; charset=utf-8"
                          : name.ends_with(".js")
                              ? "text/javascript; charset=utf-8"
                              : "application/octet-stream";
  response.body = *file;
  response.headers.emplace_back("Cache-Control", "public, max-age=3600");
  return response;
}

bool WebApp::FindTeacher(const WebRequest& request, Teacher* teacher) {
  const std::string id = HttpForm::Cookie(request.cookie, kSessionCookie);
  if (!IsToken(id)) return false;
  SessionStore::Session session;
  if (!sessions_->Find(id, &session)) return false;
  WebAccounts::Account account;
  // Asking for the account on every request is what makes a removed account or a password changed
  // elsewhere take effect at once, not at the next login.
  if (!accounts_->Current(session.username, &account) ||
      account.password_hash != session.password_hash) {
    // The account was removed or its password changed: the session ends.
    sessions_->Remove(id);
    return false;
  }
  *teacher =
      Teacher{session.username, account.difficulty, id, session.csrf_token};
  return true;
}

bool WebApp::ReadForm(const WebRequest& request, HttpForm::Fields* form,
                      WebResponse* refusal) const {
  const std::string_view type = request.content_type;
  std::string boundary;
  std::string error;
  if (request.path == kUploadPath &&
      MultipartForm::Boundary(type, &boundary, &error)) {
    return ReadUpload(request.body, boundary, form, refusal);
  }
  if (!type.starts_with(kFormType) ||
      (type.size() > kFormType.size() && type[kFormType.size()] != ';')) {
    *refusal = Refuse(415, nullptr, "请求无效", "表单的格式不对。");
    return false;
  }
  if (!HttpForm::ParseUrlEncoded(request.body, form, &error,
                                 MostFieldsFor(request.path))) {
    *refusal = Refuse(400, nullptr, "请求无效", error);
    return false;
  }
  return true;
}

bool WebApp::ReadUpload(std::string_view body, std::string_view boundary,
                        HttpForm::Fields* form, WebResponse* refusal) const {
  std::vector<MultipartForm::Part> parts;
  std::string error;
  if (!MultipartForm::Parse(body, boundary, kMostUploadParts,
                            RosterReader::kMaxBytes, &parts, &error)) {
    *refusal = Refuse(400, nullptr, "请求无效", error);
    return false;
  }
  for (const MultipartForm::Part& part : parts) {
    // A file's bytes are its reader's to judge; every other field is text.
    if (!UnicodeText::IsWellFormed(part.name) ||
        (!part.has_filename && !UnicodeText::IsWellFormed(part.content))) {
      form->clear();
      *refusal = Refuse(400, nullptr, "请求无效", "表单不是有效的 UTF-8");
      return false;
    }
    form->emplace(part.name, std::string(part.content));
  }
  return true;
}

std::string WebApp::ClientOf(const WebRequest& request) const {
  if (!options_.behind_proxy || request.real_ip.empty()) {
    return request.peer_address;
  }
  boost::system::error_code error;
  const auto peer = boost::asio::ip::make_address(request.peer_address, error);
  if (error || !peer.is_loopback()) return request.peer_address;
  const auto client = boost::asio::ip::make_address(request.real_ip, error);
  return error ? request.peer_address : client.to_string();
}

WebResponse WebApp::LoginForm(const WebRequest& request,
                              const std::string& error,
                              const std::string& username) const {
  std::string token = HttpForm::Cookie(request.cookie, kLoginCookie);
  if (!IsToken(token)) token = SessionStore::RandomToken();
  Data data;
  data.set("csrf", token);
  PageRenderer::SetText(&data, "error", error);
  data.set("username", username);
  WebResponse response =
      PageLayout::Page(*renderer_, 200, "login", data, nullptr, "登录");
  response.headers.emplace_back("Set-Cookie",
                                Cookie(kLoginCookie, token, false));
  return response;
}

WebResponse WebApp::LoginPage(const WebRequest& request) {
  Teacher teacher;
  if (FindTeacher(request, &teacher)) return Redirect("/");
  return LoginForm(request, "", "");
}

WebResponse WebApp::Login(const WebRequest& request,
                          const HttpForm::Fields& form) {
  if (!SameToken(Field(form, "csrf"),
                 HttpForm::Cookie(request.cookie, kLoginCookie))) {
    return Refuse(403, nullptr, "请求无效",
                  "登录表单已失效，请重新打开登录页面。");
  }
  const std::string username = Field(form, "username");
  const std::string password = Field(form, "password");
  const std::string address = ClientOf(request);
  std::int64_t retry_after = 0;
  if (limiter_->Blocked(username, address, &retry_after)) {
    log_->Event("登录被限制 用户 " + LoggedName(username) + " 地址 " + address);
    return TooManyFailures(nullptr, retry_after);
  }
  WebAccounts::Account account;
  if (!accounts_->Authenticate(username, password, &account)) {
    limiter_->RecordFailure(username, address);
    log_->Event("登录失败 用户 " + LoggedName(username) + " 地址 " + address);
    return LoginForm(request, kWrongLogin, username);
  }
  std::string id;
  if (!sessions_->Create(username, account.password_hash, &id)) {
    return Refuse(503, nullptr, "服务器繁忙", "登录的人数过多，请稍后再试。");
  }
  log_->Event("登录成功 用户 " + LoggedName(username) + " 地址 " + address);
  WebResponse response = Redirect("/");
  response.headers.emplace_back("Set-Cookie",
                                Cookie(kSessionCookie, id, false));
  response.headers.emplace_back("Set-Cookie", Cookie(kLoginCookie, "", true));
  return response;
}

WebResponse WebApp::Logout(const Teacher& teacher) {
  // The session ends on the server as well as in the browser, so a kept copy of the cookie stops
  // working.
  sessions_->Remove(teacher.session_id);
  log_->Event("退出登录 用户 " + teacher.username);
  WebResponse response = Redirect("/login");
  response.headers.emplace_back("Set-Cookie", Cookie(kSessionCookie, "", true));
  return response;
}

WebResponse WebApp::PasswordForm(const Teacher& teacher,
                                 const std::string& message, bool done) const {
  Data data;
  data.set("csrf", teacher.csrf_token);
  PageRenderer::SetText(&data, "error", done ? std::string() : message);
  data.set("done", done);
  return PageLayout::Page(*renderer_, message.empty() || done ? 200 : 422,
                          "password", data, &teacher, "修改密码");
}

WebResponse WebApp::ChangePassword(const Teacher& teacher,
                                   const HttpForm::Fields& form,
                                   const std::string& address) {
  std::int64_t retry_after = 0;
  if (limiter_->Blocked(teacher.username, address, &retry_after)) {
    log_->Event("修改密码被限制 用户 " + teacher.username + " 地址 " + address);
    return TooManyFailures(&teacher, retry_after);
  }
  const std::string new_password = Field(form, "new");
  if (new_password != Field(form, "new2")) {
    return PasswordForm(teacher, kPasswordsDiffer, false);
  }
  std::string hash;
  std::string error;
  if (!accounts_->ChangePassword(teacher.username, Field(form, "old"),
                                 new_password, &hash, &error)) {
    log_->Event("修改密码被拒绝 用户 " + teacher.username + " 地址 " + address);
    if (error != WebAccounts::kWrongOldPassword) {
      return PasswordForm(teacher, error, false);
    }
    // A wrong old password counts as a refused login, and a session that
    // keeps guessing ends.
    limiter_->RecordFailure(teacher.username, address);
    if (sessions_->CountPasswordFailure(teacher.session_id) <
        kMostPasswordFailures) {
      return PasswordForm(teacher, error, false);
    }
    sessions_->Remove(teacher.session_id);
    log_->Event("会话已结束（原密码多次错误） 用户 " + teacher.username +
                " 地址 " + address);
    WebResponse response =
        Refuse(403, nullptr, "请重新登录",
               "原密码多次输入错误，已退出登录，请重新登录。");
    response.headers.emplace_back("Set-Cookie",
                                  Cookie(kSessionCookie, "", true));
    return response;
  }
  // This session goes on with the new password; every other one ends.
  sessions_->UpdateHash(teacher.session_id, hash);
  sessions_->RemoveUser(teacher.username, teacher.session_id);
  log_->Event("修改密码 用户 " + teacher.username + " 地址 " + address);
  return PasswordForm(teacher, "", true);
}

WebResponse WebApp::Handle(const WebRequest& request) {
  const bool post = request.method == "POST";
  if (!TakesMethod(request.method)) {
    // For a path no route takes, every method the server takes.
    const std::string allowed = MethodsOf(request.path);
    return NoRoute(nullptr, allowed.empty() ? AllMethods() : allowed);
  }
  const Route* route = FindRoute(request.method, request.path);
  const std::string_view rest =
      route != nullptr && route->prefix
          ? std::string_view(request.path).substr(route->path.size())
          : std::string_view();
  HttpForm::Fields form;
  WebResponse refusal;
  if (post && !ReadForm(request, &form, &refusal)) return refusal;
  if (route != nullptr && !route->needs_teacher) {
    return route->handler(*this, Call{request, rest, form, nullptr});
  }
  Teacher teacher;
  if (!FindTeacher(request, &teacher)) {
    if (!post) return Redirect("/login");
    return Refuse(403, nullptr, "请重新登录", "登录已失效，请重新登录。");
  }
  if (post && !SameToken(Field(form, "csrf"), teacher.csrf_token)) {
    return Refuse(403, &teacher, "请求无效", "表单已失效，请返回页面后重试。");
  }
  if (route == nullptr) return NoRoute(&teacher, MethodsOf(request.path));
  return route->handler(*this, Call{request, rest, form, &teacher});
}
