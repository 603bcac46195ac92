#include "paper_format.h"

namespace {

constexpr std::string_view kUserHeader = "用户名: ";
constexpr std::string_view kTimeHeader = "生成时间: ";
constexpr std::string_view kCountHeader = "题目数量: ";

}  // namespace

std::string PaperFormat::Compose(std::string_view username,
                                 std::string_view directory_name,
                                 std::string_view stamp,
                                 const std::vector<std::string>& questions) {
  std::size_t size = 128 + username.size() + directory_name.size();
  for (const std::string& question : questions) size += question.size() + 16;
  std::string paper;
  paper.reserve(size);
  paper.append(kUserHeader).append(username).append(" (");
  paper.append(directory_name).append(")\n");
  paper.append(kTimeHeader).append(stamp).append("\n");
  paper.append(kCountHeader).append(std::to_string(questions.size()));
  paper.append("\n").append(kSeparatorMarker).append("\n\n");
  for (std::size_t k = 0; k < questions.size(); ++k) {
    paper.append(kQuestionLineStart).append(std::to_string(k + 1));
    paper.append(kQuestionMarker).append(questions[k]).append("\n\n");
  }
  return paper;
}

void PaperFormat::AppendQuestions(std::string_view paper,
                                  std::vector<std::string>* questions) {
  ForEachQuestion(paper, [questions](std::string_view text) {
    questions->emplace_back(text);
  });
}
