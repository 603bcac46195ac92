#ifndef WEB_WEB_APP_H_
#define WEB_WEB_APP_H_

#include <string>
#include <string_view>

#include "web/http_form.h"
#include "web/login_limiter.h"
#include "web/page_renderer.h"
#include "web/paper_pages.h"
#include "web/request_handler.h"
#include "web/session_store.h"
#include "web/teacher.h"
#include "web/web_accounts.h"
#include "web/web_log.h"

// The web front end's pages behind the server: logging in and out, the
// sessions, the password page, and the checks every request passes before
// a page sees it. A request reaches a teacher's page only with a live
// session whose account still exists with the password it logged in with;
// every POST must carry its session's CSRF token (403 and nothing done
// otherwise); logins are limited per user name and per address (429). Safe
// from several threads.
class WebApp : public RequestHandler {
 public:
  struct Options {
    // Adds Secure to the cookies: for a server reached only over HTTPS.
    bool secure_cookies = false;
    // Takes the client's address from the X-Real-IP header of requests
    // that come from this machine (a reverse proxy on it), for the login
    // limits and the log.
    bool behind_proxy = false;
  };

  WebApp(const Options& options, WebAccounts* accounts,
         const PageRenderer* renderer, PaperPages* pages,
         SessionStore* sessions, LoginLimiter* limiter, WebLog* log);

  bool IsSlow(const WebRequest& request) const override;
  WebResponse Handle(const WebRequest& request) override;

  static constexpr std::string_view kSessionCookie = "varneth_session";
  // Ties a login form to the browser that loaded it.
  static constexpr std::string_view kLoginCookie = "varneth_login";

 private:
  WebApp(const WebApp&) = delete;
  WebApp& operator=(const WebApp&) = delete;

  WebResponse StaticFile(std::string_view name) const;
  WebResponse LoginForm(const WebRequest& request, const std::string& error,
                        const std::string& username) const;
  WebResponse Login(const WebRequest& request, const HttpForm::Fields& form);
  WebResponse Logout(const Teacher& teacher);
  WebResponse PasswordForm(const Teacher& teacher, const std::string& message,
                           bool done) const;
  WebResponse ChangePassword(const Teacher& teacher,
                             const HttpForm::Fields& form,
                             const std::string& address);
  // The pages of a logged-in teacher.
  WebResponse TeacherPage(const WebRequest& request, const Teacher& teacher,
                          const HttpForm::Fields& form);

  // Stores in *teacher who sent `request`; false without a live session of
  // an unchanged account (an ended one is removed).
  bool FindTeacher(const WebRequest& request, Teacher* teacher);
  // Reads a POST's form; false with the response to send instead.
  bool ReadForm(const WebRequest& request, HttpForm::Fields* form,
                WebResponse* refusal) const;
  std::string Cookie(std::string_view name, const std::string& value,
                     bool remove) const;
  WebResponse Page(int status, const std::string& name,
                   const PageRenderer::Data& data, const Teacher* teacher,
                   const std::string& title) const;
  WebResponse Refuse(int status, const Teacher* teacher,
                     const std::string& title, const std::string& text) const;

  // The address the client is counted under.
  std::string ClientAddress(const WebRequest& request) const;

  Options options_;
  WebAccounts* accounts_;
  const PageRenderer* renderer_;
  PaperPages* pages_;
  SessionStore* sessions_;
  LoginLimiter* limiter_;
  WebLog* log_;
};

#endif  // WEB_WEB_APP_H_
