#include "web/page_renderer.h"

#include <memory>
#include <utility>

#include "os/env.h"

namespace {

constexpr std::string_view kTemplateSuffix = ".mustache";

// Reads every regular file of `dir` whose name ends in `suffix` into
// *files, by name without the suffix.
bool ReadFolder(const std::string& dir, std::string_view suffix,
                std::map<std::string, std::string>* files, std::string* error) {
  Env* env = Env::Default();
  std::vector<Env::DirectoryEntry> entries;
  Env::Error failure;
  if (!env->ListDirectory(dir, &entries, &failure)) {
    *error = failure.message;
    return false;
  }
  for (const Env::DirectoryEntry& entry : entries) {
    // Names that start with a dot are passed over. The template suffix has 9 characters, so
    // "layout.mustache" is stored as "layout".
    if (entry.name.starts_with(".") || !entry.name.ends_with(suffix)) continue;
    std::string bytes;
    if (!env->ReadFile(dir + "/" + entry.name, &bytes, &failure)) {
      *error = failure.message;
      return false;
    }
    (*files)[entry.name.substr(0, entry.name.size() - suffix.size())] =
        std::move(bytes);
  }
  return true;
}

}  // namespace

PageRenderer::PageRenderer(std::string data_dir)
    : data_dir_(std::move(data_dir)) {}

bool PageRenderer::Load(std::string* error) {
  if (!ReadFolder(data_dir_ + "/templates", kTemplateSuffix, &templates_,
                  error) ||
      !ReadFolder(data_dir_ + "/static", "", &static_files_, error)) {
    return false;
  }
  if (templates_.count("layout") == 0) {
    *error = data_dir_ + "/templates/layout.mustache: 缺少页面框架模板";
    return false;
  }
  // Parsed here only to find syntax errors before any page is served; the results are dropped, as
  // Render parses for each thread.
  for (const auto& [name, text] : templates_) {
    kainjow::mustache::mustache parsed(text);
    if (!parsed.is_valid()) {
      *error = data_dir_ + "/templates/" + name +
               ".mustache: " + parsed.error_message();
      return false;
    }
  }
  return true;
}

std::string PageRenderer::Render(const std::string& name,
                                 const Data& data) const {
  // Each thread parses a template once and keeps it: rendering changes a
  // parsed template's state, so threads do not share them.
  thread_local std::map<std::pair<const PageRenderer*, std::string>,
                        std::unique_ptr<kainjow::mustache::mustache>>
      parsed;
  // The key includes this because the cache belongs to the thread, not to one renderer. For an
  // unknown name at() throws std::out_of_range and the entry stays null.
  auto& entry = parsed[{this, name}];
  if (entry == nullptr) {
    entry = std::make_unique<kainjow::mustache::mustache>(templates_.at(name));
  }
  return entry->render(data);
}

std::string PageRenderer::RenderPage(const std::string& name, const Data& data,
                                     Data layout) const {
  return RenderInLayout(Render(name, data), std::move(layout));
}

std::string PageRenderer::RenderInLayout(const std::string& content,
                                         Data layout) const {
  // The layout around a mark, the content put in its place: a long body
  // is copied once.
  static constexpr std::string_view kMark = "\x01content\x01";
  layout.set("content", std::string(kMark));
  const std::string frame = Render("layout", layout);
  const std::size_t at = frame.find(kMark);
  if (at == std::string::npos) return frame;
  std::string page;
  page.reserve(frame.size() - kMark.size() + content.size());
  page.append(frame, 0, at).append(content).append(frame, at + kMark.size());
  return page;
}

// The pointer leads into static_files_, so it must not outlive the renderer. No disk is read here.
const std::string* PageRenderer::StaticFile(const std::string& name) const {
  auto found = static_files_.find(name);
  return found == static_files_.end() ? nullptr : &found->second;
}

void PageRenderer::SetText(Data* data, const std::string& name,
                           const std::string& text) {
  // With the name unset, a Mustache section on it is skipped and an inverted one is shown.
  if (!text.empty()) data->set(name, text);
}

PageRenderer::Data PageRenderer::Partial(const std::string& name) const {
  // The lambda keeps this pointer into templates_, so the returned Data must not be rendered after
  // the renderer is gone.
  const std::string* text = &templates_.at(name);
  return Data(kainjow::mustache::partial([text] { return *text; }));
}
