#include "web/class_pages.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "classes/paper_score.h"
#include "classes/roster_reader.h"
#include "classes/set_statistics.h"
#include "classes/statistics_export.h"
#include "os/env.h"
#include "store/file_manager.h"
#include "store/paper_format.h"
#include "store/paper_outline.h"
#include "web/page_layout.h"

namespace {

using Data = PageRenderer::Data;
using Kind = PaperDownloads::Kind;

// What a cell of the marks grid holds: what the teacher types for it, the
// first spelling being the one the grid shows and the script writes.
enum class Cell { kRight, kWrong, kBlank };
struct CellWord {
  std::string_view typed;
  Cell cell;
};
constexpr CellWord kCellWords[] = {
    {"", Cell::kRight},  {"x", Cell::kWrong}, {"X", Cell::kWrong},
    {"b", Cell::kBlank}, {"B", Cell::kBlank},
};

// How the name of the field marking row <i>'s pupil absent ends: "<i>.a".
constexpr std::string_view kAbsentField = ".a";

// The pupils below this share of full marks are listed on the statistics
// page.
constexpr double kPassRate = 0.6;

// The set's downloads as its page lists them.
struct SetDownload {
  Kind kind;
  std::string_view label;
};
constexpr SetDownload kSetDownloads[] = {
    {Kind::kPaper, "全套学生卷 PDF"},
    {Kind::kKey, "答案 PDF"},
    {Kind::kTeacher, "教师版 PDF"},
    {Kind::kDocx, "Word 文件"},
};

// The sub-pages of a set: "<id>/<page>".
constexpr std::string_view kMarksPage = "marks";
constexpr std::string_view kStatsPage = "stats";
constexpr std::string_view kXlsxPage = "export.xlsx";
constexpr std::string_view kCsvPage = "export.csv";
constexpr std::string_view kFollowUpPage = "follow-up";
constexpr std::string_view kSetPages[] = {kMarksPage, kStatsPage, kXlsxPage,
                                          kCsvPage};

constexpr std::size_t kMaxSetIdBytes = 64;

std::string Field(const HttpForm::Fields& form, std::string_view name) {
  auto found = form.find(name);
  return found == form.end() ? std::string() : found->second;
}

// True for a set's id as the composer makes it: letters, digits, '_' and
// '-', at most kMaxSetIdBytes.
bool IsSetId(std::string_view id) {
  if (id.empty() || id.size() > kMaxSetIdBytes) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z') || c == '_' || c == '-';
  });
}

// Splits "<id>/<page>" or "<id>"; false when the id is not one.
bool SplitSetRest(std::string_view rest, std::string* id, std::string* page) {
  const std::size_t slash = rest.find('/');
  *id = std::string(rest.substr(0, slash));
  *page = slash == std::string_view::npos ? std::string()
                                          : std::string(rest.substr(slash + 1));
  return IsSetId(*id);
}

std::string Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&now, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  }
  return text;
}

