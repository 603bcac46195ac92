#ifndef WEB_WEB_APP_H_
#define WEB_WEB_APP_H_

#include <span>
#include <string>
#include <string_view>

#include "web/class_pages.h"
#include "web/compose_pages.h"
#include "web/delete_pages.h"
#include "web/download_pages.h"
#include "web/http_form.h"
#include "web/login_limiter.h"
#include "web/page_renderer.h"
#include "web/paper_view_pages.h"
#include "web/recipe_pages.h"
#include "web/request_handler.h"
#include "web/session_store.h"
#include "web/teacher.h"
#include "web/web_accounts.h"
#include "web/web_log.h"

// The web front end's pages behind the server: its route table, logging
// in and out, the sessions, the password page, and the checks every
// request passes before a page sees it. A request reaches a teacher's page
// only with a live session whose account still exists with the password it
// logged in with; every POST must carry its session's CSRF token (403 and
// nothing done otherwise). Password checks (logins, and the old password
// of a change) are limited by the LoginLimiter (429), delayed as it says,
// and run in a lane of their own, shared by client address, so that no
// teacher's composing or printing can hold them up; a session that gives
// kMostPasswordFailures wrong old passwords ends. A teacher's slow work
// runs in the teachers' lane, shared by teacher (429 with Retry-After when
// their share is full). Which page answers a request, its lane, and the
// 404 and 405 answers all come from the one route table, Routes(). The
// log names a user name only when it is an account's (a digest
// otherwise). Safe from several threads.
class WebApp : public RequestHandler {
 public:
  struct Options {
    // Adds Secure to the cookies: for a server reached only over HTTPS.
    bool secure_cookies = false;
    // Takes the client's address from the X-Real-IP header of requests
    // that come from this machine (a reverse proxy on it), for the limits
    // and the log.
    bool behind_proxy = false;
  };

  // Where a route's requests run.
  enum class Lane {
    kNow,      // on the I/O thread: quick work
    kLogin,    // the lane of password checks, by client address
    kTeacher,  // the lane of teachers' slow work, by teacher
    // The teachers' lane, unless what it shows is at hand already (the
    // papers list while the teacher's directory is unchanged).
    kTeacherUnlessAtHand,
  };

  static constexpr int kMostPasswordFailures = 3;
  // What a 429 of a full share asks the client to wait, in seconds.
  static constexpr int kLoginRetrySeconds = 2;
  static constexpr int kTeacherRetrySeconds = 5;

  // The pages of a logged-in teacher, each group its own class.
  struct TeacherPages {
    PaperViewPages* papers;
    DownloadPages* downloads;
    ComposePages* compose;
    RecipePages* recipes;
    DeletePages* deletions;
    ClassPages* classes;
  };

  // What a route's handler is given.
  struct Call {
    const WebRequest& request;
    // For a prefix route, the path after the prefix; else empty.
    std::string_view rest;
    const HttpForm::Fields& form;  // a POST's form; empty for a GET
    // Who sent it; null on a route that does not need a teacher.
    const Teacher* teacher;
  };

  // One row of the route table: the requests it takes and who answers
  // them.
  struct Route {
    std::string_view method;  // "GET" or "POST"
    // The whole path, or when `prefix` its beginning.
    std::string_view path;
    bool prefix;
    // For a prefix route: whether it takes the rest of the path after
    // `path`; null takes any rest.
    bool (*takes_rest)(std::string_view rest);
    // Only for a logged-in teacher: without a session a GET goes to the
    // login page and a POST is refused (403), and a POST must carry the
    // session's CSRF token (403).
    bool needs_teacher;
    // Where its requests run: see Admit.
    Lane lane;
    WebResponse (*handler)(WebApp& app, const Call& call);
    // For a prefix route, a whole path it takes; else empty.
    std::string_view example;
  };

  WebApp(const Options& options, WebAccounts* accounts,
         const PageRenderer* renderer, const TeacherPages& pages,
         SessionStore* sessions, LoginLimiter* limiter, WebLog* log);

