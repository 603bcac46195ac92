#include "web/paper_pages.h"

#include <utility>

#include "accounts/difficulty_level.h"
#include "answers/answer_evaluator.h"
#include "compose/question_composer.h"
#include "compose/recipe_reader.h"
#include "notation/notation_layout.h"
#include "web/notation_html.h"

namespace {

using Data = PageRenderer::Data;
using Kind = PaperDownloads::Kind;

// QuestionData compares this with the end of a question's text: "3 + 5 = ?" ends with it, so
// "blank" is true for it.
constexpr std::string_view kQuestionEnd = " = ?";
// Compose reads the number as a single digit, so this cannot go above 9 without changing that
// parsing. The message Compose shows for a bad choice also spells out the range 1 to 4.
constexpr int kMostVersions = 4;
// What the recipe reader's messages call a recipe of the form.
const std::string kOwnRecipeFile = "我的方案";

// The order here is the order of the links on a page. A new kind needs an entry here, a label in
// DownloadLabel and a row in the table of PaperDownloads.
const Kind kDownloadKinds[] = {Kind::kPaper, Kind::kKey, Kind::kTeacher,
                               Kind::kDocx};

std::string DownloadLabel(Kind kind) {
  switch (kind) {
    case Kind::kPaper:
      return "学生卷 PDF";
    case Kind::kKey:
      return "答案 PDF";
    case Kind::kTeacher:
      return "教师版 PDF";
    case Kind::kDocx:
      return "Word 文件";
  }
  return {};
}

// A code that FindLevelByCode does not know is shown as it is, so the page still has something to
// print.
std::string LevelName(const std::string& code) {
  const DifficultyLevel* level = FindLevelByCode(code);
  return level != nullptr ? std::string(level->name) : code;
}

// Pages carry the teacher's name, papers and form token, so no cache may store them.
WebResponse Html(int status, std::string body) {
  WebResponse response;
  response.status = status;
  response.body = std::move(body);
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

// One question as template data: its number, its text in school notation
// (HTML) and, when asked for, its answer (HTML).
Data QuestionData(const PaperSheet::Question& question, bool with_answer) {
  Data data;
  data.set("number", std::to_string(question.number));
  const std::string_view text = question.text;
  data.set("math", NotationHtml::Of(NotationLayout::OfQuestion(text)));
  data.set("blank",
           Data(text.ends_with(kQuestionEnd) ? Data::type::bool_true
                                             : Data::type::bool_false));
  if (with_answer) {
    data.set("has_answer", true);
    data.set("answer", NotationHtml::Of(NotationLayout::OfAnswer(
                           AnswerEvaluator::AnswerText(text), false)));
  }
  return data;
}

}  // namespace

// Keeps the pointers without owning what they point to, so all six objects must outlive this one.
// None is checked for null.
PaperPages::PaperPages(const PageRenderer* renderer, PaperLibrary* library,
                       const PaperDownloads* downloads, PaperComposer* composer,
                       const TeacherRecipes* own_recipes, WebLog* log)
    : renderer_(renderer),
      library_(library),
      downloads_(downloads),
      composer_(composer),
      own_recipes_(own_recipes),
      log_(log) {}

// Cuts by position: 0-3 year, 4-5 month, 6-7 day, 8 the underscore that is dropped, then two
// characters each for hour, minute and second. Only the length of 15 is tested, not that the
// characters are digits; text of another length comes back unchanged.
std::string PaperPages::StampTime(std::string_view stamp) {
  if (stamp.size() != 15) return std::string(stamp);
  std::string time;
  time.append(stamp.substr(0, 4)).append("-").append(stamp.substr(4, 2));
  time.append("-").append(stamp.substr(6, 2)).append(" ");
  time.append(stamp.substr(9, 2)).append(":").append(stamp.substr(11, 2));
  time.append(":").append(stamp.substr(13, 2));
  return time;
}

Data PaperPages::Layout(const Teacher* teacher, const std::string& title) {
  Data layout;
  layout.set("title", title);
  // Without a teacher the "teacher" entry is left out, so a template section on it does not show,
  // and no token is set.
  if (teacher != nullptr) {
    Data who;
    who.set("name", teacher->username);
    who.set("level", LevelName(teacher->level_code));
    who.set("csrf", teacher->csrf_token);
    layout.set("teacher", who);
  }
  return layout;
}

WebResponse PaperPages::Message(const PageRenderer& renderer,
                                const Teacher* teacher, int status,
                                const std::string& title,
                                const std::string& text) {
  Data data;
  data.set("heading", title);
  data.set("text", text);
  return Html(status,
              renderer.RenderPage("message", data, Layout(teacher, title)));
}

// Malformed stamps, missing papers, unsupported kinds and unknown recipes get this same page, so
// the answer does not tell them apart.
WebResponse PaperPages::NotFound(const Teacher& teacher) const {
  return Message(*renderer_, &teacher, 404, "找不到页面",
                 "没有这份试卷，或这个地址不存在。");
}

Data PaperPages::DownloadLinks(const std::string& stamp) const {
  Data links = Data::type::list;
  for (const Kind kind : kDownloadKinds) {
    // A kind the print program lacks gets no link; Download refuses it as well when its address is
    // typed by hand.
    if (!downloads_->Supports(kind)) continue;
    Data link;
    link.set("href", "/papers/" + PaperDownloads::FileName(stamp, kind));
    link.set("label", DownloadLabel(kind));
    links.push_back(link);
  }
  return links;
}

// Only the body is kept, because the layout holds the teacher's token and is rendered anew for
// every request by List.
std::shared_ptr<const std::string> PaperPages::ListBody(
    const PaperLibrary::Papers& papers, const std::string& username) const {
  {
    std::lock_guard<std::mutex> lock(lists_mutex_);
    auto found = lists_.find(username);
    // This compares the pointers, not the papers. It is enough because PaperLibrary hands out the
    // same object until the directory changes, and the kept entry holds a reference to its
    // listing, so a new listing cannot reuse that address.
    if (found != lists_.end() && found->second.papers == papers) {
      return found->second.body;
    }
  }
  Data rows = Data::type::list;
  for (const PaperLibrary::Summary& paper : *papers) {
    Data row;
    row.set("stamp", paper.stamp);
    row.set("time", StampTime(paper.stamp));
    // A paper without a title is named after its level, as in Paper: level "小学" gives "小学试卷".
    row.set("title", paper.sheet.title.empty() ? paper.sheet.level_name + "试卷"
                                               : paper.sheet.title);
    PageRenderer::SetText(&row, "version", paper.sheet.version);
    row.set("count", std::to_string(paper.sheet.question_count));
    row.set("downloads", DownloadLinks(paper.stamp));
    rows.push_back(row);
  }
  Data data;
  data.set("papers", rows);
  data.set("none", papers->empty());
  data.set("can_compose", composer_->Available());
  auto body =
      std::make_shared<const std::string>(renderer_->Render("papers", data));
  // The lock is not held while rendering, so two requests may render the same listing at once. The
  // later one replaces the entry, and a body already handed out stays alive through its shared
  // pointer.
  std::lock_guard<std::mutex> lock(lists_mutex_);
  lists_[username] = RenderedList{papers, body};
  return body;
}

WebResponse PaperPages::List(const Teacher& teacher) const {
  const PaperLibrary::Papers papers = library_->List(teacher.username);
  const std::shared_ptr<const std::string> body =
      ListBody(papers, teacher.username);
  return Html(200,
              renderer_->RenderInLayout(*body, Layout(&teacher, "我的试卷")));
}

bool PaperPages::IsDownload(std::string_view rest) {
  std::string stamp;
  Kind kind;
  return PaperDownloads::ParseName(rest, &stamp, &kind);
}

WebResponse PaperPages::Paper(const Teacher& teacher, std::string_view rest,
                              std::string_view query) const {
  // Downloads must be recognised first: "20261222_101010.pdf" is not a stamp, so Load would refuse
  // it and the teacher would get the not-found page.
  if (IsDownload(rest)) return Download(teacher, rest);
  PaperSheet sheet;
  if (!library_->Load(teacher.username, rest, &sheet)) return NotFound(teacher);
  HttpForm::Fields fields;
  std::string error;
  // Answers show only for exactly answers=1. A query that does not parse is no error here; the
  // paper just appears without them.
  const bool with_answers = HttpForm::ParseUrlEncoded(query, &fields, &error) &&
                            fields.count("answers") != 0 &&
                            fields.at("answers") == "1";
  const std::string stamp(rest);
  Data sections = Data::type::list;
  for (const PaperSheet::Section& section : sheet.sections) {
    Data questions = Data::type::list;
    for (const PaperSheet::Question& question : section.questions) {
      questions.push_back(QuestionData(question, with_answers));
    }
    Data entry;
    PageRenderer::SetText(&entry, "heading", section.heading);
    entry.set("questions", questions);
    sections.push_back(entry);
  }
  const std::string title =
      sheet.title.empty() ? sheet.level_name + "试卷" : sheet.title;
  Data data;
  data.set("title", title);
  data.set("time", StampTime(stamp));
  data.set("level", sheet.level_name);
  PageRenderer::SetText(&data, "version", sheet.version);
  data.set("count", std::to_string(sheet.question_count));
  data.set("sections", sections);
  data.set("answers", with_answers);
  data.set("stamp", stamp);
  data.set("downloads", DownloadLinks(stamp));
  return Html(200,
              renderer_->RenderPage("paper", data, Layout(&teacher, title)));
}

WebResponse PaperPages::Download(const Teacher& teacher,
                                 std::string_view name) const {
  std::string stamp;
  Kind kind;
  // The result is not tested because Paper calls this only after IsDownload has accepted the same
  // name; another caller would have to check first.
  PaperDownloads::ParseName(name, &stamp, &kind);
  PaperSheet sheet;
  // The paper is loaded only to learn that this teacher has it. Doing so before Make means that no
  // child process is started for a paper that is not there.
  if (!downloads_->Supports(kind) ||
      !library_->Load(teacher.username, stamp, &sheet)) {
    return NotFound(teacher);
  }
  WebResponse response;
  std::string error;
  if (!downloads_->Make(teacher.username, stamp, kind, &response.body,
                        &error)) {
    // The program's own message goes to the log alone, while the teacher sees a general text.
    log_->Event("打印失败 用户 " + teacher.username + " 试卷 " + stamp + ": " +
                error);
    return Message(*renderer_, &teacher, 500, "无法生成文件",
                   "这份试卷暂时无法生成文件，请稍后再试或联系管理员。");
  }
  response.content_type = PaperDownloads::ContentType(kind);
  // PDFs may open in the browser, whereas the Word file is offered for saving. The quoted file
  // name is rebuilt from the checked stamp and a fixed suffix, so it cannot contain a quote or a
  // line break.
  const bool inline_view = kind != Kind::kDocx;
  response.headers.emplace_back(
      "Content-Disposition",
      std::string(inline_view ? "inline" : "attachment") + "; filename=\"" +
          PaperDownloads::FileName(stamp, kind) + "\"");
  response.headers.emplace_back("Cache-Control", "private, no-store");
  return response;
}

// Serves both the first visit, with an empty `message`, and a refused post from Compose, whose
// reason it shows with status 422.
WebResponse PaperPages::ComposeForm(const Teacher& teacher,
                                    const std::string& message) const {
  Data data;
  data.set("csrf", teacher.csrf_token);
  PageRenderer::SetText(&data, "message", message);
  data.set("available", composer_->Available());
  Data recipes = Data::type::list;
  for (const PaperComposer::RecipeChoice& choice :
       composer_->Recipes(teacher.username)) {
    Data entry;
    entry.set("name", choice.name);
    // The teacher's own recipes are labelled by summary, built-in ones by name, level and number
    // of questions. The form sends back "name" in both cases.
    entry.set("label", choice.own ? "我的方案：" + choice.summary
                                  : choice.name + "（" + choice.level_name +
                                        "，" + choice.questions + " 题）");
    recipes.push_back(entry);
  }
  data.set("recipes", recipes);
  Data versions = Data::type::list;
  for (int n = 1; n <= kMostVersions; ++n) {
    Data entry;
    entry.set("n", std::to_string(n));
    versions.push_back(entry);
  }
  data.set("versions", versions);
  return Html(message.empty() ? 200 : 422,
              renderer_->RenderPage("compose", data, Layout(&teacher, "组卷")));
}

WebResponse PaperPages::Compose(const Teacher& teacher,
                                const HttpForm::Fields& form,
                                const std::string& address) const {
  auto recipe = form.find("recipe");
  auto versions_field = form.find("versions");
  int versions = 0;
  // Accepts one character from '1' to '4': "3" gives 3, while "0", "5", "12" and an empty field
  // leave 0, which is refused below.
  if (versions_field != form.end() && versions_field->second.size() == 1 &&
      versions_field->second[0] >= '1' &&
      versions_field->second[0] <= '0' + kMostVersions) {
    versions = versions_field->second[0] - '0';
  }
  if (recipe == form.end() || versions == 0) {
    return ComposeForm(teacher, "请选择组卷方案和份数（1 到 4 份）");
  }
  std::vector<std::string> stamps;
  std::string message;
  if (!composer_->Compose(teacher.username, recipe->second, versions, &stamps,
                          &message)) {
    return ComposeForm(teacher, message);
  }
  for (const std::string& stamp : stamps) {
    log_->Event("组卷 用户 " + teacher.username + " 地址 " + address +
                " 方案 " + recipe->second + " 试卷 " + stamp);
  }
  WebResponse response;
  response.status = 303;
  // Leads to version A, the first stamp. This relies on a successful Compose having stored at
  // least one.
  response.headers.emplace_back("Location", "/papers/" + stamps.front());
  return response;
}

// Renders for both Recipes and SaveRecipe. An `id` of 0 means a new recipe, so the form carries no
// id and a later post creates one; any errors turn the status into 422.
WebResponse PaperPages::RecipesPage(const Teacher& teacher, int id,
                                    const HttpForm::Fields& values,
                                    const RecipeForm::Errors& errors,
                                    bool saved) const {
  Data data;
  data.set("available", composer_->Available());
  data.set("saved", saved);
  Data recipes = Data::type::list;
  for (const PaperComposer::RecipeChoice& choice :
       composer_->Recipes(teacher.username)) {
    // The teacher's own recipes are listed further down from own_recipes_, which knows the ids
    // needed to edit them; without this skip they would appear twice.
    if (choice.own) continue;
    Data entry;
    entry.set("name", choice.name);
    entry.set("level", choice.level_name);
    entry.set("questions", choice.questions);
    entry.set("summary", choice.summary);
    recipes.push_back(entry);
  }
  data.set("recipes", recipes);
  Data own = Data::type::list;
  for (const TeacherRecipes::Entry& entry :
       own_recipes_->List(teacher.username)) {
    Data item;
    item.set("id", std::to_string(entry.id));
    item.set("title", entry.title);
    own.push_back(item);
  }
  data.set("own", own);
  data.set("editing", id != 0);
  Data form = RecipeForm::FormData(values, errors);
  form.set("csrf", teacher.csrf_token);
  if (id != 0) form.set("id", std::to_string(id));
  data.set("form", form);
  data.set("field", renderer_->Partial("field"));
  return Html(
      errors.empty() ? 200 : 422,
      renderer_->RenderPage("recipes", data, Layout(&teacher, "组卷方案")));
}

WebResponse PaperPages::Recipes(const Teacher& teacher,
                                std::string_view query) const {
  HttpForm::Fields fields;
  std::string error;
  HttpForm::ParseUrlEncoded(query, &fields, &error);
  const int id = TeacherRecipes::IdOf(fields.count("id") != 0 ? fields.at("id")
                                                              : std::string());
  // A new form starts with just the teacher's own level filled in; for an existing recipe its
  // stored values replace this.
  HttpForm::Fields values = {{"level", teacher.level_code}};
  if (id != 0) {
    Recipe recipe;
    if (!own_recipes_->Read(teacher.username, id, &recipe)) {
      return NotFound(teacher);
    }
    values = RecipeForm::FromRecipe(recipe);
  }
  // The mere presence of "saved" in the query shows the notice. SaveRecipe adds it to its
  // redirect.
  return RecipesPage(teacher, id, values, {}, fields.count("saved") != 0);
}

// Checks in stages, each needing the one before: the form becomes TOML, the TOML becomes a recipe,
// each section is tested for feasibility, and only then is anything saved. A failure at any stage
// shows the form again with what the teacher typed.
WebResponse PaperPages::SaveRecipe(const Teacher& teacher,
                                   const HttpForm::Fields& form) const {
  const auto id_field = form.find("id");
  int id = 0;
  if (id_field != form.end()) {
    id = TeacherRecipes::IdOf(id_field->second);
    Recipe existing;
    // Read is asked under this teacher's name, so a posted id without a recipe of theirs ends here
    // and overwrites nothing. The recipe read is not used further.
    if (!own_recipes_->Read(teacher.username, id, &existing)) {
      return NotFound(teacher);
    }
  }
  std::string toml;
  RecipeForm::Errors errors;
  if (!RecipeForm::ToToml(form, &toml, &errors)) {
    return RecipesPage(teacher, id, form, errors, false);
  }
  Recipe recipe;
  std::string message;
  bool fine = RecipeReader::Parse(toml, kOwnRecipeFile, kOwnRecipeFile, &recipe,
                                  nullptr, &message);
  // Stops at the first section that fails, so `message` describes that one. Sections are counted
  // from 1 for the teacher: index 0 is passed as 1.
  for (std::size_t s = 0; fine && s < recipe.sections.size(); ++s) {
    fine = QuestionComposer::CheckFeasible(recipe.level, recipe.sections[s],
                                           static_cast<int>(s + 1), &message);
  }
  if (!fine) {
    // Beside its field the message needs neither file nor line.
    const std::string field = RecipeForm::FieldOfMessage(message);
    const std::size_t after_line = message.find(" 行，");
    // When a field is known, the text up to and including " 行，" is cut, so a message ending in "3
    // 行，X" leaves "X". Without a field or that marker the whole message is kept.
    errors[field] =
        field.empty() || after_line == std::string::npos
            ? message
            : message.substr(after_line + std::string(" 行，").size());
    return RecipesPage(teacher, id, form, errors, false);
  }
  std::string why;
  // `id` is passed by pointer, and the log entry and the redirect use its value after the call,
  // which for a new recipe must no longer be 0.
  if (!own_recipes_->Save(teacher.username, toml, &id, &why)) {
    errors[""] = why;
    return RecipesPage(teacher, id, form, errors, false);
  }
  log_->Event("保存组卷方案 用户 " + teacher.username + " 方案 " +
              std::to_string(id));
  WebResponse response;
  response.status = 303;
  response.headers.emplace_back(
      "Location", "/recipes?id=" + std::to_string(id) + "&saved=1");
  return response;
}
