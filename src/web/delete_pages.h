#ifndef WEB_DELETE_PAGES_H_
#define WEB_DELETE_PAGES_H_

#include "web/http_form.h"
#include "web/page_renderer.h"
#include "web/paper_library.h"
#include "web/request_handler.h"
#include "web/teacher.h"
#include "web/teacher_recipes.h"
#include "web/web_log.h"

// Deleting a teacher's papers (POST /papers/delete, field "stamp") and
// their own recipes (POST /recipes/delete, field "id"), in two steps: a
// form without "confirm" is answered by a page that asks, whose form sends
// the same with confirm=1; only that deletes. A teacher reaches only their
// own: a paper or recipe that is not theirs, or not at all, is the 404 of
// a missing one and nothing is removed. The server checks the session's
// CSRF token before either step. Safe from several threads.
class DeletePages {
 public:
  // Everything given must outlive this object.
  DeletePages(const PageRenderer* renderer, PaperLibrary* library,
              const TeacherRecipes* own_recipes, WebLog* log);

  // POST /papers/delete: asks, or with confirm=1 removes the paper (and
  // what was printed from it) and sends the teacher to their papers.
  WebResponse DeletePaper(const Teacher& teacher,
                          const HttpForm::Fields& form) const;
  // POST /recipes/delete: asks, or with confirm=1 removes the recipe and
  // sends the teacher to their recipes.
  WebResponse DeleteRecipe(const Teacher& teacher,
                           const HttpForm::Fields& form) const;

 private:
  DeletePages(const DeletePages&) = delete;
  DeletePages& operator=(const DeletePages&) = delete;

  // The page that asks whether to delete `what`, with the form that sends
  // `field`=`value` and confirm=1 to `action`, and a way back to `back`.
  WebResponse Confirm(const Teacher& teacher, const std::string& what,
                      const std::string& action, const std::string& field,
                      const std::string& value, const std::string& back) const;

  const PageRenderer* renderer_;
  PaperLibrary* library_;
  const TeacherRecipes* own_recipes_;
  WebLog* log_;
};

#endif  // WEB_DELETE_PAGES_H_
