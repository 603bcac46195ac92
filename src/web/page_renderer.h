#ifndef WEB_PAGE_RENDERER_H_
#define WEB_PAGE_RENDERER_H_

#include <kainjow/mustache.hpp>
#include <map>
#include <string>

// The page templates and static files of the web front end, read from
// their folder once at start (templates/*.mustache and static/*), and the
// rendering of a page into the common layout. Templates are mustache, which
// escapes every value for HTML unless a template asks otherwise, so text
// from users (titles, headings, user names) is never markup. After Load it
// changes no more and may be used from several threads.
class PageRenderer {
 public:
  using Data = kainjow::mustache::data;

  // Reads from `data_dir`, which holds templates/ and static/.
  explicit PageRenderer(std::string data_dir);

  // Reads every template and static file; false with the reason in
  // *error when one cannot be read or a template does not parse.
  bool Load(std::string* error);

  // The template `name` (without ".mustache") rendered with `data`, set
  // into "layout" with `title`; `layout` holds what the layout shows around
  // it (the teacher, the logout form's token). REQUIRES: Load succeeded
  // and `name` is one of its templates.
  std::string RenderPage(const std::string& name, const Data& data,
                         Data layout) const;
  std::string Render(const std::string& name, const Data& data) const;
  // `content`, an already rendered page body, set into "layout".
  std::string RenderInLayout(const std::string& content, Data layout) const;

  // Sets `name` to `text` in *data when `text` is not empty, so that a
  // section {{#name}} of a template shows only for a text.
  static void SetText(Data* data, const std::string& name,
                      const std::string& text);

  // The template `name` as a partial for a template that includes it with
  // {{> name}}. REQUIRES: Load succeeded and `name` is one of its templates.
  Data Partial(const std::string& name) const;

  // The static file `name` ("style.css"), or null when there is none.
  const std::string* StaticFile(const std::string& name) const;

 private:
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  std::string data_dir_;
  std::map<std::string, std::string> templates_;
  std::map<std::string, std::string> static_files_;
};

#endif  // WEB_PAGE_RENDERER_H_
