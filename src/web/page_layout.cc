#include "web/page_layout.h"

#include <utility>

#include "accounts/difficulty_level.h"

namespace {

std::string LevelName(const std::string& code) {
  const DifficultyLevel* level = FindLevelByCode(code);
  return level != nullptr ? std::string(level->name) : code;
}

}  // namespace

PageRenderer::Data PageLayout::Data(const Teacher* teacher,
                                    const std::string& title) {
  PageRenderer::Data layout;
  layout.set("title", title);
  if (teacher != nullptr) {
    PageRenderer::Data who;
    who.set("name", teacher->username);
    who.set("level", LevelName(teacher->level_code));
    who.set("csrf", teacher->csrf_token);
    layout.set("teacher", who);
  }
  return layout;
}

WebResponse PageLayout::Html(int status, std::string body) {
  WebResponse response;
  response.status = status;
  response.body = std::move(body);
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

WebResponse PageLayout::Page(const PageRenderer& renderer, int status,
                             const std::string& name,
                             const PageRenderer::Data& data,
                             const Teacher* teacher, const std::string& title) {
  return Html(status, renderer.RenderPage(name, data, Data(teacher, title)));
}

WebResponse PageLayout::Message(const PageRenderer& renderer,
                                const Teacher* teacher, int status,
                                const std::string& title,
                                const std::string& text) {
  PageRenderer::Data data;
  data.set("heading", title);
  data.set("text", text);
  return Page(renderer, status, "message", data, teacher, title);
}

WebResponse PageLayout::NotFound(const PageRenderer& renderer,
                                 const Teacher& teacher) {
  return Message(renderer, &teacher, 404, "找不到页面",
                 "没有这份试卷，或这个地址不存在。");
}
