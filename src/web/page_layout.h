#ifndef WEB_PAGE_LAYOUT_H_
#define WEB_PAGE_LAYOUT_H_

#include <string>

#include "web/page_renderer.h"
#include "web/request_handler.h"
#include "web/teacher.h"

// What every HTML page of the web front end shares: the layout around its
// body (the title, and for a logged-in teacher who they are and the logout
// form with their token), the answer that carries a page (never kept by a
// cache), and the message pages that errors and refusals show. Every page
// class and the checks in front of them answer through these, so a page
// looks and caches the same whoever makes it. Pure functions; safe from
// any thread.
class PageLayout {
 public:
  // The layout's data for a page titled `title`; `teacher` may be null
  // (nobody logged in: no navigation, no logout form).
  static PageRenderer::Data Data(const Teacher* teacher,
                                 const std::string& title);
  // An HTML answer of `status` with `body`, a whole page.
  static WebResponse Html(int status, std::string body);
  // The template `name` rendered with `data` into the layout. REQUIRES:
  // `name` is one of the renderer's templates.
  static WebResponse Page(const PageRenderer& renderer, int status,
                          const std::string& name,
                          const PageRenderer::Data& data,
                          const Teacher* teacher, const std::string& title);
  // A page of `status` with a title, a text and a link onwards.
  static WebResponse Message(const PageRenderer& renderer,
                             const Teacher* teacher, int status,
                             const std::string& title, const std::string& text);
  // The 404 of a paper or recipe that is not one of `teacher`'s.
  static WebResponse NotFound(const PageRenderer& renderer,
                              const Teacher& teacher);

 private:
  PageLayout() = delete;
  PageLayout(const PageLayout&) = delete;
  PageLayout& operator=(const PageLayout&) = delete;
};

#endif  // WEB_PAGE_LAYOUT_H_
