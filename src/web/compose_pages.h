#ifndef WEB_COMPOSE_PAGES_H_
#define WEB_COMPOSE_PAGES_H_

#include <string>

#include "web/http_form.h"
#include "web/page_renderer.h"
#include "web/paper_allowance.h"
#include "web/paper_composer.h"
#include "web/request_handler.h"
#include "web/teacher.h"
#include "web/web_log.h"

// Composing papers on the web: the form that picks a recipe (the built-in
// ones of the teacher's own level first, each with its grade and what it
// drills, then the teacher's own, then the other levels'), a number of
// versions (A, B, ...), whether questions of saved papers may come again,
// and under 更多选项 a seed (GET /compose), and composing them (POST
// /compose), which saves every version and opens the first. A refusal
// shows the form again with the teacher's choices kept, its message at
// the top linking to the field to change, and saves nothing; so does a compose
// past the teacher's allowance (their papers of the hour, 429 with Retry-After,
// or their quota of saved papers, 422). Composing blocks until the composer is
// done, so the server calls it on its pool of slow work. Safe from several
// threads.
class ComposePages {
 public:
  // Everything given must outlive this object.
  ComposePages(const PageRenderer* renderer, PaperComposer* composer,
               PaperAllowance* allowance, WebLog* log);

  // GET /compose: the form, with `message` above it (then 422) unless it
  // is empty.
  WebResponse Form(const Teacher& teacher, const std::string& message) const;
  // The form holding the choices of `chosen` (a form sent before), with
  // `message` at its top (then 422) linking to the field `field` ("seed";
  // empty: no link).
  WebResponse FormWith(const Teacher& teacher, const std::string& message,
                       const HttpForm::Fields& chosen,
                       const std::string& field) const;
  // POST /compose: composes the versions of the recipe `form` names for
  // `teacher` (their `address` goes to the log with each paper) and sends
  // them to version A's page; the form with a message otherwise.
  WebResponse Compose(const Teacher& teacher, const HttpForm::Fields& form,
                      const std::string& address) const;

 private:
  ComposePages(const ComposePages&) = delete;
  ComposePages& operator=(const ComposePages&) = delete;

  const PageRenderer* renderer_;
  PaperComposer* composer_;
  PaperAllowance* allowance_;
  WebLog* log_;
};

#endif  // WEB_COMPOSE_PAGES_H_
