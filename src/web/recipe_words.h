#ifndef WEB_RECIPE_WORDS_H_
#define WEB_RECIPE_WORDS_H_

#include <string>
#include <string_view>

// The recipe file's words in the words of the web form: a message of the
// recipe reader or the composer names a key as the file spells it
// ("第 1 节的 result：…", "满足 result = [50, 60]"), and a teacher on the
// web knows it by the label of its field (结果范围). The labels, and the
// labels of a choice's values, are those of the one table of recipe keys,
// so the message and the form never disagree. A key the form does not show
// keeps its name. Pure functions; safe from any thread.
class RecipeWords {
 public:
  // `message` with each key written as "<key>：" (after the start, a
  // "，", a "：" or "节的 ") named by its label, and each rule written
  // "满足 <key> = <TOML value>" as "满足“<label>：<value>”", the value as
  // the form shows it: a range "50 至 60", a choice or list by the labels
  // of its values, a flag 是 or 否.
  static std::string ForTeacher(std::string_view message);

 private:
  RecipeWords() = delete;
  RecipeWords(const RecipeWords&) = delete;
  RecipeWords& operator=(const RecipeWords&) = delete;
};

#endif  // WEB_RECIPE_WORDS_H_