WebResponse Redirect(const std::string& location) {
  WebResponse response;
  response.status = 303;
  response.headers.emplace_back("Location", location);
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

// `text` as one CSV field, quoted.
std::string CsvField(const std::string& text) {
  std::string field = "\"";
  for (const char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

// A download's Content-Disposition naming the file `name` (UTF-8).
std::string Disposition(bool inline_view, const std::string& name) {
  return std::string(inline_view ? "inline" : "attachment") +
         "; filename*=UTF-8''" + HttpForm::Encode(name);
}

// What the cell typed as `typed` means; false for anything else.
bool CellOf(std::string_view typed, Cell* cell) {
  for (const CellWord& word : kCellWords) {
    if (word.typed == typed) {
      *cell = word.cell;
      return true;
    }
  }
  return false;
}

// The spelling the grid shows for `cell`.
std::string_view ShownAs(Cell cell) {
  for (const CellWord& word : kCellWords) {
    if (word.cell == cell) return word.typed;
  }
  return {};
}

std::string Percent(double rate) { return SetStatistics::Percent(rate); }

// A width for a bar of `rate`, in whole percent.
std::string BarWidth(double rate) {
  return std::to_string(static_cast<int>(rate * 100 + 0.5));
}

}  // namespace

struct ClassPages::SetData {
  ClassStore::ClassSet set;
  std::vector<SetStatistics::PaperInput> papers;
  std::string title;  // the recipe's title on the first paper
};

ClassPages::ClassPages(const PageRenderer* renderer, PaperComposer* composer,
                       const PaperDownloads* downloads,
                       std::string store_location, WebLog* log)
    : renderer_(renderer),
      composer_(composer),
      downloads_(downloads),
      store_location_(std::move(store_location)),
      log_(log) {}

WebResponse ClassPages::NotFound(const Teacher& teacher) const {
  return PageLayout::NotFound(*renderer_, teacher);
}

WebResponse ClassPages::Failure(const Teacher& teacher,
                                const std::string& why) const {
  log_->Event("班级数据出错 用户 " + teacher.username + ": " + why);
  return PageLayout::Message(*renderer_, &teacher, 500, "暂时无法完成",
                             "班级数据暂时无法读写，请稍后再试或联系管理员。");
}

ClassStore* ClassPages::OpenStore(const Teacher& teacher,
                                  WebResponse* failure) const {
  // A store serves one thread: each thread opens its own once (opening
  // checks the schema in a transaction of its own) and keeps it. The
  // server's threads are a fixed few.
  ClassStore* store = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = stores_.find(std::this_thread::get_id());
    if (found != stores_.end()) store = found->second.get();
  }
  if (store != nullptr) return store;
  std::string error;
  std::unique_ptr<ClassStore> opened =
      ClassStore::Open(store_location_, &error);
  if (opened == nullptr) {
    *failure = Failure(teacher, error);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  store = opened.get();
  stores_[std::this_thread::get_id()] = std::move(opened);
  return store;
}

WebResponse ClassPages::Classes(const Teacher& teacher,
                                std::string_view query) const {
  HttpForm::Fields fields;
  std::string error;
  HttpForm::ParseUrlEncoded(query, &fields, &error);
  WebResponse failure;
  ClassStore* store = OpenStore(teacher, &failure);
  if (store == nullptr) return failure;
  if (fields.count("name") != 0) {
    return ClassPage(teacher, store, fields.at("name"), 200, "",
                     Field(fields, "notice"));
  }
  std::vector<ClassStore::ClassSummary> classes;
  if (!store->ListClasses(teacher.username, &classes, &error)) {
    return Failure(teacher, error);
  }
  Data data;
  Data list = Data::type::list;
  for (const ClassStore::ClassSummary& summary : classes) {
    Data item;
    item.set("name", summary.name);
    item.set("query", HttpForm::Encode(summary.name));
    item.set("pupils", std::to_string(summary.pupils));
    list.push_back(item);
  }
  data.set("classes", list);
  data.set("has_classes", !classes.empty());
  data.set("csrf", teacher.csrf_token);
  return PageLayout::Page(*renderer_, 200, "classes", data, &teacher,
                          "我的班级");
}

WebResponse ClassPages::ClassPage(const Teacher& teacher, ClassStore* store,
                                  const std::string& name, int status,
                                  const std::string& message,
                                  const std::string& notice) const {
  std::vector<ClassStore::Pupil> pupils;
  bool found = false;
  std::string error;
  if (!store->ListPupils(teacher.username, name, &pupils, &found, &error)) {
    return Failure(teacher, error);
  }
  // A class that does not exist yet may be made by its first roster.
  if (!found && message.empty()) return NotFound(teacher);
  std::vector<ClassStore::ClassSet> sets;
  if (found && !store->ListSets(teacher.username, name, &sets, &error)) {
    return Failure(teacher, error);
  }
  Data data;
  data.set("name", name);
  data.set("csrf", teacher.csrf_token);
  if (!message.empty()) data.set("message", message);
  if (!notice.empty()) data.set("notice", notice);
  Data rows = Data::type::list;
  for (const ClassStore::Pupil& pupil : pupils) {
    Data row;
    row.set("number", pupil.number);
    row.set("pupil", pupil.name);
    rows.push_back(row);
  }
  data.set("pupils", rows);
  data.set("count", std::to_string(pupils.size()));
  data.set("has_pupils", !pupils.empty());
  Data set_rows = Data::type::list;
  for (const ClassStore::ClassSet& set : sets) {
    Data row;
    row.set("id", set.id);
    row.set("recipe", set.recipe);
    set_rows.push_back(row);
  }
  data.set("sets", set_rows);
  data.set("has_sets", !sets.empty());
  Data recipes = Data::type::list;
  const bool available = composer_->Available();
  if (available) {
    for (const PaperComposer::RecipeChoice& choice :
         composer_->Recipes(teacher.username)) {
      Data option;
      option.set("value", choice.name);
      option.set("label", choice.name + "（" + choice.level_name + "，" +
                              choice.questions + " 题）");
      recipes.push_back(option);
    }
  }
  data.set("recipes", recipes);
  data.set("can_compose", available && !pupils.empty());
  return PageLayout::Page(*renderer_, status, "class", data, &teacher,
                          "班级 " + name);
}

WebResponse ClassPages::ChangeClass(const Teacher& teacher,
                                    const HttpForm::Fields& form) const {
  const std::string name = Field(form, "class");
  const std::string action = Field(form, "action");
  WebResponse failure;
  ClassStore* store = OpenStore(teacher, &failure);
  if (store == nullptr) return failure;
  if (name.empty() || name.size() > ClassPages::kMaxClassNameBytes) {
    return PageLayout::Message(*renderer_, &teacher, 422, "无法保存",
                               "班级名称应为 1 到 " +
                                   std::to_string(kMaxClassNameBytes) +
                                   " 个字节。");
  }
  // The class name must be one a roster could hold: read it as a pupil's
  // name is read.
  std::vector<ClassStore::Pupil> checked;
  std::string error;
  if (!RosterReader::Read("学号,姓名\n1," + CsvField(name) + "\n", &checked,
                          &error)) {
    return PageLayout::Message(*renderer_, &teacher, 422, "无法保存",
                               "班级名称含有不能使用的字符。");
  }
  const std::string page = "/classes?name=" + HttpForm::Encode(name);
  if (action == "compose") {
    std::vector<ClassStore::Pupil> pupils;
    bool found = false;
    if (!store->ListPupils(teacher.username, name, &pupils, &found, &error)) {
      return Failure(teacher, error);
    }
    if (!found) return NotFound(teacher);
    std::string set_id;
    std::string message;
    if (!composer_->ComposeForClass(teacher.username, Field(form, "recipe"),
                                    name, &set_id, &message)) {
      return ClassPage(teacher, store, name, 422, message, "");
    }
    log_->Event("组套卷 用户 " + teacher.username + " 套卷 " + set_id);
    return Redirect("/sets/" + set_id);
  }
  std::vector<ClassStore::Pupil> pupils;
  if (action == "roster") {
    // An uploaded file, when one was chosen, else the pasted text.
    std::string roster = Field(form, "roster_file");
    if (roster.empty()) roster = Field(form, "roster");
    if (!RosterReader::Read(roster, &pupils, &error)) {
      return ClassPage(teacher, store, name, 422, error, "");
    }
  } else if (action == "pupil") {
    bool found = false;
    if (!store->ListPupils(teacher.username, name, &pupils, &found, &error)) {
      return Failure(teacher, error);
    }
    std::vector<ClassStore::Pupil> typed;
    if (!RosterReader::Read("学号,姓名\n" + CsvField(Field(form, "number")) +
                                "," + CsvField(Field(form, "name")) + "\n",
                            &typed, &error)) {
      return ClassPage(teacher, store, name, 422, error, "");
    }
    auto same = std::find_if(pupils.begin(), pupils.end(),
                             [&typed](const ClassStore::Pupil& pupil) {
                               return pupil.number == typed[0].number;
                             });
    if (same != pupils.end()) {
      same->name = typed[0].name;
    } else if (pupils.size() >= RosterReader::kMaxPupils) {
      return ClassPage(teacher, store, name, 422,
                       "一个班级最多 " +
                           std::to_string(RosterReader::kMaxPupils) + " 名学生",
                       "");
    } else {
      pupils.push_back(typed[0]);
    }
  } else {
    return PageLayout::Message(*renderer_, &teacher, 400, "请求无效",
                               "不支持这种请求。");
  }
  int kept = 0;
  int added = 0;
  int removed = 0;
  if (!store->ReplaceRoster(teacher.username, name, pupils, &kept, &added,
                            &removed, &error)) {
    return Failure(teacher, error);
  }
  log_->Event("保存名单 用户 " + teacher.username + " 班级 " + name);
  return Redirect(page + "&notice=" +
                  HttpForm::Encode("已保存：保留 " + std::to_string(kept) +
                                   " 名，新增 " + std::to_string(added) +
                                   " 名，移出 " + std::to_string(removed) +
                                   " 名"));
}

bool ClassPages::IsSetPath(std::string_view rest) {
  std::string id;
  std::string page;
  if (SplitSetRest(rest, &id, &page)) {
    if (rest.find('/') == std::string_view::npos) return true;
    return std::find(std::begin(kSetPages), std::end(kSetPages), page) !=
           std::end(kSetPages);
  }
  Kind kind;
  return rest.find('/') == std::string_view::npos &&
         PaperDownloads::SplitName(rest, &id, &kind) && IsSetId(id);
}

bool ClassPages::IsSetPost(std::string_view rest) {
  std::string id;
  std::string page;
  return SplitSetRest(rest, &id, &page) &&
         (page == kMarksPage || page == kFollowUpPage);
}

bool ClassPages::LoadSet(const Teacher& teacher, ClassStore* store,
                         const std::string& id, bool with_marks,
                         const HttpForm::Fields* rows, SetData* data,
                         WebResponse* failure) const {
  bool found = false;
  std::string error;
  if (!store->FindSet(teacher.username, id, &data->set, &found, &error)) {
    *failure = Failure(teacher, error);
    return false;
  }
  if (!found) {
    *failure = NotFound(teacher);
    return false;
  }
  FileManager manager;
  for (std::size_t i = 0; i < data->set.papers.size(); ++i) {
    const ClassStore::SetPaper& paper = data->set.papers[i];
    SetStatistics::PaperInput input;
    input.paper = paper;
    if (rows != nullptr && rows->count(std::to_string(i)) == 0) {
      data->papers.push_back(std::move(input));
      continue;
    }
    PaperOutline outline;
    PaperScanner::UnreadPaper unread;
    const std::string file = PaperFormat::PaperFileName(paper.paper);
    if (!manager.LoadPaperOutline(teacher.username, file, &outline, &unread) ||
        unread.step != Env::Step::kNone) {
      *failure = Failure(teacher, "无法读取试卷 " + file);
      return false;
    }
    if (data->title.empty() && outline.design.has_value()) {
      data->title = outline.design->title;
    }
    input.questions = PaperScore::QuestionsOf(outline);
    if (with_marks) {
      ClassStore::PaperMarks marks;
      if (!store->FindMarks(teacher.username, paper.paper, &marks, &found,
                            &error)) {
        *failure = Failure(teacher, error);
        return false;
      }
      if (found) input.marks = std::move(marks);
    }
    data->papers.push_back(std::move(input));
  }
  if (data->title.empty()) data->title = data->set.recipe;
  return true;
}

WebResponse ClassPages::SetPage(const Teacher& teacher, std::string_view rest,
                                std::string_view query) const {
  std::string id;
  std::string page;
  Kind kind = Kind::kPaper;
  const bool download = !SplitSetRest(rest, &id, &page);
  if (download &&
      (!PaperDownloads::SplitName(rest, &id, &kind) || !IsSetId(id))) {
    return NotFound(teacher);
  }
  WebResponse failure;
  ClassStore* store = OpenStore(teacher, &failure);
  if (store == nullptr) return failure;
  SetData data;
  if (!LoadSet(teacher, store, id, !download, nullptr, &data, &failure)) {
    return failure;
  }
  if (download) return Print(teacher, data, kind);
  if (page.empty()) return SetOverview(teacher, data);
  if (page == kMarksPage) {
    return MarksGrid(teacher, data, query.find("saved=1") == 0);
  }
  if (page == kStatsPage) return Statistics(teacher, data, "");
  if (page == kXlsxPage || page == kCsvPage) {
    return Export(data, page == kXlsxPage);
  }
  return NotFound(teacher);
}

WebResponse ClassPages::SetOverview(const Teacher& teacher,
                                    const SetData& data) const {
  Data page;
  page.set("id", data.set.id);
  page.set("title", data.title);
  page.set("class", data.set.class_name);
  page.set("class_query", HttpForm::Encode(data.set.class_name));
  Data rows = Data::type::list;
  for (const SetStatistics::PaperInput& input : data.papers) {
    Data row;
    row.set("number", input.paper.number);
    row.set("pupil", input.paper.name);
    row.set("paper", input.paper.paper);
    row.set("questions", std::to_string(input.questions.size()));
    rows.push_back(row);
  }
  page.set("papers", rows);
  Data links = Data::type::list;
  for (const SetDownload& download : kSetDownloads) {
    if (!downloads_->Supports(download.kind)) continue;
    Data link;
    link.set("href", "/sets/" + data.set.id +
                         std::string(PaperDownloads::Suffix(download.kind)));
    link.set("label", std::string(download.label));
    links.push_back(link);
  }
  page.set("downloads", links);
  return PageLayout::Page(*renderer_, 200, "class_set", page, &teacher,
                          "套卷 " + data.set.id);
}

WebResponse ClassPages::MarksGrid(const Teacher& teacher, const SetData& data,
                                  bool saved) const {
  int columns = 0;
  for (const SetStatistics::PaperInput& input : data.papers) {
    columns = std::max(columns, static_cast<int>(input.questions.size()));
  }
  Data page;
  page.set("id", data.set.id);
  page.set("title", data.title);
  page.set("class", data.set.class_name);
  page.set("csrf", teacher.csrf_token);
  page.set("saved", saved);
  page.set("wrong", std::string(ShownAs(Cell::kWrong)));
  page.set("blank", std::string(ShownAs(Cell::kBlank)));
  Data heads = Data::type::list;
  for (int q = 1; q <= columns; ++q) heads.push_back(Data(std::to_string(q)));
  page.set("heads", heads);
  Data rows = Data::type::list;
  for (std::size_t i = 0; i < data.papers.size(); ++i) {
    const SetStatistics::PaperInput& input = data.papers[i];
    const std::string row_name = std::to_string(i);
    Data row;
    row.set("row", row_name);
    row.set("paper", input.paper.paper);
    row.set("number", input.paper.number);
    row.set("pupil", input.paper.name);
    const bool absent = input.marks.has_value() && input.marks->absent;
    row.set("absent", absent);
    const int full = PaperScore::FullMarks(input.questions);
    row.set("score", input.marks.has_value()
                         ? (absent ? std::string("缺考")
                                   : std::to_string(PaperScore::Score(
                                         input.questions, *input.marks)) +
                                         "/" + std::to_string(full))
                         : std::string("未录入"));
    Data cells = Data::type::list;
    for (int q = 1; q <= columns; ++q) {
      Data cell;
      cell.set("name", row_name + "." + std::to_string(q));
      cell.set("label", input.paper.name + " 第 " + std::to_string(q) + " 题");
      const bool on_paper = q <= static_cast<int>(input.questions.size());
      cell.set("on_paper", on_paper);
      Cell value = Cell::kRight;
      if (input.marks.has_value()) {
        for (const ClassStore::QuestionMark& mark : input.marks->misses) {
          if (mark.question == q) {
            value = mark.miss == ClassStore::Miss::kWrong ? Cell::kWrong
                                                          : Cell::kBlank;
          }
        }
      }
      cell.set("value", std::string(ShownAs(value)));
      cells.push_back(cell);
    }
    row.set("cells", cells);
    rows.push_back(row);
  }
  page.set("rows", rows);
  return PageLayout::Page(*renderer_, 200, "marks", page, &teacher,
                          "录入成绩 " + data.set.id);
}

WebResponse ClassPages::SaveMarks(const Teacher& teacher, ClassStore* store,
                                  const SetData& data,
                                  const HttpForm::Fields& form) const {
  struct RowMarks {
    const SetStatistics::PaperInput* input;
    ClassStore::PaperMarks marks;
  };
  std::vector<RowMarks> rows;
  // For each paper of the set, its place in `rows`, -1 when not posted.
  std::vector<int> row_of(data.papers.size(), -1);
  for (std::size_t i = 0; i < data.papers.size(); ++i) {
    const std::string prefix = std::to_string(i);
    const auto given = form.find(prefix);
    if (given == form.end()) continue;
    const SetStatistics::PaperInput& input = data.papers[i];
    if (given->second != input.paper.paper) {
      return PageLayout::Message(*renderer_, &teacher, 409, "无法保存",
                                 "表单与套卷不符，请刷新页面后重试。");
    }
    RowMarks row{&input, {}};
    row.marks.absent = !Field(form, prefix + std::string(kAbsentField)).empty();
    row_of[i] = static_cast<int>(rows.size());
    rows.push_back(std::move(row));
  }
  if (rows.empty()) {
    return PageLayout::Message(*renderer_, &teacher, 400, "请求无效",
                               "表单中没有要保存的成绩。");
  }
  // Every cell the form names must be one of a posted row's questions.
  for (const auto& [name, value] : form) {
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || name.substr(dot) == kAbsentField) continue;
    const std::string row_text = name.substr(0, dot);
    const std::string question_text = name.substr(dot + 1);
    int row_index = -1;
    int question = 0;
    if (std::sscanf(row_text.c_str(), "%d", &row_index) != 1 ||
        std::to_string(row_index) != row_text ||
        std::sscanf(question_text.c_str(), "%d", &question) != 1 ||
        std::to_string(question) != question_text) {
      return PageLayout::Message(*renderer_, &teacher, 400, "请求无效",
                                 "表单的格式不对。");
    }
    Cell cell;
    if (!CellOf(value, &cell)) {
      return PageLayout::Message(
          *renderer_, &teacher, 422, "无法保存",
          "第 " + question_text + " 题的记号“" + value + "”无法识别：做错填 " +
              std::string(ShownAs(Cell::kWrong)) + "，未答填 " +
              std::string(ShownAs(Cell::kBlank)) + "，做对留空。");
    }
    if (row_index < 0 || row_index >= static_cast<int>(row_of.size()) ||
        row_of[static_cast<std::size_t>(row_index)] < 0) {
      return PageLayout::Message(*renderer_, &teacher, 400, "请求无效",
                                 "表单的格式不对。");
    }
    RowMarks* row = &rows[static_cast<std::size_t>(
        row_of[static_cast<std::size_t>(row_index)])];
    if (cell == Cell::kRight) continue;
    if (question < 1 ||
        question > static_cast<int>(row->input->questions.size())) {
      return PageLayout::Message(
          *renderer_, &teacher, 422, "无法保存",
          row->input->paper.name + " 的试卷没有第 " + question_text +
              " 题（共 " + std::to_string(row->input->questions.size()) +
              " 题）；未记录");
    }
    if (row->marks.absent) continue;
    row->marks.misses.push_back({question, cell == Cell::kWrong
                                               ? ClassStore::Miss::kWrong
                                               : ClassStore::Miss::kBlank});
  }
  const std::string when = Now();
  std::string score;
  for (RowMarks& row : rows) {
    std::sort(row.marks.misses.begin(), row.marks.misses.end(),
              [](const ClassStore::QuestionMark& a,
                 const ClassStore::QuestionMark& b) {
                return a.question < b.question;
              });
    bool changed = false;
    std::string error;
    if (!store->SaveMarks(teacher.username, row.input->paper.paper, row.marks,
                          teacher.username, when, &changed, &error)) {
      return Failure(teacher, error);
    }
    score =
        row.marks.absent
            ? std::string("缺考")
            : std::to_string(
                  PaperScore::Score(row.input->questions, row.marks)) +
                  "/" +
                  std::to_string(PaperScore::FullMarks(row.input->questions));
  }
  if (form.count("ajax") != 0) {
    WebResponse response;
    response.content_type = "text/plain; charset=utf-8";
    response.body = score;
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
  }
  return Redirect("/sets/" + data.set.id + "/marks?saved=1");
}

WebResponse ClassPages::Statistics(const Teacher& teacher, const SetData& data,
                                   const std::string& message) const {
  const SetStatistics stats(data.papers);
  Data page;
  page.set("id", data.set.id);
  page.set("title", data.title);
  page.set("class", data.set.class_name);
  page.set("csrf", teacher.csrf_token);
  if (!message.empty()) page.set("message", message);
  int marked = 0;
  bool has_low = false;
  Data low = Data::type::list;
  for (const SetStatistics::PupilRow& pupil : stats.pupils()) {
    // Entered: marked, or absent.
    if (pupil.state == SetStatistics::State::kUnmarked) continue;
    ++marked;
    if (pupil.state != SetStatistics::State::kMarked) continue;
    if (pupil.full > 0 && pupil.score < kPassRate * pupil.full) {
      Data row;
      row.set("number", pupil.number);
      row.set("pupil", pupil.name);
      row.set("score",
              std::to_string(pupil.score) + "/" + std::to_string(pupil.full));
      low.push_back(row);
      has_low = true;
    }
  }
  page.set("marked", std::to_string(marked));
  page.set("pupils", std::to_string(stats.pupils().size()));
  page.set("low", low);
  page.set("has_low", has_low);
  Data sections = Data::type::list;
  for (const SetStatistics::SectionRow& section : stats.sections()) {
    Data row;
    row.set("heading", section.heading);
    row.set("rate", Percent(section.Rate()));
    row.set("width", BarWidth(section.Rate()));
    row.set("right", std::to_string(section.right));
    row.set("answered", std::to_string(section.answered));
    sections.push_back(row);
  }
  page.set("sections", sections);
  Data missed = Data::type::list;
  const std::size_t shown =
      std::min(stats.missed_questions().size(), SetStatistics::kMostMissed);
  for (std::size_t i = 0; i < shown; ++i) {
    const SetStatistics::QuestionRow& question = stats.missed_questions()[i];
    Data row;
    row.set("text", question.text);
    row.set("missed", std::to_string(question.missed));
    row.set("had", std::to_string(question.had));
    missed.push_back(row);
  }
  page.set("missed", missed);
  page.set("has_missed", shown > 0);
  return PageLayout::Page(*renderer_, message.empty() ? 200 : 422, "set_stats",
                          page, &teacher, "错题统计 " + data.set.id);
}

WebResponse ClassPages::Export(const SetData& data, bool xlsx) const {
  const SetStatistics stats(data.papers);
  WebResponse response;
  const std::string name = data.title + "-" + data.set.class_name;
  response.headers.emplace_back("Cache-Control", "private, no-store");
  if (!xlsx) {
    response.content_type = "text/csv; charset=utf-8";
    response.body = StatisticsExport::Csv(stats);
    response.headers.emplace_back("Content-Disposition",
                                  Disposition(false, name + ".csv"));
    return response;
  }
  char path[] = "/tmp/varneth-export-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    response.status = 500;
    response.content_type = "text/plain; charset=utf-8";
    response.body = "无法生成文件";
    return response;
  }
  close(fd);
  std::string error;
  Env::Error read_error;
  const bool made = StatisticsExport::WriteXlsx(stats, path, &error) &&
                    Env::Default()->ReadFile(path, &response.body, &read_error);
  Env::Default()->RemoveFile(path, &read_error);
  if (!made) {
    log_->Event("导出失败 套卷 " + data.set.id + ": " + error);
    response.status = 500;
    response.content_type = "text/plain; charset=utf-8";
    response.body = "无法生成文件";
    return response;
  }
  response.content_type =
      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
  response.headers.emplace_back("Content-Disposition",
                                Disposition(false, name + ".xlsx"));
  return response;
}

