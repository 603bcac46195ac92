#ifndef WEB_PAPER_PAGES_H_
#define WEB_PAPER_PAGES_H_

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "web/http_form.h"
#include "web/page_renderer.h"
#include "web/paper_composer.h"
#include "web/paper_downloads.h"
#include "web/paper_library.h"
#include "web/recipe_form.h"
#include "web/request_handler.h"
#include "web/teacher.h"
#include "web/teacher_recipes.h"
#include "web/web_log.h"

// The pages of a logged-in teacher's papers: the list of their papers, one
// paper in school notation (with its answers on request), the downloads,
// composing from a recipe and the recipes. Every paper is looked up in the
// teacher's own directory by its time stamp, so a teacher reaches only
// their own. Pages are rendered from the templates; every text from a paper
// or a user is escaped. Safe from several threads.
class PaperPages {
 public:
  PaperPages(const PageRenderer* renderer, PaperLibrary* library,
             const PaperDownloads* downloads, PaperComposer* composer,
             const TeacherRecipes* own_recipes, WebLog* log);

  // GET /
  WebResponse List(const Teacher& teacher) const;
  // GET /papers/<rest>: a paper page (`rest` a stamp) or a download.
  WebResponse Paper(const Teacher& teacher, std::string_view rest,
                    std::string_view query) const;
  // True when GET /papers/<rest> is a download (typesetting: slow).
  static bool IsDownload(std::string_view rest);
  // GET and POST /compose
  WebResponse ComposeForm(const Teacher& teacher,
                          const std::string& message) const;
  WebResponse Compose(const Teacher& teacher, const HttpForm::Fields& form,
                      const std::string& address) const;
  // GET /recipes: the recipes, and the form of a new one or (?id=N) of
  // the teacher's recipe N.
  WebResponse Recipes(const Teacher& teacher, std::string_view query) const;
  // POST /recipes: saves the recipe of the form when the recipe reader
  // takes it (and its sections can be composed), else shows the form again
  // with each message beside its field.
  WebResponse SaveRecipe(const Teacher& teacher,
                         const HttpForm::Fields& form) const;

  // The layout's data for `teacher`'s pages: who is logged in, the logout
  // form's token, the page title.
  static PageRenderer::Data Layout(const Teacher* teacher,
                                   const std::string& title);
  // A page of `status` with a title, a text and a link onwards.
  static WebResponse Message(const PageRenderer& renderer,
                             const Teacher* teacher, int status,
                             const std::string& title, const std::string& text);
  // "2026-12-22 10:10:10" for the stamp "20261222_101010".
  static std::string StampTime(std::string_view stamp);

 private:
  PaperPages(const PaperPages&) = delete;
  PaperPages& operator=(const PaperPages&) = delete;

  // The body of the papers list of `papers` (without the layout), rendered
  // once per listing: the listing is replaced whenever the directory
  // changes, so a kept body is never stale.
  std::shared_ptr<const std::string> ListBody(
      const PaperLibrary::Papers& papers, const std::string& username) const;
  WebResponse Download(const Teacher& teacher, std::string_view name) const;
  WebResponse NotFound(const Teacher& teacher) const;
  PageRenderer::Data DownloadLinks(const std::string& stamp) const;

  const PageRenderer* renderer_;
  PaperLibrary* library_;
  const PaperDownloads* downloads_;
  WebResponse RecipesPage(const Teacher& teacher, int id,
                          const HttpForm::Fields& values,
                          const RecipeForm::Errors& errors, bool saved) const;

  PaperComposer* composer_;
  const TeacherRecipes* own_recipes_;
  WebLog* log_;

  struct RenderedList {
    PaperLibrary::Papers papers;
    std::shared_ptr<const std::string> body;
  };
  mutable std::mutex lists_mutex_;  // guards lists_
  mutable std::unordered_map<std::string, RenderedList> lists_;  // by user
};

#endif  // WEB_PAPER_PAGES_H_
