#include "web/paper_view_pages.h"

#include "answers/answer_evaluator.h"
#include "notation/notation_layout.h"
#include "web/http_form.h"
#include "web/notation_html.h"
#include "web/page_layout.h"

namespace {

using Data = PageRenderer::Data;

constexpr std::string_view kQuestionEnd = " = ?";
// What a pupil fills in, as a school paper writes it: an empty bracket in
// place of the unknown □ and of each part of a remainder's answer.
constexpr std::string_view kEmptyBracket = "（　　）";
// The marks of the paper's notation that the page shows as a bracket.
constexpr std::string_view kBracketMarks[] = {"□", "?"};

// `html` with each mark a pupil fills in shown as an empty bracket.
std::string WithBrackets(std::string html) {
  for (const std::string_view mark : kBracketMarks) {
    for (std::size_t at = html.find(mark); at != std::string::npos;
         at = html.find(mark, at + kEmptyBracket.size())) {
      html.replace(at, mark.size(), kEmptyBracket);
    }
  }
  return html;
}

// "2026-12-22 10:10:10" for the stamp "20261222_101010".
std::string StampTime(std::string_view stamp) {
  if (stamp.size() != 15) return std::string(stamp);
  std::string time;
  time.append(stamp.substr(0, 4)).append("-").append(stamp.substr(4, 2));
  time.append("-").append(stamp.substr(6, 2)).append(" ");
  time.append(stamp.substr(9, 2)).append(":").append(stamp.substr(11, 2));
  time.append(":").append(stamp.substr(13, 2));
  return time;
}

// One question as template data: its number, its text in school notation
// (HTML) and, when asked for, its answer (HTML).
Data QuestionData(const PaperSheet::Question& question, bool with_answer) {
  Data data;
  data.set("number", std::to_string(question.number));
  const std::string_view text = question.text;
  data.set("math",
           WithBrackets(NotationHtml::Of(NotationLayout::OfQuestion(text))));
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

PaperViewPages::PaperViewPages(const PageRenderer* renderer,
                               PaperLibrary* library,
                               const DownloadPages* downloads,
                               const PaperComposer* composer)
    : renderer_(renderer),
      library_(library),
      downloads_(downloads),
      composer_(composer) {}

std::string PaperViewPages::RenderList(
    const std::vector<PaperLibrary::Summary>& papers) const {
  // Row by row, each escaped by its template, so that a long list never
  // stands as template data whole.
  std::string rows;
  for (const PaperLibrary::Summary& paper : papers) {
    Data row;
    row.set("stamp", paper.stamp);
    row.set("time", StampTime(paper.stamp));
    row.set("title",
            paper.title.empty() ? paper.level_name + "试卷" : paper.title);
    PageRenderer::SetText(&row, "version", paper.version);
    row.set("count", std::to_string(paper.question_count));
    row.set("downloads", downloads_->Links(paper.stamp));
    rows += renderer_->Render("paper_row", row);
  }
  Data data;
  data.set("rows", rows);
  data.set("none", papers.empty());
  data.set("can_compose", composer_->Available());
  return renderer_->Render("papers", data);
}

std::shared_ptr<const std::string> PaperViewPages::Kept(
    const std::string& username, bool has_directory,
    const Env::FileIdentity& directory) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = lists_.find(username);
  if (found == lists_.end() || found->second.has_directory != has_directory ||
      (has_directory && !(found->second.directory == directory))) {
    return nullptr;
  }
  uses_.splice(uses_.begin(), uses_, found->second.use);
  return found->second.body;
}

void PaperViewPages::Keep(const std::string& username, bool has_directory,
                          const Env::FileIdentity& directory,
                          std::shared_ptr<const std::string> body) const {
  const std::size_t bytes = body->size() + username.size();
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = lists_.find(username);
  if (found != lists_.end()) {
    bytes_ -= found->second.body->size() + username.size();
    uses_.erase(found->second.use);
    lists_.erase(found);
  }
  // A list larger than the whole cache is not kept.
  if (bytes > kMostListBytes) return;
  while (bytes_ + bytes > kMostListBytes && !uses_.empty()) {
    auto oldest = lists_.find(uses_.back());
    bytes_ -= oldest->second.body->size() + oldest->first.size();
    lists_.erase(oldest);
    uses_.pop_back();
  }
  uses_.push_front(username);
  lists_[username] =
      KeptList{has_directory, directory, std::move(body), uses_.begin()};
  bytes_ += bytes;
}

std::shared_ptr<std::mutex> PaperViewPages::ReadingLock(
    const std::string& username) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::shared_ptr<std::mutex>& reading = reading_[username];
  if (reading == nullptr) reading = std::make_shared<std::mutex>();
  return reading;
}

std::size_t PaperViewPages::kept_bytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

bool PaperViewPages::ListIsAtHand(const std::string& username) const {
  Env::FileIdentity directory;
  const bool has_directory = library_->DirectoryIdentity(username, &directory);
  return Kept(username, has_directory, directory) != nullptr;
}

WebResponse PaperViewPages::List(const Teacher& teacher) const {
  const std::string& username = teacher.username;
  Env::FileIdentity directory;
  bool has_directory = library_->DirectoryIdentity(username, &directory);
  std::shared_ptr<const std::string> body =
      Kept(username, has_directory, directory);
  if (body == nullptr) {
    // One reading at a time per teacher: those who waited find it kept.
    const std::shared_ptr<std::mutex> reading = ReadingLock(username);
    std::lock_guard<std::mutex> lock(*reading);
    has_directory = library_->DirectoryIdentity(username, &directory);
    body = Kept(username, has_directory, directory);
    if (body == nullptr) {
      body = std::make_shared<const std::string>(
          RenderList(library_->ReadList(username)));
      Keep(username, has_directory, directory, body);
    }
  }
  return PageLayout::Html(
      200,
      renderer_->RenderInLayout(*body, PageLayout::Data(&teacher, "我的试卷")));
}

WebResponse PaperViewPages::Paper(const Teacher& teacher,
                                  std::string_view stamp,
                                  std::string_view query) const {
  PaperSheet sheet;
  if (!library_->Load(teacher.username, stamp, &sheet)) {
    return PageLayout::NotFound(*renderer_, teacher);
  }
  HttpForm::Fields fields;
  std::string error;
  const bool with_answers = HttpForm::ParseUrlEncoded(query, &fields, &error) &&
                            fields.count("answers") != 0 &&
                            fields.at("answers") == "1";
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
  const std::string stamp_text(stamp);
  Data data;
  data.set("title", title);
  data.set("time", StampTime(stamp));
  data.set("level", sheet.level_name);
  PageRenderer::SetText(&data, "version", sheet.version);
  data.set("count", std::to_string(sheet.question_count));
  data.set("sections", sections);
  data.set("answers", with_answers);
  data.set("stamp", stamp_text);
  data.set("csrf", teacher.csrf_token);
  data.set("downloads", downloads_->Links(stamp_text));
  return PageLayout::Page(*renderer_, 200, "paper", data, &teacher, title);
}