WebResponse ClassPages::Print(const Teacher& teacher, const SetData& data,
                              Kind kind) const {
  if (!downloads_->Supports(kind)) return NotFound(teacher);
  WebResponse response;
  std::string error;
  if (!downloads_->Make(teacher.username, data.set.id, kind, &response.body,
                        &error)) {
    log_->Event("打印失败 用户 " + teacher.username + " 套卷 " + data.set.id +
                ": " + error);
    return PageLayout::Message(
        *renderer_, &teacher, 500, "无法生成文件",
        "这套试卷暂时无法生成文件，请稍后再试或联系管理员。");
  }
  response.content_type = PaperDownloads::ContentType(kind);
  response.headers.emplace_back(
      "Content-Disposition",
      Disposition(kind != Kind::kDocx,
                  data.title + "-" + data.set.class_name +
                      std::string(PaperDownloads::Suffix(kind))));
  response.headers.emplace_back("Cache-Control", "private, no-store");
  return response;
}

WebResponse ClassPages::SetPost(const Teacher& teacher, std::string_view rest,
                                const HttpForm::Fields& form) const {
  std::string id;
  std::string page;
  if (!SplitSetRest(rest, &id, &page)) return NotFound(teacher);
  WebResponse failure;
  ClassStore* store = OpenStore(teacher, &failure);
  if (store == nullptr) return failure;
  SetData data;
  const bool marks = page == kMarksPage;
  // Saving marks reads only the papers of the rows it saves.
  if (!LoadSet(teacher, store, id, !marks, marks ? &form : nullptr, &data,
               &failure)) {
    return failure;
  }
  if (marks) return SaveMarks(teacher, store, data, form);
  if (page != kFollowUpPage) return NotFound(teacher);
  std::string stamp;
  std::string message;
  if (!composer_->ComposeFollowUp(teacher.username, id, &stamp, &message)) {
    return Statistics(teacher, data, message);
  }
  log_->Event("组巩固练习 用户 " + teacher.username + " 套卷 " + id);
  return Redirect("/papers/" + stamp);
}