  // The lane of the route that takes `request`, with its key: the
  // teacher of its session (or the client's address without one) in the
  // teachers' lane, the client's address in the lane of password checks,
  // where a login waits the LoginLimiter's delay for its name first. A
  // request no route takes, or one refused at once (a check the limits
  // refuse among them), runs now.
  WebAdmission Admit(const WebRequest& request) override;
  // 429 with Retry-After: the share of the client (kLogin) or the teacher
  // (kTeacher) is full.
  WebResponse Busy(const WebRequest& request, WebAdmission::Lane lane) override;
  // Answers `request` by its route, after the checks of that route. A path
  // no route takes is 404 and a method a path's routes do not take is 405
  // with Allow naming those they do, both after the checks of a teacher's
  // page; a method no route takes at all is 405 at once.
  WebResponse Handle(const WebRequest& request) override;

  // Every route, in the order they are tried: the first that takes a
  // request answers it.
  static std::span<const Route> Routes();
  // The route that takes `method` on `path`, or null for none.
  static const Route* FindRoute(std::string_view method, std::string_view path);

  static constexpr std::string_view kSessionCookie = "varneth_session";
  // Ties a login form to the browser that loaded it.
  static constexpr std::string_view kLoginCookie = "varneth_login";

 private:
  WebApp(const WebApp&) = delete;
  WebApp& operator=(const WebApp&) = delete;

  // The answer to a request no route takes: 404 when `allowed` is empty
  // (no route takes its path), else 405 with `allowed` ("GET, POST") as
  // its Allow header.
  WebResponse NoRoute(const Teacher* teacher, const std::string& allowed) const;

  WebResponse StaticFile(std::string_view name) const;
  // GET /login: the form, or the teacher's papers when logged in already.
  WebResponse LoginPage(const WebRequest& request);
  WebResponse LoginForm(const WebRequest& request, const std::string& error,
                        const std::string& username) const;
  // POST /login: checks the form's token, then the password.
  WebResponse Login(const WebRequest& request, const HttpForm::Fields& form);
  WebResponse Logout(const Teacher& teacher);
  WebResponse PasswordForm(const Teacher& teacher, const std::string& message,
                           bool done) const;
  WebResponse ChangePassword(const Teacher& teacher,
                             const HttpForm::Fields& form,
                             const std::string& address);

  // Stores in *teacher who sent `request`; false without a live session of
  // an unchanged account (an ended one is removed).
  bool FindTeacher(const WebRequest& request, Teacher* teacher);
  // Reads a POST's form; false with the response to send instead.
  bool ReadForm(const WebRequest& request, HttpForm::Fields* form,
                WebResponse* refusal) const;
  // Reads a multipart/form-data `body` delimited by `boundary` into *form
  // (a file part's bytes as its field's value); false with the response
  // to send instead (400 for a malformed body).
  bool ReadUpload(std::string_view body, std::string_view boundary,
                  HttpForm::Fields* form, WebResponse* refusal) const;
  std::string Cookie(std::string_view name, const std::string& value,
                     bool remove) const;
  WebResponse Refuse(int status, const Teacher* teacher,
                     const std::string& title, const std::string& text) const;

  // The address the client is counted under.
  std::string ClientOf(const WebRequest& request) const;
  // `username` as the log writes it: the name (at most kMostLoggedName
  // bytes, cut between characters) of an account, else its digest.
  std::string LoggedName(const std::string& username);
  // The 429 of a name or address whose password checks are refused for
  // `retry_after` seconds: of a login without `teacher`, else of their
  // password change.
  WebResponse TooManyFailures(const Teacher* teacher,
                              std::int64_t retry_after) const;

  Options options_;
  WebAccounts* accounts_;
  const PageRenderer* renderer_;
  TeacherPages pages_;
  SessionStore* sessions_;
  LoginLimiter* limiter_;
  WebLog* log_;
};

#endif  // WEB_WEB_APP_H_
