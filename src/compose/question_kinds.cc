#include "compose/question_kinds.h"

const QuestionKind* QuestionKinds::Find(std::string_view name) {
  for (const QuestionKind& kind : kKinds) {
    if (kind.name == name) return &kind;
  }
  return nullptr;
}
